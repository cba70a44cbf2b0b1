/*
 * Owns what a running title shares: its modules, threads, achievements, content and vertical blank
 * ticker. The constructor publishes the object through current_kernel, where kernel_state() finds
 * it from any thread. CreateThread ties a guest function to a context and keeps the thread in
 * threads_, so that the destructor can end the title and wait for them all.
 */
#include "qor/system/kernel_state.h"

#include "qor/kernel/kernel.h"
#include "qor/ppc/function_dispatcher.h"
#include "qor/runtime.h"
#include "qor/system/achievement_manager.h"
#include "qor/system/content_manager.h"
#include "qor/system/vblank_ticker.h"
#include "standin/runtime/base/own_flags.h"

QOR_DEFINE_UINT32(qorcrt_heap_size_mb, 64, "System", "Megabytes of the guest C library's heap");

namespace qor {
namespace {

std::atomic<system::KernelState*> current_kernel = nullptr;

}  // namespace

namespace system {

KernelState* kernel_state() {
  return current_kernel.load(std::memory_order_acquire);
}

KernelState::KernelState(Runtime& runtime)
    : runtime_(runtime),
      memory_(runtime.memory()),
      achievements_(std::make_unique<AchievementManager>()),
      content_manager_(std::make_unique<xam::ContentManager>(*this)),
      vblank_(std::make_unique<VblankTicker>()) {
  // Comes after the members are built, so a thread that sees the pointer sees them too.
  current_kernel = this;
}

KernelState::~KernelState() {
  TerminateTitle();
  vblank_->Join();
  // A thread that is still running may add further ones.
  for (size_t i = 0;; ++i) {
    // The lock covers just the copy of the reference. Joining under it would deadlock with a
    // thread that is in CreateThread, and the copy stays valid if threads_ reallocates.
    std::unique_lock lock(threads_mutex_);
    if (i == threads_.size()) break;
    const object_ref<XThread> thread = threads_[i];
    lock.unlock();
    thread->Join();
  }
  // Cleared after the joins, because guest threads resolve indirect calls through kernel_state()
  // until they end.
  current_kernel = nullptr;
}

void KernelState::AddKernelModule(std::string name, object_ref<KernelModule> module) {
  modules_[std::move(name)] = std::move(module);
}

object_ref<KernelModule> KernelState::GetKernelModule(std::string_view name) const {
  const auto found = modules_.find(name);
  return found == modules_.end() ? nullptr : found->second;
}

object_ref<XThread> KernelState::CreateThread(std::string name, uint32_t guest_address,
                                              uint32_t argument) {
  const runtime::FunctionDispatcher* dispatcher = runtime_.dispatcher();
  // Checked before CreateContext, so that a bad address costs no guest stack.
  if (!dispatcher->Resolve(guest_address)) return nullptr;
  // Shared with the thread's closure, which keeps the context alive while the guest code uses it.
  const std::shared_ptr<PPCContext> context = dispatcher->CreateContext();
  if (!context) return nullptr;
  context->r3.u64 = argument;
  const std::lock_guard lock(threads_mutex_);
  return threads_.emplace_back(std::make_shared<XThread>(
      std::move(name), [=] { dispatcher->Execute(*context, guest_address); }));
}

void KernelState::TerminateTitle() {
  terminating_ = true;
  vblank_->Stop();
  // A process that ends right after this runs no destructor.
  runtime_.EndOnlineSession();
}

}  // namespace system

void kernel::InitializeKernel(Runtime* /*runtime*/, system::KernelState* kernel) {
  kernel->AddKernelModule("xam.xex", std::make_shared<system::KernelModule>());
}

bool kernel::crt::InitHeap(uint32_t size_mb, memory::Memory* memory) {
  // Widened before the shift: 4096 MB gives 2^32, which is then refused, where 32 bits would wrap
  // to 0. The largest size that passes is 4095.
  const uint64_t size = uint64_t{size_mb} << 20;
  return size <= UINT32_MAX && memory->Allocate(size, memory::page_size()) != 0;
}

}  // namespace qor
