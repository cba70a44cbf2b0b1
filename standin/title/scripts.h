// The title's scripts. They are native code, but they keep their data where the game's do, and
// refer to globals, wait and play movies through the routines that the hooks attach to.
#pragma once

#include <chrono>
#include <span>

#include "qor/memory/memory.h"
#include "qor/ppc/image_info.h"
#include "standin/title/guest_memory.h"
#include "standin/title/script_heap.h"

namespace sample {

class Scripts {
 public:
  // Runs the boot script. It has no videos to show, so it only logs what it would do.
  Scripts(PPCContext& context, qor::memory::Memory& memory);

  ScriptHeap& heap() { return heap_; }
  GuestView guest() const { return guest_; }

  // Once a frame: counts down the boot script's last wait, which is one of frames.
  void Step();

  // A script refers to a global by name. Gives the word of its value.
  uint32_t Refer(ScriptName script, ScriptName global);

  // A script waits. Gives the milliseconds that it would really take.
  uint32_t Wait(ScriptName script, uint32_t ms);

  // Lays out the one-player HUD.
  void BuildHud();

 private:
  template <typename... Args>
  uint32_t Call(uint32_t function, Args... arguments);

  PPCContext& context_;
  GuestView guest_;
  ScriptHeap heap_;
  uint32_t boot_script_;
  std::chrono::steady_clock::time_point wait_start_;
  int64_t frames_waited_ = 0;
};

// Guest functions, and their rows of the guest function table (image.cpp).
inline constexpr uint32_t kRunScript = 0x822CF7C8;
inline constexpr uint32_t kResolveName = 0x822BD1E8;
inline constexpr uint32_t kWaitSeconds = 0x82392F58;
inline constexpr uint32_t kBeginFrameWait = 0x8242A018;
inline constexpr uint32_t kCountFrameWait = 0x8242A318;
inline constexpr uint32_t kStartMovie = 0x823CD8A0;
inline constexpr uint32_t kBuildElement = 0x823F54E8;
PPCFunc RunScript, ResolveName, WaitSeconds, BeginFrameWait, CountFrameWait, StartMovie,
    BuildElement;
inline constexpr qor::GuestFunctionEntry kScriptRows[] = {
    {kRunScript, RunScript},           {kResolveName, ResolveName},
    {kWaitSeconds, WaitSeconds},       {kBeginFrameWait, BeginFrameWait},
    {kCountFrameWait, CountFrameWait}, {kStartMovie, StartMovie},
    {kBuildElement, BuildElement}};

}  // namespace sample
