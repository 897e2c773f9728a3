#pragma once

#include <cstdio>
#include <cstdlib>

// Stops the fuzz target with the broken rule and where it was checked; libFuzzer then keeps the
// input that broke it. Works in every build, unlike assert.
#define FUZZ_CHECK(condition)                                                      \
  do {                                                                             \
    if (!(condition)) {                                                            \
      std::fprintf(stderr, "%s:%d: broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                \
    }                                                                              \
  } while (false)
