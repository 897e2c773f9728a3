// Preloaded into the program by the tests: memory runs out at the allocation numbered
// BTQCFG_FAIL_ALLOCATION (counted from the start of the process). From there on every malloc,
// calloc and realloc fails, until the program gives memory back with free. Without the variable
// nothing fails.
#include <errno.h>

#include <cstddef>
#include <cstdlib>

extern "C" {

void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);

}  // extern "C"

namespace {

long fail_from = 0;  // 0: never
long allocations = 0;
bool out_of_memory = false;

__attribute__((constructor)) void ReadWhereToFail() {
  if (const char* number = std::getenv("BTQCFG_FAIL_ALLOCATION")) fail_from = std::atol(number);
}

bool OutOfMemory() {
  if (++allocations == fail_from) out_of_memory = true;
  if (out_of_memory) errno = ENOMEM;
  return out_of_memory;
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) { return OutOfMemory() ? nullptr : __libc_malloc(size); }
void* calloc(std::size_t count, std::size_t size) {
  return OutOfMemory() ? nullptr : __libc_calloc(count, size);
}
void* realloc(void* block, std::size_t size) {
  return OutOfMemory() ? nullptr : __libc_realloc(block, size);
}
void free(void* block) {
  if (block != nullptr) out_of_memory = false;
  __libc_free(block);
}

}  // extern "C"
