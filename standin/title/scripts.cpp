/*
 * Drives the boot, wait, global and HUD steps by calling guest functions at fixed addresses.
 * Arguments and results travel in PPC registers, and the routines hand those registers to hooks
 * before they act on them or return. Scripts prepares the objects on its heap first, as the
 * routines expect guest addresses of data already laid out.
 */
#include "standin/title/scripts.h"

#include "qor/memory/memory.h"
#include "standin/title/guest_frame.h"
#include "standin/title/guest_memory.h"
#include "standin/title/hooks.h"
#include "standin/title/log.h"
#include "standin/title/script_globals.h"

namespace sample {
namespace {

using namespace script;

constexpr uint32_t kReturnToScript = 0x823AEE00;

// Already checksums, so ScriptName takes them as they are, without hashing.
constexpr uint32_t kLegalNoticeScript = 0x87F1EF1B;
constexpr uint32_t kMainMenuScript = 0x3562432C;
constexpr uint32_t kLegalNoticeMs = 5000;
constexpr uint32_t kBootWaitFrames = 30;

constexpr uint32_t kScriptFramesLeft = 4;
constexpr uint32_t kFrameMovieName = 84;

}  // namespace

// r3: a script. r4: the component that it resolves.
void RunScript(PPCContext& context, uint8_t* base) {
  // The script must stay in r31 across the nested call, since the debug hook takes it from there.
  // Push and pop bracket that call.
  context.r31 = context.r3;
  HalvornDebugScriptPushHook(context.r31);
  GuestFrame(context, base).Call(kResolveName, kReturnToScript, context.r4.u32);
  HalvornDebugScriptPopHook();
}

// r3: a component that names a global. It takes the global's value.
void ResolveName(PPCContext& context, uint8_t* base) {
  // When the hook returns true, the lookup is skipped and the component stays as the hook leaves
  // it.
  if (HalvornButtonCheatsHook(context.r3)) return;
  const GuestView guest(base);
  const uint32_t component = context.r3.u32;
  const auto global = FindGlobal(guest, guest.Read<uint32_t>(component + kComponentSlot));
  // An unknown global leaves the component with its checksum, which Refer then returns as the
  // word.
  if (!global) return;
  // Type and slot change together: for enable_button_cheats the checksum of type kName becomes the
  // integer 0.
  guest.Write<uint8_t>(component + kTypeOffset, static_cast<uint8_t>(global->type));
  guest.Write<uint32_t>(component + kComponentSlot, guest.Read<uint32_t>(global->slot));
}

// r3: a script. r4: milliseconds. Returns how long it is to wait.
void WaitSeconds(PPCContext& context, uint8_t* /*base*/) {
  context.r31 = context.r3;
  HalvornScriptWaitSecondsHook(context.r4, context.r31);
  // Read after the hook, so the wait returned is whatever r4 holds by then.
  context.r3 = context.r4;
}

// r3: a script. r4: frames.
void BeginFrameWait(PPCContext& context, uint8_t* base) {
  HalvornFrameWaitBeginHook(context.r3, context.r4);
  GuestView(base).Write<uint32_t>(context.r3.u32 + kScriptFramesLeft, context.r4.u32);
}

// r3: a script. Returns whether its wait has just ended.
void CountFrameWait(PPCContext& context, uint8_t* base) {
  const GuestView guest(base);
  const uint32_t frames_left = context.r3.u32 + kScriptFramesLeft;
  context.r11.u64 = guest.Read<uint32_t>(frames_left);
  // At zero the count neither wraps round nor reaches the hook.
  if (context.r11.u32 != 0) {
    HalvornFrameWaitCountHook(context.r3, context.r11);
    guest.Write<uint32_t>(frames_left, context.r11.u32 - 1);
  }
  // r11 still holds the count from before the decrement, so only the step from 1 to 0 returns 1.
  // Of 30 frames, the thirtieth call does; later calls find 0.
  context.r3.u64 = context.r11.u32 == 1;
}

// r3: the movie's name. Returns whether it is played.
void StartMovie(PPCContext& context, uint8_t* base) {
  const GuestFrame frame(context, base);
  frame.guest().Write<uint32_t>(context.r1.u32 + kFrameMovieName, context.r3.u32);
  // r3 may be overwritten now that the name is stored in the frame. The hook runs last, and r3 as
  // it stands afterwards is the result.
  context.r3.u64 = 1;
  HalvornPlayMovieHook(context.r1, context.r3);
}

// r3: the element's properties.
void BuildElement(PPCContext& context, uint8_t* /*base*/) {
  HalvornHudLayoutHook(context.r3);
}

template <typename... Args>
uint32_t Scripts::Call(uint32_t function, Args... arguments) {
  return GuestFrame(context_, guest_.base()).Call(function, kReturnToScript, arguments...);
}

Scripts::Scripts(PPCContext& context, qor::memory::Memory& memory)
    : context_(context),
      guest_(memory.virtual_membase()),
      heap_(memory),
      boot_script_(heap_.Script("boot")) {
  // The globals must exist before Refer looks one up below.
  DefineGlobals(heap_);
  int videos = 0;
  for (const char* name : {"brnk", "vm_logo", "dk_logo", "hvo_movie_intro"}) {
    videos += Call(kStartMovie, heap_.Text(name).word);
  }
  const uint32_t notice_ms = Wait(kLegalNoticeScript, kLegalNoticeMs);
  const bool debug_menu = Refer(kMainMenuScript, "enable_button_cheats") != 0;
  Log(LogLevel::kDebug, "[sample] boot: {} videos, a notice of {} ms, debug menu {}", videos,
      notice_ms, debug_menu);
}

void Scripts::Step() {
  const auto now = std::chrono::steady_clock::now();
  // The first call only begins the wait. With a count of 30, calls 2 to 31 count it down, and the
  // last logs 31 - 1 = 30 frames.
  if (frames_waited_++ == 0) {
    wait_start_ = now;
    Call(kBeginFrameWait, boot_script_, kBootWaitFrames);
  } else if (Call(kCountFrameWait, boot_script_)) {
    Log(LogLevel::kDebug, "[sample] a wait of {} frames took {} frames and {} ms", kBootWaitFrames,
        frames_waited_ - 1, (now - wait_start_) / std::chrono::milliseconds(1));
  }
}

uint32_t Scripts::Refer(ScriptName script, ScriptName global) {
  // The component starts with the global's checksum in its slot; kRunScript has it resolved in
  // place, so the same slot is read back as the value.
  const uint32_t component = heap_.Component(global, Name(global));
  Call(kRunScript, heap_.Script(script), component);
  return guest_.Read<uint32_t>(component + kComponentSlot);
}

uint32_t Scripts::Wait(ScriptName script, uint32_t ms) {
  return Call(kWaitSeconds, heap_.Script(script), ms);
}

void Scripts::BuildHud() {
  Call(kBuildElement,
       heap_.Structure({{"id", Name("hud_root")}, {"desc", heap_.Text("hud_1g")}}).word);
}

}  // namespace sample
