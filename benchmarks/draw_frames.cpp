/*
 * Records a frame of draw commands once and plays it back many times on the calling thread,
 * handing each playback to a FrameMeter. Replay sends the commands through the rig's draw path and
 * decides which frames count; ReplayBaseline has RawFrame record as many draws with direct Vulkan
 * calls. Both finish the frame and wait for the GPU outside the metered work. CreateDevice has to
 * come first, as it sets the driver's environment and requires the dynamic rendering that RawFrame
 * uses.
 */
#include "benchmarks/draw_frames.h"

#include <fmt/core.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "benchmarks/allocations.h"
#include "benchmarks/harness.h"
#include "kestrane/src/gpu/vulkan/pipeline.h"
#include "kestrane/src/spirv/glsl.h"
#include "platform/process.h"
#include "platform/threads.h"

namespace benchmarks::draw {
namespace {

namespace d3d = sample::d3d;
namespace gpu = kestrane::gpu;
namespace vulkan = kestrane::gpu::vulkan;
using kestrane::renderer::Command;

// The GPU layer makes the objects; only the recording is measured, and does without it.
class RawFrame {
 public:
  RawFrame(gpu::Device& device, gpu::TextureView& target)
      : context_(device.context()),
        target_(target),
        constants_(device.CreateConstantBuffer("constants", sizeof(Constants))) {
    // Points volk's global functions at this device's own entry points, so that the baseline's
    // calls skip the loader's dispatch.
    volkLoadDevice(static_cast<VkDevice>(device.native_handles().device));
    const auto shader = [&](gpu::ShaderStage stage, std::string source) {
      return kestrane::CreateGlslShader(device, stage, "#version 450\n" + source, "baseline");
    };
    // The position is the same for all three vertices, so the triangles cover nothing. The block's
    // 16 vec4 take 256 bytes, the size of Constants.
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

  // Mapping, descriptor lookup and the target's transition come before the metered part, which
  // leaves Record with nothing but Vulkan calls and copies. The transition also has to precede the
  // pass, which names the colour attachment layout.
  void Frame(FrameMeter& meter) {
    PrepareDraws();
    context_.Transition(target_.texture(), gpu::ResourceState::kColorTarget);
    const auto commands = static_cast<VkCommandBuffer>(context_.NativeCommandBuffer());
    meter.Frame([&] { Record(commands); });
    context_.FinishFrame();
    context_.WaitIdle();
  }

 private:
  struct Draw {
    void* constants;
    uint32_t constants_offset;
    VkDescriptorSet descriptors;
  };

  void PrepareDraws() {
    for (size_t i = 0; i < kDraws; ++i) {
      // Pointer and offset are kept for each draw: Record writes the constants through the one and
      // binds them with the other. Draw 10 takes set 10 % 8 = 2.
      void* const constants = context_.Map(*constants_);
      auto& set = static_cast<vulkan::VulkanSet&>(*sets_[i % kTextures]);
      const VkDescriptorSet descriptors = set.Descriptors();
      draws_[i] = {constants, set.dynamic_offsets().offsets[0], descriptors};
    }
  }

  void BeginPass(VkCommandBuffer commands) const {
    const VkRect2D area = {{}, {target_.width(), target_.height()}};
    // The load and store operations stay zero, which means load and store, so nothing is cleared.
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
      // Part of the measured work, as the constants change with each draw; the pipeline does not,
      // so it is bound once, before the loop.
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
  // Sized once, so PrepareDraws only overwrites entries and does not allocate in any frame.
  std::vector<Draw> draws_{kDraws};
  // Each draw's own, as the game's frame has them.
  std::vector<Constants> values_ = [] {
    std::vector<Constants> constants(kDraws);
    for (size_t draw = 0; draw < kDraws; ++draw) constants[draw].fill(static_cast<float>(draw));
    return constants;
  }();
};

}  // namespace

// Takes the thread's processor time, which leaves out time spent blocked. The figure only waits in
// last_ until Keep accepts it; a dropped frame never reaches best_.
void FastestFrame::Frame(const std::function<void()>& work) {
  const auto start = platform::ThreadCpuTime();
  work();
  last_ = std::chrono::duration<double>(platform::ThreadCpuTime() - start).count();
}

void FastestFrame::Keep() {
  best_ = std::min(best_, last_);
}

void CreateDevice(kestrane::Device& device) {
  // Set before the device is created, because the driver reads it when it starts up.
  platform::SetEnvironment("LP_NUM_THREADS", "0");
  Require(device.Create(nullptr, /*fsr=*/false, /*threads=*/0) && device.dynamic_rendering(),
          "a device with dynamic rendering");
}

std::vector<Command> RecordGameFrame(test::DrawRig& rig) {
  d3d::Device& game = rig.d3d();
  std::string vertex_source = "vfetch_full r1, r0.x, vf0, DataFormat=FMT_32_FLOAT, Stride=1;";
  // Adds up c0 to c15, so that the shader uses every constant the draws change.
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
  // The callback refers to the local `commands`, so it must not outlive this function.
  rig.on_draw = nullptr;
  return commands;
}

void Replay(kestrane::Device& device, test::DrawRig& rig,
            std::span<const std::vector<Command>> frames, size_t repeats, FrameMeter& meter) {
  constexpr std::chrono::milliseconds kSettled{500};
  constexpr int kMostWarmUpFrames = 400;
  size_t replayed = 0;
  int warm_up_frames = 0;
  auto last_allocation = std::chrono::steady_clock::now();
  for (int measured = 0; measured < kFrames;) {
    // Warm-up frames advance the turn too: with 15 frames and 3 warm-ups, measuring starts at
    // index 3 and wraps round after index 14.
    const std::vector<Command>& commands = frames[replayed++ % frames.size()];
    bool allocated = false;
    meter.Frame([&] {
      // The counter belongs to the calling thread, so allocations of the compiler's threads do not
      // show here, nor do those of EndFrame, which runs after the second reading.
      const size_t allocations = Allocations();
      for (size_t i = 0; i < repeats; ++i) rig.Execute(commands);
      allocated = Allocations() != allocations;
    });
    // With 10 repeats of 2,000 commands, each frame must report 20,000 draws; fewer would make it
    // look faster than it is.
    Require(rig.path().TakeStatistics().drawn == repeats * commands.size(), "every draw is made");
    rig.EndFrame();
    rig.path().camera_vote().Reset();
    device.context().WaitIdle();
    // Lets pending shaders finish between frames, so that compiling does not overlap the next
    // measurement.
    device.render_device().WaitForCompilation();
    const auto now = std::chrono::steady_clock::now();
    if (allocated) last_allocation = now;
    // Warms up for at least 3 frames, then until 500 ms have passed since the last frame that
    // allocated, but for no more than 400 frames. Measured frames go through this test as well:
    // one that allocates restarts the 500 ms and is dropped, so the requirement below can fail
    // only once the 400 are used up.
    if (warm_up_frames < kWarmUpFrames ||
        (now - last_allocation < kSettled && warm_up_frames < kMostWarmUpFrames)) {
      ++warm_up_frames;
      meter.Drop();
      continue;
    }
    Require(!allocated, "drawing allocates nothing once it is warm");
    meter.Keep();
    ++measured;
  }
}

void ReplayBaseline(kestrane::Device& device, test::DrawRig& rig, FrameMeter& meter) {
  // RawFrame holds references to the device's context and the target view, so both must outlive
  // it. Its constructor builds the pipeline and the sets, so no frame pays for them.
  RawFrame raw(device.render_device(), *rig.targets[0]->target_view);
  for (int frame = 0; frame < kFrames; ++frame) {
    raw.Frame(meter);
    meter.Keep();
  }
}

}  // namespace benchmarks::draw
