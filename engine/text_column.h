// One column of text cells held in blocks of a fixed number of cells. A
// vector of strings, doubled as it grows, leaves a quarter of its room empty
// on average and for the moment of each move holds the column twice; blocks
// leave at most one block's room over, and appending never moves a cell, so
// a cell's string stays where it is while other cells are written or added.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dupereap {

class TextColumn {
 public:
  int64_t size() const { return size_; }

  const std::string& operator[](int64_t row) const {
    return blocks_[Block(row)][Slot(row)];
  }
  std::string& operator[](int64_t row) {
    return blocks_[Block(row)][Slot(row)];
  }

  // One more cell, empty.
  void Append() {
    if (Slot(size_) == 0) {
      blocks_.push_back(std::make_unique<std::string[]>(kBlockCells));
    }
    ++size_;
  }

  // No cells, and none of the room they took.
  void Clear() {
    blocks_.clear();
    blocks_.shrink_to_fit();
    size_ = 0;
  }

 private:
  // 1,024 strings (32 KiB): small against a scan's columns, and only a
  // thousand blocks for a million files.
  static constexpr int kBlockBits = 10;
  static constexpr size_t kBlockCells = size_t{1} << kBlockBits;

  static size_t Block(int64_t row) {
    return static_cast<size_t>(row) >> kBlockBits;
  }
  static size_t Slot(int64_t row) {
    return static_cast<size_t>(row) & (kBlockCells - 1);
  }

  std::vector<std::unique_ptr<std::string[]>> blocks_;
  int64_t size_ = 0;
};

}  // namespace dupereap
