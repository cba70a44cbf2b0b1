/*
 * Reserves a run of addresses that no access may touch, then opens parts of it for use; the
 * deleter keeps the size because munmap needs it.
 */
#include "platform/reserved_memory.h"

#include <sys/mman.h>

#include "platform/posix/errors.h"

namespace platform {

Result<ReservedMemory> ReservedMemory::Create(size_t size) {
  void* base = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) return LastError();
  return ReservedMemory(base, size);
}

std::error_code ReservedMemory::Commit(size_t offset, size_t size) {
  return Check(mprotect(base() + offset, size, PROT_READ | PROT_WRITE));
}

void ReservedMemory::Release::operator()(uint8_t* base) const {
  munmap(base, size);
}

}  // namespace platform
