#include "engine/list_files.h"

#include <vector>

#include "dos/dos_error.h"
#include "text/sjis_text.h"

namespace dupereap {

namespace {

// The attribute mask that reports entries of every kind.
constexpr int kEveryEntry =
    faReadOnly | faHidden | faSysFile | faVolumeID | faDirectory | faArchive;

// One folder being listed: its path with separator and its open search.
struct OpenFolder {
  std::string dir;
  SearchRec rec;
  int result = 0;
  bool started = false;  // FindFirst was called: FindClose is owed
  bool advance = false;  // the current entry is handled; FindNext comes next
};

// The folders being listed, deepest last. Kept on the heap instead of the
// call stack so that no depth of folder tree can overflow the stack; every
// search still open is released on the way out, errors included.
class FolderStack {
 public:
  explicit FolderStack(FileServices& files) : files_(files) {}
  FolderStack(const FolderStack&) = delete;
  FolderStack& operator=(const FolderStack&) = delete;
  ~FolderStack() {
    while (!folders_.empty()) Pop();
  }

  bool Empty() const { return folders_.empty(); }
  OpenFolder& Top() { return folders_.back(); }

  // Yields, then starts the search of `folder`.
  void Push(Yielder& yielder, const std::string& folder) {
    yielder.Yield();
    OpenFolder& f = folders_.emplace_back();
    f.dir = folder;
    if (!EndsWithOwnBackslash(f.dir)) f.dir += '\\';
    f.started = true;
    f.result = files_.FindFirst(f.dir + "*.*", kEveryEntry, f.rec);
  }

  void Pop() {
    OpenFolder& f = folders_.back();
    if (f.started) {
      try {
        files_.FindClose(f.rec);
      } catch (...) {
        // A release never fails in these services; if one did, the search
        // record going away below releases it all the same.
      }
    }
    folders_.pop_back();
  }

 private:
  FileServices& files_;
  std::vector<OpenFolder> folders_;
};

}  // namespace

void ListFiles(FileServices& files, Yielder& yielder, const std::string& folder,
               FileInventory& inventory, bool include_subfolders,
               const FolderNotReadObserver& not_read) {
  FolderStack stack(files);
  stack.Push(yielder, folder);
  while (!stack.Empty()) {
    OpenFolder& top = stack.Top();
    const bool first = !top.advance;
    if (top.advance) {
      top.advance = false;
      top.result = files.FindNext(top.rec);
    }
    if (top.result != 0) {
      // -18 is the normal end (-2 too, for a first search that finds
      // nothing); any other code ends the folder's listing the same, told.
      if (not_read && top.result != -dos::kNoMoreFiles &&
          !(first && top.result == -dos::kFileNotFound)) {
        std::string shown = top.dir;
        if (shown.size() > 3) shown.pop_back();  // "c:\" keeps its own
        not_read(shown, -top.result);
      }
      stack.Pop();
      continue;
    }
    top.advance = true;
    const SearchRec& rec = top.rec;
    if (rec.name == "." || rec.name == "..") continue;
    if (rec.attr & faVolumeID) continue;
    std::string path = top.dir + rec.name;
    if (rec.attr & faDirectory) {
      // A plain byte test: a name ending in a double-byte character whose
      // second byte is 0x5C gets its separator from the nested listing.
      if (path.back() != '\\') path += '\\';
      if (include_subfolders) stack.Push(yielder, path);  // `top` is stale now
      continue;
    }
    const int64_t row = inventory.FileCount();  // the empty last row
    inventory.SetCell(FileInventory::kPathColumn, row, path);
    inventory.SetCell(FileInventory::kSizeColumn, row, DecimalText(rec.size));
    inventory.AppendRow();
  }
}

}  // namespace dupereap
