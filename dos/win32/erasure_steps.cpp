#include "dos/win32/erasure_steps.h"

namespace dupereap::win32 {

namespace {

ErasureStepsCount count;

constexpr DWORD kPollMs = 5;

}  // namespace

ErasureStepsCount& Win32ErasureStepsHost::Count() { return count; }

// The program is ending: this erasure waits for it, not begun.
void Win32ErasureStepsHost::MetClosed() { Sleep(INFINITE); }

bool CloseErasureSteps(DWORD timeout_ms) {
  count.Close();
  const ULONGLONG start = GetTickCount64();
  while (!count.ClosedAndEmpty()) {
    if (timeout_ms != INFINITE && GetTickCount64() - start >= timeout_ms) {
      return false;
    }
    Sleep(kPollMs);
  }
  return true;
}

}  // namespace dupereap::win32
