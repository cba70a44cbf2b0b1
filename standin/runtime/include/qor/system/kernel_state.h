// The console's kernel as the running title sees it, and the way from guest code to the rest of
// the runtime. Every function may be called from any thread once the title is loaded.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "qor/export.h"
#include "qor/memory/memory.h"
#include "qor/system/xobject.h"

namespace qor {
class Runtime;
}

namespace qor::system {

class AchievementManager;
class VblankTicker;
namespace xam {
class ContentManager;
}

// A system library. "xam.xex" records what the title asked to be launched after it.
struct KernelModule {
  std::string launch_path;
  uint32_t launch_flags = 0;
  std::vector<uint8_t> launch_data;
};

class QOR_API KernelState {
 public:
  explicit KernelState(Runtime& runtime);
  // Waits for the title's threads.
  ~KernelState();

  Runtime* runtime() const { return &runtime_; }
  memory::Memory* memory() const { return memory_; }
  util::ObjectTable* object_table() { return &object_table_; }
  AchievementManager& achievements() const { return *achievements_; }
  xam::ContentManager& content_manager() const { return *content_manager_; }
  VblankTicker& vblank() const { return *vblank_; }

  // 0 until an executable that names its title is loaded.
  uint32_t title_id() const { return title_id_; }
  void set_title_id(uint32_t title_id) { title_id_ = title_id; }

  // Only while the kernel is initialised.
  void AddKernelModule(std::string name, object_ref<KernelModule> module);
  // Empty when there is none of that name.
  object_ref<KernelModule> GetKernelModule(std::string_view name) const;

  // A suspended thread that will call the guest function with `argument` in r3; empty on failure.
  object_ref<XThread> CreateThread(std::string name, uint32_t guest_address, uint32_t argument = 0);

  // Asks the title to end, without waiting for it: its loops look at title_terminating(), and its
  // waits for the vertical blank return.
  void TerminateTitle();
  bool title_terminating() const { return terminating_; }

 private:
  Runtime& runtime_;
  memory::Memory* memory_;
  uint32_t title_id_ = 0;
  std::atomic<bool> terminating_ = false;
  util::ObjectTable object_table_;
  std::map<std::string, object_ref<KernelModule>, std::less<>> modules_;
  std::unique_ptr<AchievementManager> achievements_;
  std::unique_ptr<xam::ContentManager> content_manager_;
  std::unique_ptr<VblankTicker> vblank_;
  std::mutex threads_mutex_;
  std::vector<object_ref<XThread>> threads_;
};

// Null unless a runtime is set up.
QOR_API KernelState* kernel_state();

}  // namespace qor::system
