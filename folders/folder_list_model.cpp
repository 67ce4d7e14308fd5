#include "folders/folder_list_model.h"

#include <algorithm>

#include "dos/dos_error.h"
#include "text/sjis_text.h"

namespace dupereap {

namespace {

// The folder `levels` names down from the root along `parts` (parts[0] is
// the drive, "c:"): "c:\" for 0 levels, "c:\a\b" for 2.
std::string JoinDown(const std::vector<std::string>& parts, size_t levels) {
  std::string path = parts[0] + "\\";
  for (size_t i = 1; i <= levels; ++i) {
    if (i > 1) path += '\\';
    path += parts[i];
  }
  return path;
}

bool IsDriveRoot(const std::string& folder) {
  return folder.size() == 3 && folder[1] == ':' && folder[2] == '\\';
}

// True only when the file system says that `folder` is gone: a search that
// fails for another reason (a drive not ready) keeps the list where it is.
// Hidden and system folders count as there (a typed path can reach them).
bool FolderIsGone(FileServices& files, const std::string& folder) {
  if (IsDriveRoot(folder)) return false;
  SearchRec rec;
  const int result =
      files.FindFirst(folder, faDirectory | faHidden | faSysFile, rec);
  const bool gone = result == -dos::kFileNotFound ||
                    result == -dos::kPathNotFound ||
                    result == -dos::kNoMoreFiles ||
                    (result == 0 && (rec.attr & faDirectory) == 0);
  files.FindClose(rec);
  return gone;
}

// The subfolders of `folder` that the list shows: no hidden or system ones
// (the search does not report them without being asked), in lower case,
// sorted ignoring letter case.
std::vector<std::string> VisibleSubfolders(FileServices& files,
                                           const std::string& folder) {
  std::vector<std::string> names;
  std::string pattern = folder;
  if (!EndsWithOwnBackslash(pattern)) pattern += '\\';
  pattern += "*.*";
  SearchRec rec;
  for (int result = files.FindFirst(pattern, faDirectory, rec); result == 0;
       result = files.FindNext(rec)) {
    if ((rec.attr & faDirectory) == 0) continue;
    if (rec.attr & (faHidden | faSysFile)) continue;
    if (rec.name == "." || rec.name == "..") continue;
    names.push_back(LowerCase(rec.name));
  }
  files.FindClose(rec);
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) {
              const std::string ua = UpperCase(a), ub = UpperCase(b);
              return ua != ub ? ua < ub : a < b;
            });
  return names;
}

}  // namespace

FolderListModel::FolderListModel(FileServices& files) : files_(files) {
  SetFolderFromServices();
  Rebuild();
}

std::string FolderListModel::CurrentFolder() const { return folder_; }

char FolderListModel::Drive() const { return folder_.empty() ? 0 : folder_[0]; }

void FolderListModel::MoveTo(const std::string& folder) {
  if (folder.empty()) return;
  if (EqualIgnoringCase(folder, folder_)) return;
  const char drive_before = Drive();
  // The services change nothing when any folder on the way is missing: they
  // raise, and the list and the current directory stay as they were.
  files_.ChDir(folder);
  SetFolderFromServices();
  if (Drive() != drive_before && on_drive_change_) on_drive_change_(Drive());
  Rebuild();
  if (on_change_) on_change_();
}

void FolderListModel::ChangeDrive(char drive) {
  drive = LowerCase(std::string(1, drive))[0];
  if (drive == Drive()) return;
  files_.ChDir(std::string(1, drive) + ":");  // only changes the drive
  SetFolderFromServices();
  Rebuild();
  if (on_change_) on_change_();
}

void FolderListModel::Refresh() {
  // A folder removed behind the list's back gives way to its nearest
  // existing ancestor, which then becomes the current directory like any
  // folder the list moves to.
  std::string existing = folder_;
  while (FolderIsGone(files_, existing)) {
    std::string parent = FolderPart(existing);
    if (parent.size() > 3 && EndsWithOwnBackslash(parent)) parent.pop_back();
    if (parent.empty() || parent == existing) break;
    existing = parent;
  }
  if (existing != folder_) {
    try {
      files_.ChDir(existing);
      SetFolderFromServices();
    } catch (const IOError&) {
      // The ancestor cannot be made current either: the list keeps showing
      // the folder until it next moves.
    }
  }
  Rebuild();
  if (on_change_) on_change_();
}

void FolderListModel::SetFolderFromServices() {
  folder_ = LowerCase(files_.GetDir(0));
}

void FolderListModel::Rebuild() {
  entries_.clear();
  // parts[0] is the drive ("c:"); a root gives one empty name after it.
  std::vector<std::string> parts = SplitAtSeparators(folder_);
  if (parts.size() >= 2 && parts.back().empty()) parts.pop_back();
  const size_t depth = parts.size() - 1;
  for (size_t level = 0; level <= depth; ++level) {
    Entry e;
    e.folder = JoinDown(parts, level);
    e.label = level == 0 ? e.folder : parts[level];
    e.level = static_cast<int>(level);
    e.open = true;
    entries_.push_back(std::move(e));
  }
  current_index_ = static_cast<int>(depth);
  subfolders_listed_ = false;
}

const std::vector<FolderListModel::Entry>& FolderListModel::Entries() const {
  if (subfolders_listed_) return entries_;
  subfolders_listed_ = true;
  const int level = current_index_ + 1;
  for (std::string& name : VisibleSubfolders(files_, folder_)) {
    Entry e;
    e.folder = IsDriveRoot(folder_) ? folder_ + name : folder_ + "\\" + name;
    e.label = std::move(name);
    e.level = level;
    e.open = false;
    entries_.push_back(std::move(e));
  }
  return entries_;
}

}  // namespace dupereap
