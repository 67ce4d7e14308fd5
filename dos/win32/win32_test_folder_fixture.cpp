/*
 * Gives each test a folder tree of its own, fills and inspects it through Win32 calls, and builds
 * services whose drives c and d lie inside it. SetUp chooses root_, from which Host forms the
 * paths that the writing and checking helpers use, so none of them can run before it; TearDown
 * deletes the tree. These paths carry the "\\?\" prefix, which lifts the MAX_PATH limit but also
 * turns off path clean-up, so they must be absolute and use single backslashes.
 */
#include "dos/win32/win32_test_folder_fixture.h"

#include <atomic>
#include <filesystem>

#include "dos/win32/win32_file_services.h"

namespace dupereap::win32::testing {

std::wstring W(const std::string& utf8) {
  if (utf8.empty()) return {};
  // The first call only counts UTF-16 units, the second fills the string. Passing the byte length
  // keeps a terminator out of the count: "日本語" is 9 bytes and gives 3 units. A length of 0 is an
  // error to this call, hence the early return.
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(),
                              static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                      out.data(), n);
  return out;
}

std::string U(const std::wstring& wide) {
  if (wide.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(),
                              static_cast<int>(wide.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                      out.data(), n, nullptr, nullptr);
  return out;
}

bool UnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr &&
         GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

void Win32ServicesTest::SetUp() {
  // Shared by all tests of the process, so that two folders made within one tick of GetTickCount64
  // still get different names.
  static std::atomic<int> count{0};
  wchar_t temp[MAX_PATH + 1];
  ASSERT_NE(GetTempPathW(MAX_PATH + 1, temp), 0u);
  std::wstring base = temp;
  // GetTempPathW ends its result with a backslash; kept, it would stand doubled in root_, which
  // the "\\?\" form does not forgive.
  if (!base.empty() && base.back() == L'\\') base.pop_back();
  root_ = L"\\\\?\\" + base + L"\\dupereap-win32-" +
          std::to_wstring(GetCurrentProcessId()) + L"-" +
          std::to_wstring(GetTickCount64()) + L"-" +
          std::to_wstring(count++);
  std::filesystem::create_directories(root_ + L"\\c");
  std::filesystem::create_directories(root_ + L"\\d");
}

void RemoveTree(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  // DeleteFileW and RemoveDirectoryW refuse read-only entries. The tests below use the attributes
  // read before this reset.
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    DeleteFileW(path.c_str());
    return;
  }
  // A link to a folder has the directory bit too: it skips the listing and is removed by
  // RemoveDirectoryW, its target untouched.
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileExW((path + L"\\*").c_str(), FindExInfoBasic,
                                   &data, FindExSearchNameMatch, nullptr, 0);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..") RemoveTree(path + L"\\" + name);
      } while (FindNextFileW(find, &data));
      // The search holds the folder open, so it must be closed before the folder can go.
      FindClose(find);
    }
  }
  RemoveDirectoryW(path.c_str());
}

void Win32ServicesTest::TearDown() { RemoveTree(root_); }

std::wstring Win32ServicesTest::Host(const std::wstring& relative,
                                     char drive) const {
  std::wstring path = root_ + L"\\" + static_cast<wchar_t>(drive);
  // Without a relative part the path ends in the drive letter with no backslash, so callers can
  // append "\\name" themselves.
  if (!relative.empty()) path += L"\\" + relative;
  return path;
}

std::wstring Win32ServicesTest::Write(const std::wstring& relative,
                                      const std::string& bytes,
                                      char drive) const {
  const std::wstring path = Host(relative, drive);
  std::filesystem::create_directories(
      std::filesystem::path(path).parent_path());
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(h, INVALID_HANDLE_VALUE) << U(path);
  DWORD written = 0;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
            nullptr);
  CloseHandle(h);
  return path;
}

std::wstring Win32ServicesTest::MakeFolder(const std::wstring& relative,
                                           char drive) const {
  const std::wstring path = Host(relative, drive);
  std::filesystem::create_directories(path);
  return path;
}

void Win32ServicesTest::SetAttributes(const std::wstring& relative,
                                      DWORD attributes) const {
  EXPECT_TRUE(SetFileAttributesW(Host(relative).c_str(), attributes));
}

bool Win32ServicesTest::HostExists(const std::wstring& relative) const {
  return GetFileAttributesW(Host(relative).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool Win32ServicesTest::RunOnLinuxSide(const std::string& script) const {
  if (!UnderWine()) return false;
  using UnixName = char*(__cdecl*)(LPCWSTR);
  // Through a generic function type: FARPROC's own type is not the
  // export's.
  auto unix_name = reinterpret_cast<UnixName>(
      reinterpret_cast<void (*)()>(GetProcAddress(
          GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (unix_name == nullptr) return false;
  char* folder = unix_name(Host(L"").c_str());
  if (folder == nullptr) return false;
  // Copied before the release, since Wine allocates the returned name on the process heap and
  // leaves freeing it to the caller.
  const std::string cd = folder;
  HeapFree(GetProcessHeap(), 0, folder);
  // Wine starts a Linux program but cannot wait for it: it says it is done
  // by a file of its own.
  std::wstring command = W("/bin/sh -c \"cd '" + cd + "' && " + script +
                           " && touch .linux-side-done\"");
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(L"Z:\\bin\\sh", command.data(), nullptr, nullptr, FALSE,
                      0, nullptr, nullptr, &si, &pi)) {
    return false;
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  // Waits up to 100 times 50 ms, about 5 seconds. Deleting the marker is both the test for it and
  // the clean-up, so it neither shows in later listings nor answers for a later script.
  for (int i = 0; i < 100; ++i) {
    if (DeleteFileW(Host(L".linux-side-done").c_str())) return true;
    Sleep(50);
  }
  return false;
}

std::unique_ptr<FileServices> Win32ServicesTest::Services() const {
  // The drive table takes plain Windows paths, as the tool gives them.
  const std::wstring plain = root_.substr(4);
  return MakeWin32FileServices(
      {{'c', U(plain + L"\\c")}, {'d', U(plain + L"\\d")}});
}

std::vector<std::string> Names(FileServices& files, const std::string& pattern,
                               int attr) {
  std::vector<std::string> names;
  SearchRec rec;
  // Any nonzero code ends the loop, so a search that fails at once gives an empty list, just as
  // one without matches.
  for (int rc = files.FindFirst(pattern, attr, rec); rc == 0;
       rc = files.FindNext(rec)) {
    names.push_back(rec.name);
  }
  files.FindClose(rec);
  return names;
}

}  // namespace dupereap::win32::testing
