// The fuzz targets' assertion: a broken property prints what broke and traps,
// so that libFuzzer records the input as a crash.
#pragma once

#include <cstdio>

#define FUZZ_CHECK(cond)                                                       \
  do {                                                                         \
    if (!(cond)) {                                                             \
      std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, \
                   #cond);                                                     \
      __builtin_trap();                                                        \
    }                                                                          \
  } while (0)
