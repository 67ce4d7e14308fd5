#include <windows.h>

#include <cstdlib>

#include "app/session/host_session.h"
#include "dos/win32/win32_file_services.h"

namespace dupereap {

DriveTable SystemDrives() { return SystemDriveTable(); }

std::unique_ptr<FileServices> MakeSystemServices(const DriveTable& drives) {
  return MakeWin32FileServices(drives);
}

// The locale variables decide where one is set (as a POSIX shell's user
// sets them); a Windows user sets none, and the user's display language
// decides: English for an English one.
MessageLanguage LanguageOfUser() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return LanguageOfEnvironment();
  }
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_ENGLISH
             ? MessageLanguage::kEnglish
             : MessageLanguage::kJapanese;
}

// The Recycle Bin tells no path of what it took, which the checked erasure
// needs to prove it took the right file: --trash is refused here.
bool SystemHasTrash() { return false; }

std::unique_ptr<SessionTrash> MakeSystemTrash(std::string& error) {
  error = "--trash is not available on this system";
  return nullptr;
}

}  // namespace dupereap
