// The renderer thread's processor time for a frame of 2,000 draws that each change a texture and 16
// constants: applying their register writes, translating and recording them. The baseline records
// the same draws with Vulkan calls alone, from descriptor sets that are ready.
//
// draw_cpu_motion: a frame of the main 3D view with an upscaler's motion vectors, against the same
// frame without them. Its 2,000 draws each carry a perspective matrix; 250 of them are objects
// that move from frame to frame, so each is matched with the last frame's by distance, voted
// against the still camera and kept for a motion draw.

#include <fmt/core.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <span>

#include "benchmarks/allocations.h"
#include "benchmarks/harness.h"
#include "kestrane/src/gpu/vulkan/pipeline.h"
#include "kestrane/src/spirv/glsl.h"
#include "platform/process.h"
#include "platform/threads.h"
#include "tests/support/draw/draw_rig.h"

namespace {

namespace d3d = sample::d3d;
namespace gpu = kestrane::gpu;
namespace vulkan = kestrane::gpu::vulkan;
using benchmarks::Require;
using kestrane::renderer::Command;

constexpr size_t kDraws = 2000;
constexpr size_t kTextures = 8;
constexpr size_t kConstants = 16;
constexpr int kFrames = 12;
constexpr int kWarmUpFrames = 3;
// The moving objects, one for each mesh of the main view.
constexpr size_t kObjects = 250;
constexpr size_t kCopies = kDraws / kObjects;
// As many as a measurement replays at the least, so that no moving object's matrix comes back soon.
constexpr int kViewFrames = kWarmUpFrames + kFrames;

using Constants = std::array<float, kConstants * 4>;

double CpuSeconds(const auto& work) {
  const auto start = platform::ThreadCpuTime();
  work();
  return std::chrono::duration<double>(platform::ThreadCpuTime() - start).count();
}

// The draws of one frame. Their triangles have no area, so that the GPU is soon done.
std::vector<Command> RecordGameFrame(test::DrawRig& rig) {
  d3d::Device& game = rig.d3d();
  std::string vertex_source = "vfetch_full r1, r0.x, vf0, DataFormat=FMT_32_FLOAT, Stride=1;";
  for (size_t i = 0; i < kConstants; ++i) vertex_source += fmt::format("add r1, r1, c{};", i);
  game.SetShaders(game.CreateVertexShader(vertex_source + "mov oPos, r1; mov o0, r1"),
                  game.CreatePixelShader("tfetch2D r0, r0.xy, tf0; mov oC0, r0"));
  game.SetVertices(game.CreateVertexBuffer(std::array<float, 3>{}));
  std::vector<d3d::Texture> textures;
  for (size_t i = 0; i < kTextures; ++i) textures.push_back(game.CreateTexture({4, 4}));

  std::vector<Command> commands;
  rig.on_draw = [&](Command& command) { commands.push_back(command); };
  Constants constants;
  for (size_t draw = 0; draw < kDraws; ++draw) {
    constants.fill(static_cast<float>(draw));
    game.SetTexture(0, textures[draw % kTextures]);
    game.SetVertexConstants(0, constants);
    game.Draw(d3d::Primitive::kTriangleList, 3);
  }
  rig.on_draw = nullptr;
  return commands;
}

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

// The best of some frames that each repeat the commands of one of `frames`, in turn. The camera
// vote starts again with each frame, as at the end of a view. Warming up goes on until no frame has
// allocated for a while: the shader cache's threads may finish the motion shader late, and the
// first frame that keeps motion draws makes room for them.
double RendererSeconds(kestrane::Device& device, test::DrawRig& rig,
                       std::span<const std::vector<Command>> frames, size_t repeats) {
  constexpr std::chrono::milliseconds kSettled{500};
  constexpr int kMostWarmUpFrames = 400;
  double best = 1e9;
  size_t replayed = 0;
  int warm_up_frames = 0;
  auto last_allocation = std::chrono::steady_clock::now();
  for (int measured = 0; measured < kFrames;) {
    const std::vector<Command>& commands = frames[replayed++ % frames.size()];
    const size_t allocations = benchmarks::Allocations();
    const double seconds = CpuSeconds([&] {
      for (size_t i = 0; i < repeats; ++i) rig.Execute(commands);
    });
    const bool allocated = benchmarks::Allocations() != allocations;
    Require(rig.path().TakeStatistics().drawn == repeats * commands.size(), "every draw is made");
    rig.EndFrame();
    rig.path().camera_vote().Reset();
    device.context().WaitIdle();
    device.render_device().WaitForCompilation();
    const auto now = std::chrono::steady_clock::now();
    if (allocated) last_allocation = now;
    if (warm_up_frames < kWarmUpFrames ||
        (now - last_allocation < kSettled && warm_up_frames < kMostWarmUpFrames)) {
      ++warm_up_frames;
      continue;
    }
    Require(!allocated, "drawing allocates nothing once it is warm");
    best = std::min(best, seconds);
    ++measured;
  }
  return best;
}

// The GPU layer makes the objects; only the recording is measured, and does without it.
class RawFrame {
 public:
  RawFrame(gpu::Device& device, gpu::TextureView& target)
      : context_(device.context()),
        target_(target),
        constants_(device.CreateConstantBuffer("constants", sizeof(Constants))) {
    volkLoadDevice(static_cast<VkDevice>(device.native_handles().device));
    const auto shader = [&](gpu::ShaderStage stage, std::string source) {
      return kestrane::CreateGlslShader(device, stage, "#version 450\n" + source, "baseline");
    };
    pipeline_ = device.CreateGraphicsPipeline(
        {.vertex_shader = shader(gpu::ShaderStage::kVertex,
                                 "layout(binding = 0) uniform Constants { vec4 c[16]; };"
                                 "void main() { gl_Position = c[0] + c[15]; }"),
         .pixel_shader = shader(gpu::ShaderStage::kPixel,
                                "layout(binding = 1) uniform sampler2D picture;"
                                "layout(location = 0) out vec4 color;"
                                "void main() { color = texture(picture, vec2(0)); }"),
         .targets = {.colors = {target.format()}}});
    Require(static_cast<bool>(pipeline_), "the baseline's pipeline");
    for (gpu::Ref<gpu::BindingSet>& set : sets_) {
      const auto texture = device.CreateTexture({.format = gpu::Format::kRgba8Unorm});
      context_.Transition(*texture, gpu::ResourceState::kRead);
      set = pipeline_->layout().CreateSet();
      set->Set("Constants", constants_.get());
      set->Set("picture", texture->SampledView());
    }
  }

