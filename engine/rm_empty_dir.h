// Pruning of folders that a run's erasures left empty.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dos/file_services.h"
#include "folders/folder_picker.h"

namespace dupereap {

// Removes `start` (a folder path ending with its separator) and then each
// ancestor in turn while the removal succeeds, never a drive root. Before
// each removal a view showing that very folder (byte for byte) moves to its
// parent and the current drive's root becomes the current directory; when
// the removal fails the views moved in that pass go back. Appends every
// removed folder, without trailing backslash, deepest first, to `removed`.
// Errors raised by moving a view pass to the caller. When `host_paths` is
// given, it gets each removed folder's host path beside it
// (FileServices::HostPathOf, asked just before the removal: nothing is left
// to ask after it), nothing where the services tell none.
void RmEmptyDir(FileServices& files, FolderPicker& view1, FolderPicker& view2,
                const std::string& start, std::vector<std::string>& removed,
                std::vector<std::optional<std::string>>* host_paths = nullptr);

}  // namespace dupereap
