// make_bench_tree: writes the benchmark trees for runs of dupereap-cli.
//
//   make_bench_tree copy FILES ROOT   ROOT/ref and ROOT/sweep (a tenth changed)
//   make_bench_tree small FILES ROOT  the same with files of 16 to 1024 bytes
//   make_bench_tree group COUNT ROOT  ROOT/ref and ROOT/sweep, COUNT files of
//                                     4 KiB that all differ
//   make_bench_tree tree FILES ROOT   ROOT/ref only (for the same folder
//                                     twice)
//   make_bench_tree one COUNT ROOT    ROOT/ref/ONE.BIN (4 KiB) and COUNT
//                                     copies of it in ROOT/sweep, 100 to a
//                                     folder
//   make_bench_tree onefolder COUNT ROOT  the same with all the copies in
//                                     ROOT/sweep itself
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_tree.h"

int main(int argc, char** argv) {
  using namespace dupereap::bench;
  if (argc != 4) {
    std::fprintf(stderr,
                 "usage: make_bench_tree copy|small|group|tree|one|onefolder N "
                 "ROOT\n");
    return 2;
  }
  const std::string kind = argv[1];
  const int n = std::atoi(argv[2]);
  const std::string root = argv[3];
  if (kind == "copy" || kind == "tree" || kind == "small") {
    TreeShape shape;
    shape.files = n;
    if (kind == "small") {
      shape.min_size = 16;
      shape.max_size = 1024;
    }
    const TreeStats s = MakeTree(root + "/ref", shape);
    std::printf("ref: %d files, %lld bytes\n", s.files,
                static_cast<long long>(s.bytes));
    if (kind != "tree") {
      const TreeStats c = CopyWithChanges(root + "/ref", root + "/sweep", 7);
      std::printf("sweep: %d files, %lld bytes\n", c.files,
                  static_cast<long long>(c.bytes));
    }
  } else if (kind == "group") {
    MakeSameSizeGroup(root + "/ref", n, 4096, 11);
    MakeSameSizeGroup(root + "/sweep", n, 4096, 12);
  } else if (kind == "one" || kind == "onefolder") {
    MakeCopiesOfOne(root + "/ref", root + "/sweep", n, 4096,
                    kind == "one" ? 100 : 0);
  } else {
    std::fprintf(stderr, "unknown kind: %s\n", kind.c_str());
    return 2;
  }
  return 0;
}
