/*
 * Holds guest functions of the title and the Engine that calls them. BeginFrame, StepSong and
 * Projection open a GuestFrame and call by guest address through the function table, and the
 * function reached runs its hook before its own work. Arguments travel in the registers of the
 * shared PPCContext, and the matrix comes back through guest memory.
 */
#include "standin/title/engine.h"

#include "qor/runtime.h"
#include "qor/system/kernel_state.h"
#include "standin/title/guest_memory.h"
#include "standin/title/hooks.h"
#include "standin/title/log.h"
#include "standin/title/rehearsal/rehearsal.h"

namespace sample {
namespace {

constexpr uint32_t kReturnToMainLoop = 0x820E0100;

// A controller's slot. Its user index stays 0.
constexpr uint32_t kSlotUserIndex = 12;
constexpr uint32_t kSlotKindState = 228;
constexpr uint32_t kSlotSize = 232;
constexpr uint32_t kKindKnown = 2;

using Matrix = std::array<float, 16>;

}  // namespace

void FrameStep(PPCContext& context, uint8_t* /*base*/) {
  HalvornQuitPromptHook();
  // No job outlives its frame.
  do {
    // The hook gets the register itself and may change it, so the loop ends on what r3 holds
    // afterwards, not on Busy()'s own answer.
    context.r3.u64 = Jobs::Busy();
    HalvornWaitSliceHook(context.r3);
  } while (context.r3.u32 != 0);
}

void SongStep(PPCContext& context, uint8_t* base) {
  HalvornTapGateStampHook();
  // StepSong passes player 0, so from there only the hook runs.
  if (context.r3.u32 != 0) rehearsal::JudgeFrets(context, GuestView(base));
}

// r3: the slot.
void UpdateControllerSlot(PPCContext& context, uint8_t* base) {
  HalvornControllerPortHook(context.r3);
  const GuestView guest(base);
  const uint32_t slot = context.r3.u32;
  if (guest.Read<uint32_t>(slot + kSlotKindState) == kKindKnown) return;
  Log(LogLevel::kDebug, "[sample] slot {} is asked for its kind",
      guest.Read<uint32_t>(slot + kSlotUserIndex));
  guest.Write<uint32_t>(slot + kSlotKindState, kKindKnown);
}

// r3: where the matrix goes. f1 to f6: the fields of a Frustum.
void BuildProjection(PPCContext& context, uint8_t* base) {
  // Runs before the Frustum is filled because it takes the four edges by reference, and a change
  // it makes must reach the matrix.
  HalvornFrustumHook(context.f1, context.f2, context.f3, context.f4);
  const auto single = [](PPCRegister cell) { return static_cast<float>(cell.f64); };
  const Frustum view = {single(context.f1), single(context.f2), single(context.f3),
                        single(context.f4), single(context.f5), single(context.f6)};
  const float width = view.right - view.left;
  const float height = view.top - view.bottom;
  // Maps near to 0 and far to 1 after the divide by w, which the last row sets to z. With near 1
  // and far 101 the scale is 1.01, so z = 101 gives 102.01 - 1.01 = 101, over w = 101. The two
  // planes must differ.
  const float depth_scale = view.far_z / (view.far_z - view.near_z);
  const float rows[4][4] = {
      {2 * view.near_z / width, 0, -(view.left + view.right) / width, 0},
      {0, 2 * view.near_z / height, -(view.bottom + view.top) / height, 0},
      {0, 0, depth_scale, -view.near_z * depth_scale},
      {0, 0, 1, 0},
  };
  CopyWords(GuestView(base).Host(context.r3.u32), rows, sizeof rows);
}

// The kernel state and its memory must exist already, since the initialisers dereference them.
Engine::Engine(PPCContext& context, uint8_t* base)
    : context_(context),
      guest_(base),
      device_(context, base),
      screens_(*qor::system::kernel_state()->memory()),
      scripts_(context, *qor::system::kernel_state()->memory()),
      jobs_(context),
      controller_slot_(qor::system::kernel_state()->memory()->Allocate(kSlotSize)) {}

qor::input::X_INPUT_GAMEPAD Engine::BeginFrame() {
  GuestFrame frame(context_, guest_.base());
  frame.Call(kFrameStep, kReturnToMainLoop);
  frame.Call(kUpdateControllerSlot, kReturnToMainLoop, controller_slot_);
  scripts_.Step();
  qor::input::X_INPUT_STATE state;
  if (auto* input = qor::system::kernel_state()->runtime()->input_system())
    input->GetState(0, &state);
  return state.gamepad;
}

void Engine::StepSong() {
  GuestFrame(context_, guest_.base()).Call(kSongStep, kReturnToMainLoop, /*player=*/0);
}

Matrix Engine::Projection(const Frustum& frustum) {
  GuestFrame frame(context_, guest_.base());
  const uint32_t matrix = frame.Push(Matrix());
  // Set by hand, as Call would put every floating-point argument in f1.
  context_.f1.f64 = frustum.left;
  context_.f2.f64 = frustum.right;
  context_.f3.f64 = frustum.bottom;
  context_.f4.f64 = frustum.top;
  context_.f5.f64 = frustum.near_z;
  context_.f6.f64 = frustum.far_z;
  frame.Call(kBuildProjection, kReturnToMainLoop, matrix);
  return d3d::ReadWords<Matrix>(guest_, matrix);
}

}  // namespace sample
