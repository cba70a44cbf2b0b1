/*
 * Counts each thread's calls to the replaced operator new in a thread-local counter; the memory
 * comes from malloc, so both deletes return it with free.
 */
#include "benchmarks/allocations.h"

#include <cstdlib>
#include <new>

namespace {

thread_local size_t allocations = 0;

}  // namespace

size_t benchmarks::Allocations() {
  return allocations;
}

void* operator new(size_t bytes) {
  ++allocations;
  if (void* memory = std::malloc(bytes)) return memory;
  throw std::bad_alloc();
}

void operator delete(void* memory) noexcept {
  std::free(memory);
}

void operator delete(void* memory, size_t) noexcept {
  std::free(memory);
}
