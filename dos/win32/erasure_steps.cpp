#include "dos/win32/erasure_steps.h"

#include <atomic>
#include <cstdint>

namespace dupereap::win32 {

namespace {

// The number of erasures between their steps, and the closing: one word,
// so that an erasure entering and the closing cannot cross.
constexpr uint32_t kClosed = 0x80000000u;
std::atomic<uint32_t> state{0};

constexpr DWORD kPollMs = 5;

}  // namespace

ErasureSteps::ErasureSteps() {
  uint32_t s = state.load();
  do {
    // The program is ending: this erasure waits for it, not begun.
    while ((s & kClosed) != 0) {
      Sleep(INFINITE);
    }
  } while (!state.compare_exchange_weak(s, s + 1));
}

ErasureSteps::~ErasureSteps() { state.fetch_sub(1); }

bool CloseErasureSteps(DWORD timeout_ms) {
  state.fetch_or(kClosed);
  const ULONGLONG start = GetTickCount64();
  while (state.load() != kClosed) {
    if (timeout_ms != INFINITE && GetTickCount64() - start >= timeout_ms) {
      return false;
    }
    Sleep(kPollMs);
  }
  return true;
}

}  // namespace dupereap::win32
