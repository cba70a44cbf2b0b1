// What every scene stands on: the D3D device, the front end's screens, and the game's own routines
// that the hooks attach to. It belongs to the title's main thread.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "qor/input/gamepad.h"
#include "standin/title/d3d/device.h"
#include "standin/title/guest_memory.h"
#include "standin/title/jobs.h"
#include "standin/title/screens.h"
#include "standin/title/scripts.h"

namespace sample {

// The guest function that runs once in each frame of a song. r3: a player to judge, or 0.
inline constexpr uint32_t kSongStep = 0x82137F18;

// The edges of a view on its near plane.
struct Frustum {
  float left, right, bottom, top;
  float near_z, far_z;
};

class Engine {
 public:
  Engine(PPCContext& context, uint8_t* base);

  PPCContext& context() const { return context_; }
  GuestView guest() const { return guest_; }
  d3d::Device& device() { return device_; }
  Screens& screens() { return screens_; }
  Scripts& scripts() { return scripts_; }
  Jobs& jobs() { return jobs_; }

  // For the main loop: the game's per-frame step. Gives the first user's controller.
  qor::input::X_INPUT_GAMEPAD BeginFrame();

  // For a scene that plays a song, once a frame.
  void StepSong();

  // A perspective matrix for a view along +z, whose rows a shader multiplies with a position.
  std::array<float, 16> Projection(const Frustum& frustum);

 private:
  PPCContext& context_;
  GuestView guest_;
  d3d::Device device_;
  Screens screens_;
  Scripts scripts_;
  Jobs jobs_;
  uint32_t controller_slot_;
};

// Guest functions, and their rows of the guest function table (image.cpp).
inline constexpr uint32_t kFrameStep = 0x822E4588;
inline constexpr uint32_t kUpdateControllerSlot = 0x8239DFB8;
inline constexpr uint32_t kBuildProjection = 0x82356538;
PPCFunc FrameStep, SongStep, UpdateControllerSlot, BuildProjection;
inline constexpr qor::GuestFunctionEntry kEngineRows[] = {
    {kFrameStep, FrameStep},
    {kSongStep, SongStep},
    {kUpdateControllerSlot, UpdateControllerSlot},
    {kBuildProjection, BuildProjection}};

}  // namespace sample
