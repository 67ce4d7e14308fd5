/*
 * Builds the drives alike on every system, leaving what differs to the functions of temp_root.h.
 * The constructor makes one root with a folder for each letter and records them in the drive
 * table. The methods that write or remove get their paths from HostPath, which looks the drive up
 * there, and work on the host directly. The two helpers at the end go through a FileServices
 * instead, so a test can compare both sides.
 */
#include "dos/testing/temp_drives.h"

#include <fstream>
#include <stdexcept>

#include "dos/testing/temp_root.h"

namespace dupereap::testing {

namespace fs = std::filesystem;

fs::path FsPath(std::string_view host_path) {
  return fs::path(std::u8string(host_path.begin(), host_path.end()));
}

fs::path ExtendedFsPath(std::string_view host_path) {
#ifdef _WIN32
  // The system takes a "\\?\" path as it stands, "." and ".." too.
  return fs::path(L"\\\\?\\" + FsPath(host_path).lexically_normal().wstring());
#else
  return FsPath(host_path);
#endif
}

std::string Utf8Path(const fs::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

TempDrives::TempDrives(std::string_view letters) : root_(NewTempRoot()) {
  for (char letter : letters) {
    std::string folder = root_ + kHostSeparator + letter;
    fs::create_directories(testing::FsPath(folder));
    table_[letter] = folder;
  }
}

TempDrives::~TempDrives() { RemoveTree(root_); }

std::string TempDrives::HostPath(char drive, std::string_view relative) const {
  auto it = table_.find(drive);
  if (it == table_.end()) throw std::invalid_argument("no such drive");
  if (relative.empty()) return it->second;
  std::string path = it->second + kHostSeparator + std::string(relative);
  // Starts behind the drive's folder, so that only the relative part is converted: "work/A.TXT"
  // becomes "work\A.TXT" on Windows and stays the same elsewhere.
  for (size_t i = it->second.size(); i < path.size(); ++i) {
    if (path[i] == '/') path[i] = kHostSeparator;
  }
  return path;
}

fs::path TempDrives::FsPath(char drive, std::string_view relative) const {
  return testing::FsPath(HostPath(drive, relative));
}

std::string TempDrives::WriteFile(char drive, std::string_view relative,
                                  std::string_view bytes) {
  std::string path = HostPath(drive, relative);
  // The extended form is for the disk work only; callers get the plain path back.
  const fs::path at = ExtendedFsPath(path);
  fs::create_directories(at.parent_path());
  std::ofstream out(at, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream failed too, so it is reported here.
  if (!out) throw std::runtime_error("cannot write " + path);
  return path;
}

std::string TempDrives::MakeFolder(char drive, std::string_view relative) {
  std::string path = HostPath(drive, relative);
  fs::create_directories(ExtendedFsPath(path));
  return path;
}

void TempDrives::WriteSparseFile(char drive, std::string_view relative,
                                 int64_t size) {
  // WriteFile empties an existing file first; otherwise its old bytes would remain below the new
  // size.
  ResizeSparse(ExtendedFsPath(WriteFile(drive, relative)), size);
}

// The table keeps its entry, so a later WriteFile or MakeFolder on this drive makes the folder
// again.
void TempDrives::RemoveDrive(char drive) { RemoveTree(HostPath(drive)); }

std::vector<std::string> SearchNames(FileServices& files,
                                     const std::string& pattern, int attr) {
  std::vector<std::string> names;
  SearchRec rec;
  // Any nonzero code ends the list, an error as well as the end of the matches.
  for (int rc = files.FindFirst(pattern, attr, rec); rc == 0;
       rc = files.FindNext(rec)) {
    names.push_back(rec.name);
  }
  files.FindClose(rec);
  return names;
}

std::string ReadAllThrough(FileServices& files, const std::string& path) {
  const FileHandle h = files.OpenRead(path);
  std::string bytes;
  try {
    char block[4096];
    while (const size_t n = files.BlockRead(h, block, sizeof block)) {
      bytes.append(block, n);
    }
  } catch (...) {
    // The read's error is the one to report; the file goes either way.
    try {
      files.Close(h);
    } catch (...) {
    }
    throw;
  }
  // Outside the try, so that an error from this Close reaches the caller and no second Close
  // follows.
  files.Close(h);
  return bytes;
}

}  // namespace dupereap::testing
