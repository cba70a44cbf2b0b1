/*
 * Maps one block of page-file memory at several addresses, changes and inspects page protection,
 * and passes access violations to a handler that the program sets. The exception callback is
 * installed by the first SetFaultHandler call and stays installed; afterwards only the atomic
 * handler and context change. TryReadMemory relies on PagesCommitted to reject unreadable pages
 * before it copies anything.
 */
#include "platform/virtual_memory.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "platform/windows/win32.h"

// Needs <windows.h> before it.
#include <psapi.h>

namespace platform {
namespace {

// Free addresses can only be found, not held, until they are mapped: another thread may get there
// first.
constexpr int kMappingAttempts = 16;

std::atomic<FaultHandler> fault_handler;
std::atomic<void*> fault_context;

// Runs on the thread that faulted. When the handler returns true the faulting instruction is run
// again, so the handler must have made the page accessible first, or the same fault comes straight
// back. Without a handler, or for other exception codes, the search goes on to the next handler.
LONG CALLBACK OnException(EXCEPTION_POINTERS* pointers) {
  const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
  const FaultHandler handler = fault_handler;
  if (!handler || record.ExceptionCode != EXCEPTION_ACCESS_VIOLATION) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  // Reads and execution faults both arrive as false.
  const bool is_write = record.ExceptionInformation[0] == EXCEPTION_WRITE_FAULT;
  void* address = reinterpret_cast<void*>(record.ExceptionInformation[1]);
  return handler(fault_context, address, is_write) ? EXCEPTION_CONTINUE_EXECUTION
                                                   : EXCEPTION_CONTINUE_SEARCH;
}

DWORD Protection(PageAccess access) {
  if (access == PageAccess::kNone) return PAGE_NOACCESS;
  return access == PageAccess::kRead ? PAGE_READONLY : PAGE_READWRITE;
}

}  // namespace

Result<AliasedMemory> AliasedMemory::Create(std::span<const View> views) {
  const Extent extent = ExtentOf(views);
  // The section is backed by the page file. The handle closes when this function returns, but
  // mapped views keep the section alive until the destructor unmaps them.
  const UniqueHandle memory(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                                               extent.memory >> 32,
                                               static_cast<DWORD>(extent.memory), nullptr));
  if (!memory) return LastError();

  std::error_code error;
  for (int attempt = 0; attempt < kMappingAttempts; ++attempt) {
    AliasedMemory aliased;
    // Reserving and releasing at once finds a gap large enough for all the views. The views then
    // go to fixed places in it, which fails if something else has moved in; the next attempt looks
    // for a new gap.
    aliased.base_ =
        static_cast<uint8_t*>(VirtualAlloc(nullptr, extent.addresses, MEM_RESERVE, PAGE_NOACCESS));
    if (!aliased.base_) return LastError();
    VirtualFree(aliased.base_, 0, MEM_RELEASE);

    for (const View& view : views) {
      if (!MapViewOfFileEx(memory.get(), FILE_MAP_ALL_ACCESS, view.memory_offset >> 32,
                           static_cast<DWORD>(view.memory_offset), view.size,
                           aliased.base_ + view.address_offset)) {
        // Read at once, before the destructor of this attempt unmaps the views already placed and
        // can change the last error.
        error = LastError();
        break;
      }
      aliased.views_.push_back(view);
    }
    if (aliased.views_.size() == views.size()) return aliased;
  }
  return error;
}

AliasedMemory::~AliasedMemory() {
  for (const View& view : views_) UnmapViewOfFile(base_ + view.address_offset);
}

std::error_code ProtectPages(void* address, size_t size, PageAccess access) {
  // VirtualProtect fails without a place to put the earlier protection, even though nobody reads
  // it.
  DWORD earlier;
  return Check(VirtualProtect(address, size, Protection(access), &earlier));
}

// Steps from region to region, as VirtualQuery reports a run of pages with equal attributes at a
// time. A range of 0x3000 bytes from 0x10000, with one writable page and then two read-only ones,
// takes two queries. A size of 0 still checks the page of the address.
bool PagesCommitted(const void* address, size_t size) {
  const auto* const first = static_cast<const uint8_t*>(address);
  MEMORY_BASIC_INFORMATION region;
  for (const uint8_t* next = first; next < first + std::max<size_t>(size, 1);
       next = static_cast<const uint8_t*>(region.BaseAddress) + region.RegionSize) {
    if (!VirtualQuery(next, &region, sizeof region) || region.State != MEM_COMMIT ||
        region.Protect == 0 || (region.Protect & (PAGE_NOACCESS | PAGE_GUARD))) {
      return false;
    }
  }
  return true;
}

// ReadProcessMemory is used in place of a plain copy because it reports an unreadable page as
// false, where a copy would raise an access violation.
bool TryReadMemory(std::span<const uint8_t> source, uint8_t* destination) {
  // Wine reads as a debugger would, through any protection, so the pages are looked at first.
  return PagesCommitted(source.data(), source.size()) &&
         ReadProcessMemory(GetCurrentProcess(), source.data(), destination, source.size(), nullptr);
}

void SetFaultHandler(FaultHandler handler, void* context) {
  // Stored before the handler, so that a fault which sees the first handler also sees its context.
  // Clearing the handler leaves the context alone, for a fault that has loaded the handler but not
  // yet the context.
  if (handler) fault_context = context;
  fault_handler = handler;

  static std::once_flag installed;
  std::call_once(installed, [] { AddVectoredExceptionHandler(/*first=*/1, OnException); });
}

size_t ResidentBytes() {
  // Zeroed, so a failed query gives 0.
  PROCESS_MEMORY_COUNTERS counters{};
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return counters.WorkingSetSize;
}

}  // namespace platform
