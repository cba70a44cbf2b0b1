/*
 * Maps the same memory at several addresses, sets page access, probes addresses without faulting,
 * and sends page faults to a handler. The aliased views share one memory file, so a write through
 * one shows in the others that cover the same bytes. Faults that the handler declines go on to the
 * action that was installed before.
 */
#include "platform/virtual_memory.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform/files.h"
#include "platform/posix/errors.h"

namespace platform {
namespace {

// In the error code that the processor gives with a page fault.
constexpr greg_t kFaultWasWrite = 1 << 1;

std::atomic<FaultHandler> fault_handler;
std::atomic<void*> fault_context;
struct sigaction earlier_action;

// Runs on the thread that faulted. Returning after a handled fault repeats the same instruction,
// so the handler must have made the access possible, or it faults again.
void OnFault(int signal_number, siginfo_t* info, void* machine_context) {
  // The interrupted code may be about to read errno.
  const int saved_errno = errno;
  const auto& registers = static_cast<ucontext_t*>(machine_context)->uc_mcontext.gregs;
  const FaultHandler handler = fault_handler;
  const bool handled =
      handler && handler(fault_context, info->si_addr, registers[REG_ERR] & kFaultWasWrite);
  errno = saved_errno;
  if (handled) return;

  if (earlier_action.sa_flags & SA_SIGINFO) {
    earlier_action.sa_sigaction(signal_number, info, machine_context);
  } else {
    // The earlier action may be a default that cannot be called, so it is put back and the signal
    // raised again. SIGSEGV is blocked while this runs, so it arrives on return.
    sigaction(SIGSEGV, &earlier_action, nullptr);
    raise(SIGSEGV);
  }
}

int Protection(PageAccess access) {
  if (access == PageAccess::kNone) return PROT_NONE;
  return access == PageAccess::kRead ? PROT_READ : PROT_READ | PROT_WRITE;
}

std::error_code MapViews(uint8_t* base, std::span<const AliasedMemory::View> views, int memory) {
  for (const AliasedMemory::View& view : views) {
    if (mmap(base + view.address_offset, view.size, PROT_READ | PROT_WRITE,
             MAP_SHARED | MAP_FIXED | MAP_NORESERVE, memory, view.memory_offset) == MAP_FAILED) {
      return LastError();
    }
  }
  return {};
}

}  // namespace

Result<AliasedMemory> AliasedMemory::Create(std::span<const View> views) {
  const Extent extent = ExtentOf(views);
  // Claims the whole range first: MAP_FIXED replaces whatever lies at its address, and so meets
  // only our own pages.
  void* base = mmap(nullptr, extent.addresses, PROT_NONE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (base == MAP_FAILED) return LastError();
  AliasedMemory aliased;
  // Set before the steps that can fail, so that the destructor unmaps the range on an early
  // return.
  aliased.base_ = static_cast<uint8_t*>(base);
  aliased.views_.assign(views.begin(), views.end());

  const int memory = memfd_create("aliased memory", MFD_CLOEXEC);
  if (memory < 0) return LastError();
  std::error_code error = Check(ftruncate(memory, extent.memory));
  if (!error) error = MapViews(aliased.base_, views, memory);
  // The mappings keep the memory alive without the descriptor.
  close(memory);
  if (error) return error;
  return aliased;
}

AliasedMemory::~AliasedMemory() {
  if (base_) munmap(base_, ExtentOf(views_).addresses);
}

std::error_code ProtectPages(void* address, size_t size, PageAccess access) {
  return Check(mprotect(address, size, Protection(access)));
}

bool TryReadMemory(std::span<const uint8_t> source, uint8_t* destination) {
  const iovec from = {const_cast<uint8_t*>(source.data()), source.size()};
  const iovec to = {destination, source.size()};
  // The kernel reports an unreadable address as an error or a short count; either gives false,
  // though part of the destination may have been written.
  return process_vm_readv(getpid(), &to, 1, &from, 1, 0) == std::ssize(source);
}

bool PagesCommitted(const void* address, size_t size) {
  // Mappings change under us, so each page is asked: a one-byte read through the kernel fails
  // where a load would fault.
  const auto first = reinterpret_cast<uintptr_t>(address);
  const uintptr_t last = first + std::max<size_t>(size, 1) - 1;
  if (last < first) return false;
  // With 4096-byte pages, 0x20 bytes at 0x1ff0 end at 0x200f, so the probes are 0x1ff0 and 0x2000.
  for (uintptr_t page = first & ~(kPageSize - 1); page <= last; page += kPageSize) {
    const uintptr_t probe = std::max(page, first);
    uint8_t byte;
    if (!TryReadMemory({reinterpret_cast<const uint8_t*>(probe), 1}, &byte)) return false;
    // After the topmost page the address would wrap to zero and the loop would start over.
    if (page + kPageSize < page) break;
  }
  return true;
}

void SetFaultHandler(FaultHandler handler, void* context) {
  // Stored before the handler, so that a fault which sees a new handler finds its context too.
  // Removing a handler leaves the context for a fault already under way.
  if (handler) fault_context = context;
  fault_handler = handler;

  static std::once_flag installed;
  std::call_once(installed, [] {
    struct sigaction action = {};
    action.sa_sigaction = OnFault;
    action.sa_flags = SA_SIGINFO;
    sigaction(SIGSEGV, &action, &earlier_action);
  });
}

size_t ResidentBytes() {
  size_t pages = 0;
  // The second field counts resident pages; if the file cannot be read, the result is 0.
  std::sscanf(ReadFileText("/proc/self/statm").value_or({}).c_str(), "%*u %zu", &pages);
  return pages * kPageSize;
}

}  // namespace platform
