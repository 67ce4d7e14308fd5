// File services that let a sweep run show what it would do and do none of it
// (dupereap-cli --dry-run).
//
// Erasures, attribute resets and folder removals are recorded here and never
// reach the inner services. Every later call is answered as the inner
// services would answer it on the disk as it would be by then:
//
//   - an erased file and a removed folder (with all below it) are gone from
//     searches, existence tests, identities, same-file tests, opens and
//     current directories: "file not found" for the name, "path not found"
//     for a path through a removed folder;
//   - a reset's attributes are what later searches report for the file, so
//     that a forced read-only file then passes the read-only test and a
//     forced hidden or system file the file-exists test; RevertFileAttr puts
//     back what the last reset of the file took away;
//   - a leftover of an interrupted erasure that the real run would put
//     back is a file of its folder under its own name (the inner services
//     show it so, read through its temporary name, which stays): it is
//     compared, erased and keeps its folder as the file put back would;
//   - a folder whose entries all went counts as empty for RmDir, unless
//     its host listing holds more than the view shows: an entry the view
//     leaves out (a link, FIFO, socket, device, a name without a DOS form,
//     a case collision, a pseudo file system's mount point, a trash
//     folder, a leftover not to be put back), as the inner services'
//     observers tell them during the preview's own look into the folder.
//     Those looks are the preview's alone: observers set on the preview
//     hear only of the searches made through it.
//
// The refusals are the real services' own (dos/file_services.h): read-only
// by the attribute searches report, the erasure's expected and kept files
// compared with their identities asked afresh of the inner services, a
// folder not removed while it holds an entry, is the current directory of a
// drive or a drive's root. What is recorded is keyed by the entry (its
// folder's device and inode, its name ignoring letter case) and a reset by
// the file's device and inode, as the host keeps them, so that one folder
// reached by two paths (two drives on one host folder) shows a change under
// both.
//
// Identities are those on the disk: the change time that a reset would
// stamp on a file does not show in them, and the erasure takes every reset
// of this layer as excepted, as the contract has it.
//
// What the preview cannot know without changing the disk, where its log may
// then tell of an erasure or removal that the run would not make:
//   - that the file kept is a second view of the file erased (a bind mount,
//     an overlay or FUSE view of the same folder): the real erasure finds it
//     by moving the file aside first and looking at the kept file again;
//   - what the host itself refuses: a file or folder of another owner, a
//     folder without write permission, a read-only mount, a file system that
//     keeps no extended attributes (where hidden or system bits cannot
//     change), the rename that puts a leftover of an interrupted erasure
//     back (refused, it leaves the file where it is, left out).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "dos/dos_path.h"
#include "dos/file_services.h"
#include "dos/forwarding_file_services.h"

namespace dupereap {

class PreviewFileServices : public ForwardingFileServices {
 public:
  // `inner` must outlive this object; nothing is ever erased, reset or
  // removed through it, and from now on its searches put back no leftover
  // of an interrupted erasure, only tell of it (dos/file_services.h).
  // Its left-out and put-back observers are the preview's from now on,
  // until it goes.
  explicit PreviewFileServices(FileServices& inner);
  ~PreviewFileServices() override;
  PreviewFileServices(const PreviewFileServices&) = delete;
  PreviewFileServices& operator=(const PreviewFileServices&) = delete;

  // A preview puts nothing back, whatever it is asked.
  void SetPutBackLeftovers(bool) override {}
  // Observers of the searches made through the preview (never of its own
  // looks into a folder it is asked to remove).
  void SetLeftOutObserver(
      std::function<void(const LeftOutEntry&)> observer) override;
  void SetPutBackObserver(
      std::function<void(const PutBackEntry&)> observer) override;

  void ChDir(const std::string& path) override;

  int FindFirst(const std::string& pattern, int attr, SearchRec& rec) override;
  int FindNext(SearchRec& rec) override;
  void FindClose(SearchRec& rec) override;

  int SetFileAttr(const std::string& path, int attr) override;

  FileHandle OpenRead(const std::string& path) override;

  void Erase(const std::string& path) override;
  void EraseIfUnchanged(const std::string& path, const FileIdentity& expected,
                        const std::string& keep_path,
                        const FileIdentity& keep) override;
  int RevertFileAttr(const std::string& path) override;
  void RmDir(const std::string& path) override;

