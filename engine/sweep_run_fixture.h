// What the sweep run's tests share: the log's lines as the run writes them,
// and a file made read-only as another program would.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/testing/sweep_harness.h"

namespace dupereap::sweep_run_testing {

using Lines = std::vector<std::string>;

inline const std::string kStart = "処理を開始します";
inline const std::string kRefScan = "比較元ファイル検索中";
inline const std::string kSweepScan = "削除対象ファイル検索中";
inline const std::string kEnd = "終了しました";
inline const std::string kStop = "処理を中止します";

inline std::string RefCount(int n) {
  return "比較元" + std::to_string(n) + "件検索しました";
}
inline std::string SweepCount(int n) {
  return "削除対象" + std::to_string(n) + "件検索しました";
}
inline std::string Same(const std::string& ref, const std::string& sweep) {
  return ref + "と" + sweep + "は同じファイルです";
}
inline std::string Erased(const std::string& path) { return path + "を削除しました"; }
inline std::string NotErased(const std::string& path) {
  return path + "を削除できませんでした";
}
inline std::string AttrError(const std::string& path) {
  return path + "のファイル属性指定でエラーが発生しました";
}

// The log of a run from lines 1 to 5.
inline Lines Opening(int ref_files, int sweep_files) {
  return {kStart, kRefScan, RefCount(ref_files), kSweepScan,
          SweepCount(sweep_files)};
}
inline Lines Join(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Mode 0444, as another program makes a file read-only.
inline void MakeReadOnly(const std::string& host_path) {
  namespace fs = std::filesystem;
  fs::permissions(testing::FsPath(host_path),
                  fs::perms::owner_read | fs::perms::group_read |
                      fs::perms::others_read,
                  fs::perm_options::replace);
}

}  // namespace dupereap::sweep_run_testing
