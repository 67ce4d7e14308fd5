// Whether the test runs under Wine rather than on Windows itself, for the
// few cases where Wine does not do what Windows does: such a case is written
// for Windows and, under Wine, skipped with a message naming the difference
// or compared without what Wine does otherwise.
#pragma once

namespace dupereap::testing {

// True under Wine (ntdll exports wine_get_version); false on Windows and on
// every other system.
bool UnderWine();

// True when Wine shows every file whose name starts with '.' as hidden,
// whatever its attributes (its default; Windows does not, nor does Wine with
// ShowDotFiles set in the prefix's registry).
bool WineHidesDotFiles();

// DOS attributes as SetFileAttr set them, for comparing them. Wine makes
// an entry's attributes from its POSIX mode and the stored bits: every file
// has the archive bit, and a folder neither the archive nor the read-only
// bit, whatever was set, where Windows keeps the byte as set. Under Wine
// those bits are left out of the comparison. Negated codes stay as they are.
int AsSet(int attr);

}  // namespace dupereap::testing