  std::optional<FileIdentity> Identify(const std::string& path) override;

  std::optional<std::string> DosPathOfHost(
      const std::string& host_path) override;
  // Nothing for what the preview has erased or removed.
  std::optional<std::string> HostPathOf(const std::string& dos_path) override;

 protected:
  // The existence tests search through the preview once anything is
  // recorded; the same-file test asks the preview's Identify.
  bool PlainSearchFinds(const std::string& path) override;
  bool FolderSearchFinds(const std::string& name) override;
  IdentityPair IdentifyBoth(const std::string& a,
                            const std::string& b) override;

 private:
  // Every call that reads or writes what the preview remembers holds it,
  // so that calls may come from any thread.
  using Lock = std::lock_guard<std::recursive_mutex>;
  mutable std::recursive_mutex guard_;

  // A host file or folder: device and inode.
  using HostKey = std::pair<uint64_t, uint64_t>;
  // An entry of a folder: the folder's host key and the entry's NameKey.
  using EntryKey = std::tuple<uint64_t, uint64_t, std::string>;

  // A path resolved as the real services resolve it, with no disk access:
  // its drive and the names from that drive's root.
  struct Place {
    char drive = 0;
    std::vector<std::string> names;
  };
  // What a path names in the preview's view of the disk.
  struct Found {
    int code = 0;  // 0, or the DOS code the real lookup fails with
    bool is_root = false;
    bool is_nul = false;
    Place place;
    SearchRec entry;  // as a search shows it now (not for a root or NUL)
  };
  // Attributes a reset gives a file, in place of those on the disk.
  struct ShownAttributes {
    uint8_t attr = 0;
    int64_t listed_size = 0;  // its size as a search lists it
  };

  bool NothingRecorded() const { return gone_.empty() && shown_.empty(); }

  // `path` resolved against the inner services' drives and current
  // directories; nothing, with the DOS code in `code`, where the real
  // services refuse it before any disk access. `names_file`: a final
  // separator of its own is refused, as where a file is meant.
  std::optional<Place> Resolve(const std::string& path, bool names_file,
                               int& code) const;
  std::optional<Place> PlaceOf(const ParsedDosPath& parsed, int& code) const;
  // The DOS text of the first `count` names of `place`.
  static std::string PathText(const Place& place, size_t count);
  std::optional<HostKey> HostKeyOf(const std::string& path) const;
  // 0 when nothing recorded hides `place`; 3 when a folder on its way was
  // removed, 2 when the entry itself went.
  int GoneCode(const Place& place) const;
  bool IsGone(const HostKey& folder, const std::string& name) const;
  // The entry `path` names, found by a search of this preview.
  Found Lookup(const std::string& path, bool names_file);
  // Records the entry `found` names as gone.
  void RecordGone(const Found& found);
  // What the last reset of `id` took away comes back, and can no more.
  void UndoLastReset(const HostKey& id);
  // Whether every entry of the folder at `folder_text` has gone, and its
  // host listing holds nothing the view leaves out.
  bool EmptiedFolder(const std::string& folder_text, const HostKey& folder);
  bool IsCurrentDirectoryOfAnyDrive(const HostKey& folder) const;
  bool IsRootOfAnyDrive(const HostKey& folder) const;

  // Erased files and removed folders.
  std::set<EntryKey> gone_;
  // The names of those entries: a path none of whose names is here needs
  // no look at the disk.
  std::set<std::string> gone_names_;
  // The attributes resets left, by file.
  std::map<HostKey, ShownAttributes> shown_;
  // What the last reset of a file took away, while RevertFileAttr may put
  // it back.
  struct Undo {
    // The attributes of an earlier reset; nothing for those on the disk.
    std::optional<ShownAttributes> before;
    // The file's change time on the disk at the reset: a change since
    // (another program's) keeps the revert from undoing anything.
    int64_t ctime_ns = 0;
  };
  std::map<HostKey, Undo> undo_;

  // The observers set on the preview; their own lock, since the inner
  // services call them inside searches that other threads may make.
  std::mutex observers_guard_;
  std::function<void(const LeftOutEntry&)> left_out_observer_;
  std::function<void(const PutBackEntry&)> put_back_observer_;
};

}  // namespace dupereap