  double Seconds() {
    PrepareDraws();
    context_.Transition(target_.texture(), gpu::ResourceState::kColorTarget);
    const auto commands = static_cast<VkCommandBuffer>(context_.NativeCommandBuffer());
    const double seconds = CpuSeconds([&] { Record(commands); });
    context_.FinishFrame();
    context_.WaitIdle();
    return seconds;
  }

 private:
  struct Draw {
    void* constants;
    uint32_t constants_offset;
    VkDescriptorSet descriptors;
  };

  void PrepareDraws() {
    for (size_t i = 0; i < kDraws; ++i) {
      void* const constants = context_.Map(*constants_);
      auto& set = static_cast<vulkan::VulkanSet&>(*sets_[i % kTextures]);
      const VkDescriptorSet descriptors = set.Descriptors();
      draws_[i] = {constants, set.dynamic_offsets().offsets[0], descriptors};
    }
  }

  void BeginPass(VkCommandBuffer commands) const {
    const VkRect2D area = {{}, {target_.width(), target_.height()}};
    const VkRenderingAttachmentInfo color = {
        .sType = VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO,
        .imageView = vulkan::Own(target_).handle,
        .imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    const VkRenderingInfo rendering = {.sType = VK_STRUCTURE_TYPE_RENDERING_INFO,
                                       .renderArea = area,
                                       .layerCount = 1,
                                       .colorAttachmentCount = 1,
                                       .pColorAttachments = &color};
    const VkViewport viewport = {.width = 1, .height = 1, .maxDepth = 1};
    vkCmdBeginRenderingKHR(commands, &rendering);
    vkCmdSetViewport(commands, 0, 1, &viewport);
    vkCmdSetScissor(commands, 0, 1, &area);
  }

  // Out of line, so that a profiler can count it apart from the rest of the program.
  [[gnu::noinline]] void Record(VkCommandBuffer commands) const {
    const auto& pipeline = static_cast<const vulkan::VulkanPipeline&>(*pipeline_);
    const VkPipelineLayout layout = pipeline.layout().pipeline_layout();
    BeginPass(commands);
    vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline.handle());
    for (size_t i = 0; i < kDraws; ++i) {
      const Draw& draw = draws_[i];
      std::memcpy(draw.constants, &values_[i], sizeof(Constants));
      vkCmdBindDescriptorSets(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, 0, 1,
                              &draw.descriptors, 1, &draw.constants_offset);
      vkCmdDraw(commands, 3, 1, 0, 0);
    }
    vkCmdEndRenderingKHR(commands);
  }

  gpu::Context& context_;
  gpu::TextureView& target_;
  gpu::Ref<gpu::Buffer> constants_;
  gpu::Ref<gpu::Pipeline> pipeline_;
  std::array<gpu::Ref<gpu::BindingSet>, kTextures> sets_;
  std::vector<Draw> draws_{kDraws};
  // Each draw's own, as the game's frame has them.
  std::vector<Constants> values_ = [] {
    std::vector<Constants> constants(kDraws);
    for (size_t draw = 0; draw < kDraws; ++draw) constants[draw].fill(static_cast<float>(draw));
    return constants;
  }();
};

}  // namespace

int main() {
  // With threads, Mesa's software driver takes minutes to run these draws: it wakes them all for
  // each change of texture. Recording, which is what is measured, is the same either way.
  platform::SetEnvironment("LP_NUM_THREADS", "0");
  kestrane::Device device;
  Require(device.Create(nullptr, /*fsr=*/false, /*threads=*/0) && device.dynamic_rendering(),
          "a device with dynamic rendering");
  test::DrawRig rig(device, {});
  const std::vector<Command> commands = RecordGameFrame(rig);
  const double ours = RendererSeconds(device, rig, {&commands, 1}, 1);

  RawFrame raw(device.render_device(), *rig.targets[0]->target_view);
  double baseline = 1e9;
  for (int frame = 0; frame < kFrames; ++frame) baseline = std::min(baseline, raw.Seconds());

  benchmarks::Report("draw_cpu", ours, baseline, 4.0);
  benchmarks::Report("draw_cpu_20000", RendererSeconds(device, rig, {&commands, 1}, 10), ours,
                     11.0);

  const std::vector<std::vector<Command>> view = RecordViewFrames(rig);
  const double without_motion = RendererSeconds(device, rig, view, 1);
  SetMotion(rig, true);
  const double with_motion = RendererSeconds(device, rig, view, 1);
  SetMotion(rig, false);
  benchmarks::Report("draw_cpu_motion", with_motion, without_motion, 2.0);
}
