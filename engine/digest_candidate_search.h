// The indexed walk with content digests in front of the comparison: a sweep
// file meets only the reference rows of its size text whose files may hold
// its bytes.
//
// Digests are taken per run, lazily: a size group's first blocks when the
// first sweep file of that size walks it (and the group, as it is then, has
// rows enough for a digest to spare a comparison: ReferenceSizeGroups),
// whole files only for rows whose first blocks agree with a sweep file's.
// A group's first blocks are read folder by folder: reading a row's first
// block reads those of every row of its folder that a sweep file of its size
// will walk too, so that each folder is visited once however the groups
// spread over the folders. A row whose file could not be digested stays a
// candidate of every walk of its group, so the comparison meets it and
// reports its error where the plain walk would. The digests only leave out
// rows that FilesIdentical would answer false for; every row given is still
// compared byte for byte.
//
// Yields: one before each block a digest reads (as in a comparison), and the
// run's one per row given. Rows left out are not visited and cost no yield.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/candidate_search.h"
#include "engine/content_digest.h"
#include "engine/run_ports.h"
#include "dos/file_services.h"

namespace dupereap {

class DigestCandidateSearch : public CandidateSearch {
 public:
  DigestCandidateSearch(FileServices& files, Yielder& yielder)
      : files_(files), yielder_(yielder) {}

  void Learn(const FileInventory& reference) override;
  void ExpectSweep(const FileInventory& sweep) override;
  // The plain indexed walk, without digests.
  bool Start(const std::string& size_text) override;
  bool StartFor(const std::string& size_text,
                const std::string& sweep_path) override;
  int64_t Next() override;
  int64_t FindPath(const std::string& path) const override {
    return plain_.FindPath(path);
  }
  void SizeChanged(int64_t row, const std::string& old_text,
                   const std::string& new_text) override;
  // A stop request ends the digests of a group early: its rows not yet
  // digested are then given to every walk, as rows that could not be.
  void SetStopTest(std::function<bool()> stop_requested) override {
    stop_requested_ = std::move(stop_requested);
  }

  // How many files were digested so far (either span), for tests.
  int64_t FilesDigested() const { return files_digested_; }

 private:
  // Rows held in 32 bits, as the plain index holds them: most groups have
  // a few rows, so every word a row costs counts at scale.
  using Row = ReferenceSizeGroups::Row;
  using Rows = ReferenceSizeGroups::Rows;  // ascending

  // By the plain index's group id; its rows are the plain index's.
  struct Group {
    bool digested = false;
    // The rows whose first block was read, sorted by that digest (kept by
    // row in first_block_) and then by row, so that the rows of one digest
    // lie together in row order: no map node or list of its own per digest.
    Rows by_first_block;
    // Rows whose first block could not be digested, and rows that came into
    // the group after it was digested: candidates of every walk.
    Rows always;
  };

  // Orders rows by their first blocks' digests.
  bool FirstBlockBefore(Row a, Row b) const;
  // The group of `size_text` (-1 when none), once the plain index knows it.
  int32_t GroupOf(const std::string& size_text);
  const ReferenceSizeGroups& Groups() const { return plain_.Groups(); }
  const Rows& RowsOf(int32_t group) const { return Groups().GroupRows(group); }
  void DigestGroup(Group& group);
  // Reads the first blocks of the rows of `row`'s folder still unread whose
  // groups earn digests, `row` among them.
  void DigestFolderOf(int64_t row);
  // The whole-file digest of a reference row, taken at its first need.
  const ContentDigest* WholeOf(int64_t row);
  std::optional<FileDigest> Digest(const std::string& path, DigestSpan span);

  FileServices& files_;
  Yielder& yielder_;
  IndexedCandidateSearch plain_;
  const FileInventory* reference_ = nullptr;

  std::vector<Group> groups_;
  // By row: its folder, and its first block's digest once read.
  enum class FirstBlock : uint8_t { kUnread, kRead, kUnreadable };
  std::vector<int32_t> folder_of_row_;
  std::vector<Rows> rows_of_folder_;
  std::vector<FirstBlock> first_block_state_;
  std::vector<ContentDigest> first_block_;
  // Few rows need a whole-file digest: kept apart, by row (nothing for a
  // row whose file could not be digested).
  std::unordered_map<int64_t, std::optional<ContentDigest>> whole_;
  int64_t files_digested_ = 0;
  std::function<bool()> stop_requested_;

  // The walk under way.
  bool plain_walk_ = false;
  int32_t walk_group_ = -1;
  Rows walk_rows_;
  size_t walk_next_ = 0;
};

}  // namespace dupereap
