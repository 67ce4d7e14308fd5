/*
 * Narrows a sweep file's walk to the reference rows that digests cannot rule out. Learn has to run
 * first, since it sizes the per-group and per-row tables the rest index into. StartFor then either
 * fills walk_rows_ or hands the walk to the plain index, and Next draws from whichever was chosen.
 * The row lists kept here may still name rows that have changed group; the plain index holds the
 * current membership, so it is asked again before a row of walk_rows_ is given.
 */
#include "engine/digest_candidate_search.h"

#include <algorithm>
#include <iterator>

#include "engine/files_identical.h"
#include "text/sjis_text.h"

namespace dupereap {

namespace {

constexpr int kPath = FileInventory::kPathColumn;

// Keeps `rows` ascending and free of repeats: 7 put into {2, 5, 9} gives {2, 5, 7, 9}, while 5
// leaves it as it was.
void InsertSorted(std::vector<uint32_t>& rows, int64_t row) {
  auto it = std::lower_bound(rows.begin(), rows.end(), row);
  if (it == rows.end() || *it != row) {
    rows.insert(it, static_cast<uint32_t>(row));
  }
}

// The high word decides and the low word breaks ties. The sort in DigestGroup and both searches in
// StartFor must share this order, or the searches would miss rows.
bool DigestLess(const ContentDigest& a, const ContentDigest& b) {
  return a.high != b.high ? a.high < b.high : a.low < b.low;
}

}  // namespace

bool DigestCandidateSearch::FirstBlockBefore(Row a, Row b) const {
  return DigestLess(first_block_[a], first_block_[b]);
}

// Keeps a pointer to `reference`, whose paths are read later when digests are taken, so the
// inventory must outlive the walks. The plain index learns first because its group count sizes
// groups_.
void DigestCandidateSearch::Learn(const FileInventory& reference) {
  reference_ = &reference;
  plain_.Learn(reference);
  groups_.clear();
  walk_rows_.clear();
  plain_walk_ = false;
  walk_group_ = -1;
  groups_.resize(static_cast<size_t>(Groups().GroupCount()));
  const int64_t rows = reference.RowCount();
  whole_.clear();
  folder_of_row_.assign(static_cast<size_t>(rows), -1);
  rows_of_folder_.clear();
  first_block_state_.assign(static_cast<size_t>(rows), FirstBlock::kUnread);
  first_block_.assign(static_cast<size_t>(rows), ContentDigest{});
  std::unordered_map<std::string, int32_t> folder_ids;
  // Every row, the empty last one included, as a find first would see them.
  for (int64_t row = 0; row < rows; ++row) {
    // The id offered is the next free index of rows_of_folder_; emplace ignores it when the folder
    // is known already, so ids stay dense.
    auto [folder, added] = folder_ids.emplace(
        FolderPart(reference.Cell(kPath, row)),
        static_cast<int32_t>(rows_of_folder_.size()));
    if (added) rows_of_folder_.emplace_back();
    rows_of_folder_[folder->second].push_back(static_cast<Row>(row));
    folder_of_row_[row] = folder->second;
  }
}

void DigestCandidateSearch::ExpectSweep(const FileInventory& sweep) {
  plain_.ExpectSweep(sweep);
}

// May resize groups_ and so move its elements: take a reference to a Group only after this call.
int32_t DigestCandidateSearch::GroupOf(const std::string& size_text) {
  const int32_t id = Groups().GroupId(size_text);
  // A group the plain index made since: its facts start here.
  if (id >= 0 && static_cast<size_t>(id) >= groups_.size()) {
    groups_.resize(static_cast<size_t>(id) + 1);
  }
  return id;
}

bool DigestCandidateSearch::Start(const std::string& size_text) {
  walk_rows_.clear();
  plain_walk_ = true;
  return plain_.Start(size_text);
}

std::optional<FileDigest> DigestCandidateSearch::Digest(const std::string& path,
                                                        DigestSpan span) {
  ++files_digested_;
  return DigestFile(files_, yielder_, path, span);
}

// `group` must be an element of groups_, as its id is worked out from its address.
void DigestCandidateSearch::DigestGroup(Group& group) {
  group.digested = true;
  // Copied: the rows are taken in row order, each list stays ascending.
  const Rows rows = RowsOf(static_cast<int32_t>(&group - groups_.data()));
  group.by_first_block.reserve(rows.size());
  for (Row row : rows) {
    if (first_block_state_[row] == FirstBlock::kUnread &&
        !(stop_requested_ && stop_requested_())) {
      DigestFolderOf(row);
    }
    if (first_block_state_[row] == FirstBlock::kRead) {
      group.by_first_block.push_back(row);
    } else {
      group.always.push_back(row);  // unreadable, or a stop came first
    }
  }
  // Stable: rows of one digest keep their ascending order.
  std::stable_sort(group.by_first_block.begin(), group.by_first_block.end(),
                   [this](Row a, Row b) { return FirstBlockBefore(a, b); });
  // The reserve counted every row of the group; the room of those that went to `always` is given
  // back.
  if (group.by_first_block.size() < group.by_first_block.capacity()) {
    group.by_first_block.shrink_to_fit();
  }
}

void DigestCandidateSearch::DigestFolderOf(int64_t row) {
  for (int64_t r : rows_of_folder_[folder_of_row_[row]]) {
    if (first_block_state_[r] != FirstBlock::kUnread) continue;
    // `row` itself is read whatever its group earns, because the caller is digesting that group
    // now.
    if (r != row && !Groups().EarnsDigests(Groups().GroupOfRow(r))) continue;
    if (stop_requested_ && stop_requested_()) return;
    const std::optional<FileDigest> d =
        Digest(reference_->Cell(kPath, r), DigestSpan::kFirstBlock);
    if (d) {
      first_block_[r] = d->digest;
      first_block_state_[r] = FirstBlock::kRead;
    } else {
      first_block_state_[r] = FirstBlock::kUnreadable;
    }
  }
}

// Null means the digest is unknown, not that it differs. A failure is stored too, so an unreadable
// file is tried once. The pointer outlasts later insertions, since unordered_map does not move its
// elements.
const ContentDigest* DigestCandidateSearch::WholeOf(int64_t row) {
  auto it = whole_.find(row);
  if (it == whole_.end()) {
    const std::optional<FileDigest> d =
        Digest(reference_->Cell(kPath, row), DigestSpan::kWholeFile);
    it = whole_.emplace(row, d ? std::optional(d->digest) : std::nullopt).first;
  }
  return it->second ? &*it->second : nullptr;
}

// False means that no row has this size text. True promises no candidate: Next may still answer -1
// at once when the digests rule out every row.
bool DigestCandidateSearch::StartFor(const std::string& size_text,
                                     const std::string& sweep_path) {
  walk_rows_.clear();
  walk_next_ = 0;
  plain_walk_ = false;
  walk_group_ = GroupOf(size_text);
  if (walk_group_ < 0 || RowsOf(walk_group_).empty()) return false;
  const Rows& group_rows = RowsOf(walk_group_);
  Group& group = groups_[walk_group_];
  // Empty files all hold the same bytes: nothing to tell apart. A group
  // not digested yet is digested only for two candidates or more; the row
  // of the sweep file's own path is never compared, so it does not count.
  if (size_text == "0") return Start(size_text);
  if (!group.digested) {
    const int64_t own = plain_.FindPath(sweep_path);
    const bool own_among =
        own >= 0 &&
        std::binary_search(group_rows.begin(), group_rows.end(), own);
    if (!ReferenceSizeGroups::DigestsSpareComparisons(group_rows.size(),
                                                      own_among)) {
      return Start(size_text);
    }
  }
  // Taken before the group's digests, so a sweep file that cannot be read does not cost a read of
  // the whole group.
  const std::optional<FileDigest> sweep_first =
      Digest(sweep_path, DigestSpan::kFirstBlock);
  if (!sweep_first) return Start(size_text);  // the comparisons will tell
  if (!group.digested) DigestGroup(group);

  const ContentDigest& wanted = sweep_first->digest;
  const Rows& by_first = group.by_first_block;
  const auto first = std::lower_bound(
      by_first.begin(), by_first.end(), wanted,
      [this](Row row, const ContentDigest& d) {
        return DigestLess(first_block_[row], d);
      });
  const auto last = std::upper_bound(
      first, by_first.end(), wanted,
      [this](const ContentDigest& d, Row row) {
        return DigestLess(d, first_block_[row]);
      });
  if (first != last) {
    walk_rows_.assign(first, last);
    // Beyond the first block, whole-file digests tell apart what the first
    // blocks could not.
    if (sweep_first->size > static_cast<int64_t>(kCompareBlockSize) &&
        !walk_rows_.empty()) {
      const std::optional<FileDigest> sweep_whole =
          Digest(sweep_path, DigestSpan::kWholeFile);
      if (sweep_whole) {
        std::erase_if(walk_rows_, [&](Row row) {
          // by_first_block is not updated when a row leaves the group; dropping the row here
          // spares reading its whole file.
          if (Groups().GroupOfRow(row) != walk_group_) return true;
          const ContentDigest* whole = WholeOf(row);
          // A row goes only on a known, different digest; one without a digest stays for the
          // comparison.
          return whole != nullptr && !(*whole == sweep_whole->digest);
        });
      }
    }
  }
  if (!group.always.empty()) {
    Rows merged;
    merged.reserve(walk_rows_.size() + group.always.size());
    // Both lists ascend, so {3, 8} and {5} become {3, 5, 8} and candidates come in row order.
    std::merge(walk_rows_.begin(), walk_rows_.end(), group.always.begin(),
               group.always.end(), std::back_inserter(merged));
    walk_rows_ = std::move(merged);
  }
  return true;
}

int64_t DigestCandidateSearch::Next() {
  if (plain_walk_) return plain_.Next();
  // Rows that left the group since the walk started (a mark of use) are
  // not given.
  while (walk_next_ < walk_rows_.size()) {
    const Row row = walk_rows_[walk_next_++];
    if (Groups().GroupOfRow(row) == walk_group_) return row;
  }
  return -1;
}

void DigestCandidateSearch::SizeChanged(int64_t row,
                                        const std::string& old_text,
                                        const std::string& new_text) {
  plain_.SizeChanged(row, old_text, new_text);
  if (UpperCase(old_text) == UpperCase(new_text)) return;
  // The plain index moved the row between the groups' rows already.
  const int32_t new_id = GroupOf(new_text);
  Group& group = groups_[new_id];
  // A group not digested yet needs nothing, since DigestGroup will take the row from the plain
  // index. The old group's lists keep the row, and the membership checks pass over it.
  if (group.digested) InsertSorted(group.always, row);
}

}  // namespace dupereap
