/*
 * Reserves a range of address space without memory behind it, then makes parts of it usable on
 * request, so the base address stays fixed as the used part grows.
 */
#include "platform/reserved_memory.h"

#include "platform/windows/win32.h"

namespace platform {

Result<ReservedMemory> ReservedMemory::Create(size_t size) {
  void* base = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
  if (!base) return LastError();
  return ReservedMemory(base, size);
}

std::error_code ReservedMemory::Commit(size_t offset, size_t size) {
  return Check(VirtualAlloc(base() + offset, size, MEM_COMMIT, PAGE_READWRITE) != nullptr);
}

void ReservedMemory::Release::operator()(uint8_t* base) const {
  // MEM_RELEASE requires size 0 and frees the whole reservation.
  VirtualFree(base, 0, MEM_RELEASE);
}

}  // namespace platform
