// Fuzzes the DOS view of the disk. Each input builds a small real tree in a
// temporary folder mapped as drive c: (names from the input, some folding
// together, some without a DOS form, links and FIFOs among them), then walks
// and probes it through the file services:
//  - every listed DOS name resolves to exactly the host entry it was listed
//    for, in any letter case, and reads back that entry's own bytes;
//  - no two entries of a folder share a DOS name, and listings are sorted;
//  - entries that must be left out are never listed, found, opened, erased or
//    removed, and neither is anything below a left-out folder;
//  - no path, however many ".." it holds, reaches outside the mapped folders;
//  - an erase or a folder removal touches exactly the entry the path named;
//  - changes made behind the services' back show in the next lookup and
//    listing, also when the folder changed within one timestamp tick.
//
// The check itself is fuzz/dos_view_check.h and its rooms; this is the
// libFuzzer entry point.
#include <cstddef>
#include <cstdint>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/dos_view_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  dupereap::dos_view_fuzz::DosViewCheck(in).Run();
  return 0;
}
