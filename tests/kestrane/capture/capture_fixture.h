/*
 * Runs the sample D3D library under a capture and records what a renderer would be given.
 * CapturedGame sets the flags, starts the capture and then creates the device; its draws and state
 * changes reach ReplayingRecorder as events and register writes. The recorder adds up those writes
 * and keeps a copy of the registers for each draw, so tests can compare runs draw by draw.
 */
#pragma once

#include <gtest/gtest.h>

#include <list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kestrane/src/capture/call_capture.h"
#include "src/rendering/game_profile.h"
#include "tests/support/d3d/d3d_machine.h"
#include "tests/support/d3d/null_recorder.h"
#include "tests/support/runtime/captured_log.h"
#include "tests/support/runtime/scoped_flag.h"

namespace kestrane {

namespace d3d = sample::d3d;
using d3d::Primitive;

using Flags = std::vector<std::pair<std::string, std::string>>;

// Keeps what a renderer would get: the calls, and the registers that the write lists add up to.
class ReplayingRecorder : public test::NullRecorder {
 public:
  void RecordCall(CallId id, PPCContext&, uint8_t*, bool nested) override {
    events.push_back((nested ? " " : "") + std::string(CallName(id)));
  }
  void RecordTrackedCall(const StateTracker::Call& call, StateTracker& tracker, PPCContext& context,
                         uint8_t*) override {
    events.push_back("=" + std::string(CallName(call.call_id)));
    last_r3 = context.r3.u32;
    // Other calls leave the write list alone, so that what they changed is taken with the next
    // draw.
    if (!call.draw) return;
    tracker.TakeWriteList(last_writes);
    ApplyRegisterWrites(last_writes, registers);
    // Stores a copy of the whole register file, since the next draw goes on writing to the same
    // one.
    draws.push_back(registers);
    programs = tracker.current_programs();
  }
  void RecordReadBack(PPCContext&, uint8_t*) override { events.push_back("read back"); }
  void RecordFrameEnd(uint32_t frame) override {
    events.push_back("frame " + std::to_string(frame));
  }

  // Returns the events so far and leaves the list empty, so each check sees just what happened
  // since the one before.
  std::vector<std::string> TakeEvents() { return std::exchange(events, {}); }

  std::vector<std::string> events;
  std::vector<uint32_t> last_writes;
  std::vector<uint32_t> registers = std::vector<uint32_t>(reg::kCount);
  std::vector<std::vector<uint32_t>> draws;
  std::array<const Program*, 2> programs{};
  uint32_t last_r3 = 0;
};

// The sample D3D library under a capture, with two shaders and a triangle bound.
class CapturedGame {
 public:
  enum Renderer { kNoRenderer, kRenderer };

  CapturedGame(const Flags& flags, Renderer renderer, const d3d::DeviceOptions& options = {},
               const Profile& game_profile = GameProfile())
      : profile(game_profile), device(Start(flags, renderer, options)) {
    device.SetShaders(vertex_shader, pixel_shader);
    device.SetVertices(device.CreateVertexBuffer(kTriangle));
    device.SetIndices(device.CreateIndexBuffer(kIndices));
  }

  void Draw() { device.Draw(Primitive::kTriangleList, 3); }

  // Every way of drawing, with state that changes from draw to draw and from frame to frame.
  void BusyFrame(int number) {
    const float n = static_cast<float>(number);
    device.Clear({0, 0, n, 1});
    // Eight floats fill two constants. The start stays below 250, so the last one written is at
    // most c250: frame 40 starts at 280 % 250 = 30.
    device.SetVertexConstants(number * 7 % 250, {n, 1, 2, 3, 4, 5, 6, n});
    device.SetTexture(number % 4, texture);
    Draw();
    device.SetScissor({number, 0, 640, 360});
    device.DrawUP(Primitive::kTriangleList, kTriangle);
    device.Set(number % 2 ? d3d::kAlphaBlend : d3d::kOpaque);
    device.SetBoolConstant(number % 3, number % 2);
    device.DrawIndexed(Primitive::kTriangleList, 3, 0, number);
    device.SetShaders(vertex_shader, literal_shader);
    device.DrawInline(Primitive::kTriangleList, kTriangle, kIndices);
    device.BeginTiling({{0, 0, 1280, 384}, {0, 384, 1280, 720}}, d3d::Color{});
    device.SetPixelConstants(254, {n, n, n, n});
    Draw();
    // Puts back the shaders that the constructor bound, so the next frame starts with the same
    // pair.
    device.SetShaders(vertex_shader, pixel_shader);
    // Limits the next draw to one of the two tiles, while the draw before it runs in both. The
    // observer test counts on this difference.
    device.SetPredication(0b10);
    Draw();
    device.EndTiling(device.front_buffer());
    device.EndFrame();
  }

  static constexpr std::array<float, 2> kTriangle[] = {{0, 0}, {1, 0}, {0, 1}};
  static constexpr uint16_t kIndices[] = {2, 1, 0};

  test::CapturedLog log;
  // A list builds each flag in place and does not move it when more are added.
  std::list<test::ScopedFlag> scoped_flags;
  ReplayingRecorder recorder;
  const Profile profile;  // The capture keeps a reference.
  test::D3dMachine machine;
  // The order of these members matters. Start, which makes the device, uses the flags, recorder,
  // profile and machine, so they must come before it, and they also outlive it. The texture and
  // shaders below are made from the device and must follow it.
  d3d::Device device;
  const d3d::Texture texture = device.CreateTexture({.width = 32, .height = 32});
  const d3d::VertexShader vertex_shader = device.CreateVertexShader("mov oPos, c0");
  const d3d::PixelShader pixel_shader = device.CreatePixelShader("mov oC0, c0");
  const d3d::PixelShader literal_shader = device.CreatePixelShader(
      "mov oC0, c255", {.first_literal = 255, .literals = {1, 2, 3, 4}, .immediate = true});

 private:
  d3d::Device Start(const Flags& flags, Renderer renderer, const d3d::DeviceOptions& options) {
    // The flags must be set before the capture starts, and the capture before the device is
    // created, so that both happen under the options a test asked for.
    for (const auto& [name, value] : flags) scoped_flags.emplace_back(name, value);
    StartCapture(profile, &machine.graphics(),
                 [&] { return renderer == kRenderer ? &recorder : nullptr; });
    return machine.CreateDevice(options);
  }
};

// Prints the whole log on failure, since a missing text alone does not show what was logged
// instead.
#define EXPECT_LOGGED(game, text) EXPECT_TRUE((game).log.Contains(text)) << (game).log.Text()

}  // namespace kestrane
