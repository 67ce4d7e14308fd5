#include "engine/rm_empty_dir.h"

#include "text/sjis_text.h"

namespace dupereap {

void RmEmptyDir(FileServices& files, FolderPicker& view1, FolderPicker& view2,
                const std::string& start, std::vector<std::string>& removed,
                std::vector<std::optional<std::string>>* host_paths) {
  FolderPicker* const views[] = {&view1, &view2};
  std::string w = start;
  for (;;) {
    if (!files.DirectoryExists(w)) return;
    if (w.size() <= 3) return;  // a drive root such as c:\ .
    // Only a backslash of its own is the separator after the folder's name;
    // a final 0x5C that belongs to a double-byte character stays.
    if (EndsWithOwnBackslash(w)) w.pop_back();

    std::string saved[2];
    for (int v = 0; v < 2; ++v) {
      saved[v] = views[v]->CurrentFolder();
      // Byte for byte on purpose: a view showing the folder in another
      // letter case is not the one that holds it as its current directory.
      if (saved[v] == w) views[v]->MoveTo(FolderPart(saved[v]));
    }

    std::optional<std::string> host;
    if (host_paths != nullptr) host = files.HostPathOf(w);
    bool removed_ok = true;
    try {
      // The file system refuses to remove the current directory of a drive.
      files.ChDir("\\");
      files.RmDir(w);
    } catch (...) {
      removed_ok = false;
    }

    if (!removed_ok) {
      for (int v = 0; v < 2; ++v) {
        if (views[v]->CurrentFolder() != saved[v]) views[v]->MoveTo(saved[v]);
      }
      return;
    }
    removed.push_back(w);
    if (host_paths != nullptr) host_paths->push_back(std::move(host));
    w = FolderPart(w);
  }
}

}  // namespace dupereap
