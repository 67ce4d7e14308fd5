// Calls from several threads at once: the handle table without a lock,
// the views under the services' one.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "dos/win32/win32_test_folder_fixture.h"

namespace dupereap::win32::testing {
namespace {

using ThreadsTest = Win32ServicesTest;

// Four threads share one services object and each goes ten times over the same 24 files, through
// handles of its own. File i holds 1000 + i copies of its own letter, so bytes or sizes taken from
// another thread's file would show.
TEST_F(ThreadsTest, ThreadsReadTheirOwnFilesSideBySide) {
  constexpr int kFiles = 24;
  for (int i = 0; i < kFiles; ++i) {
    Write(L"w\\f" + std::to_wstring(i) + L".txt",
          std::string(1000 + i, static_cast<char>('a' + i % 26)));
  }
  auto files = Services();
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 10; ++round) {
        for (int i = 0; i < kFiles; ++i) {
          const std::string path = "c:\\w\\f" + std::to_string(i) + ".txt";
          if (!files->FileExists(path)) ++wrong;
          const FileHandle h = files->OpenRead(path);
          // Larger than the longest file, 1023 bytes, so a single read is expected to take it
          // whole and leave the handle at its end.
          std::string bytes(4096, '\0');
          bytes.resize(files->BlockRead(h, bytes.data(), bytes.size()));
          if (bytes != std::string(1000 + i, static_cast<char>('a' + i % 26)) ||
              !files->Eof(h) || files->IdentifyOpen(h).size != 1000 + i) {
            ++wrong;
          }
          files->Close(h);
        }
        if (Names(*files, "c:\\w\\*.*", 0).size() != kFiles) ++wrong;
        (void)t;
      }
    });
  }
  // The threads use files and wrong by reference, so they must end before the count is read and
  // both go away.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace dupereap::win32::testing
