// The renderer thread's processor time for a frame of 2,000 draws that each change a texture and 16
// constants: applying their register writes, translating and recording them. The baseline records
// the same draws with Vulkan calls alone, from descriptor sets that are ready. draw_cpu_20000 is
// a frame of ten times those draws, against one of them. draw_cpu_instructions counts the same
// frames' instructions.
//
// draw_cpu_motion: a frame of the main 3D view with an upscaler's motion vectors, against the same
// frame without them. Its 2,000 draws each carry a perspective matrix; 250 of them are objects
// that move from frame to frame, so each is matched with the last frame's by distance, voted
// against the still camera and kept for a motion draw.

#include <algorithm>
#include <cmath>
#include <span>

#include "benchmarks/draw_frames.h"
#include "benchmarks/harness.h"

namespace {

namespace d3d = sample::d3d;
namespace draw = benchmarks::draw;
using draw::Constants;
using draw::kDraws;
using kestrane::renderer::Command;

// The moving objects, one for each mesh of the main view.
constexpr size_t kObjects = 250;
constexpr size_t kCopies = kDraws / kObjects;
// As many as a measurement replays at the least, so that no moving object's matrix comes back soon.
constexpr int kViewFrames = draw::kWarmUpFrames + draw::kFrames;

// Where the main view's frame puts a draw: a still camera looks along +z, with a perspective for a
// square view. Each object's mesh stands in kCopies places, one behind the other; one of them moves
// on a circle of its own phase, a turn in kViewFrames frames, and the rest stand still.
struct Placement {
  size_t mesh = 0;
  size_t copy = 0;
};

bool Moves(const Placement& placement) {
  return placement.copy == placement.mesh % kCopies;
}

// Rows of the world-view-projection matrix in c0 to c3, then constants of the draw's own.
Constants ViewConstants(const Placement& placement, size_t draw, int frame) {
  constexpr float kFocal = 1.7320508f;  // 60 degrees across.
  constexpr float kNear = 1, kFar = 100;
  constexpr float kDepthScale = kFar / (kFar - kNear);
  constexpr size_t kColumns = 25, kRows = kObjects / kColumns;
  constexpr float kSpacing = 2, kFirstDepth = 20, kCopyDepth = 10;
  constexpr float kRadius = 0.5f;
  constexpr float kTurn = 6.2831853f;
  const auto centred = [](size_t i, size_t count) {
    return (static_cast<float>(i) - static_cast<float>(count - 1) / 2) * kSpacing;
  };
  float x = centred(placement.mesh % kColumns, kColumns);
  float y = centred(placement.mesh / kColumns, kRows);
  const float z = kFirstDepth + kCopyDepth * static_cast<float>(placement.copy);
  if (Moves(placement)) {
    const float angle =
        kTurn * static_cast<float>(frame) / kViewFrames + static_cast<float>(placement.mesh);
    x += kRadius * std::cos(angle);
    y += kRadius * std::sin(angle);
  }
  // The perspective times a translation to (x, y, z).
  const std::array<float, 16> matrix = {kFocal, 0,      0,           kFocal * x,                 //
                                        0,      kFocal, 0,           kFocal * y,                 //
                                        0,      0,      kDepthScale, kDepthScale * (z - kNear),  //
                                        0,      0,      1,           z};
  Constants constants;
  constants.fill(static_cast<float>(draw));
  std::ranges::copy(matrix, constants.begin());
  return constants;
}

// The main view's draws: depth-tested, jittered, each mesh's vertices of its own, so that its key
// tells it apart; its copies are told apart by their constants.
std::vector<Command> RecordViewFrame(test::DrawRig& rig, std::span<const d3d::VertexBuffer> meshes,
                                     int frame) {
  d3d::Device& game = rig.d3d();
  game.Set(d3d::kDepthTest);
  std::vector<Command> commands;
  rig.on_draw = [&](Command& command) { commands.push_back(command); };
  for (size_t draw = 0; draw < kDraws; ++draw) {
    const Placement placement = {.mesh = draw % kObjects, .copy = draw / kObjects};
    game.SetVertices(meshes[placement.mesh]);
    game.SetVertexConstants(0, ViewConstants(placement, draw, frame));
    game.Draw(d3d::Primitive::kTriangleList, 3);
  }
  rig.on_draw = nullptr;
  game.Set(d3d::kNoDepthTest);
  return commands;
}

std::vector<std::vector<Command>> RecordViewFrames(test::DrawRig& rig) {
  std::vector<d3d::VertexBuffer> meshes;
  for (size_t i = 0; i < kObjects; ++i) {
    meshes.push_back(rig.d3d().CreateVertexBuffer(std::array<float, 3>{}));
  }
  std::vector<std::vector<Command>> frames;
  for (int frame = 0; frame < kViewFrames; ++frame) {
    frames.push_back(RecordViewFrame(rig, meshes, frame));
  }
  return frames;
}

void SetMotion(test::DrawRig& rig, bool on) {
  kestrane::DrawInputs& inputs = rig.inputs;
  inputs.jitter = inputs.object_motion_on = inputs.motion_capture = inputs.keep_vertex_constants =
      on;
  inputs.jitter_offset = {0.25f, -0.125f};
}

double FastestSeconds(kestrane::Device& device, test::DrawRig& rig,
                      std::span<const std::vector<Command>> frames, size_t repeats) {
  draw::FastestFrame fastest;
  draw::Replay(device, rig, frames, repeats, fastest);
  return fastest.seconds();
}

}  // namespace

int main() {
  kestrane::Device device;
  draw::CreateDevice(device);
  test::DrawRig rig(device, {});
  const std::vector<Command> commands = draw::RecordGameFrame(rig);
  const double ours = FastestSeconds(device, rig, {&commands, 1}, 1);
  draw::FastestFrame baseline;
  draw::ReplayBaseline(device, rig, baseline);

  benchmarks::Report("draw_cpu", ours, baseline.seconds(), 4.0);
  benchmarks::Report("draw_cpu_20000", FastestSeconds(device, rig, {&commands, 1}, 10), ours, 11.0);

  const std::vector<std::vector<Command>> view = RecordViewFrames(rig);
  const double without_motion = FastestSeconds(device, rig, view, 1);
  SetMotion(rig, true);
  const double with_motion = FastestSeconds(device, rig, view, 1);
  SetMotion(rig, false);
  benchmarks::Report("draw_cpu_motion", with_motion, without_motion, 2.0);
}
