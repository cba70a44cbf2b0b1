// The post-processing passes on a picture of the game's size, each against a bilinear blit of the
// same size, which is the least that the renderer would draw without them:
//   smaa, fxaa: antialiasing of a 1280x720 picture.
//   ao: ambient occlusion (high, full resolution) of a 1280x720 view.
//   fsr1, cas, nis: scaling of 1280x720 into 3840x2160.
// None may make a texture or a pipeline once it has run: the device's memory must not grow.
#include <array>
#include <cstdint>
#include <functional>

#include "benchmarks/harness.h"
#include "kestrane/src/device/blitter.h"
#include "kestrane/src/device/device.h"
#include "kestrane/src/post/ambient_occlusion.h"
#include "kestrane/src/post/antialiasing.h"
#include "kestrane/src/post/perspective.h"
#include "kestrane/src/post/scaling.h"

namespace {

using benchmarks::Require;
namespace gpu = kestrane::gpu;

constexpr uint32_t kWidth = 1280, kHeight = 720;
constexpr uint32_t kLargeWidth = 3840, kLargeHeight = 2160;
// These runs are not timed, but they do count in the TakeRuns checks: 3 + 20 = 23.
constexpr int kWarmUp = 3;
constexpr int kRuns = 20;

// Holds the pictures that all rows share. Each row sets up its own pass, times it through Seconds,
// then times Blit into a target as large as the pass's output and reports the two together. Passes
// that write to picture_ leave their result for the next run and the next row, so its colour is
// not fixed after the constructor.
class Bench {
 public:
  explicit Bench(gpu::Device& device) : device_(device) {
    Require(blitter_.Initialize(device), "the blitter");
    picture_ = Target(gpu::Format::kRgba8Unorm, kWidth, kHeight);
    same_size_ = Target(gpu::Format::kRgba8Unorm, kWidth, kHeight);
    large_ = Target(gpu::Format::kRgba8Unorm, kLargeWidth, kLargeHeight);
    // Both uses are needed: the constructor clears it as a depth target, and ambient occlusion
    // samples it.
    depth_ = device.CreateTexture({.format = gpu::Format::kD32Float,
                                   .width = kWidth,
                                   .height = kHeight,
                                   .usage = gpu::Usage::kSampled | gpu::Usage::kDepthTarget});
    Require(picture_ && same_size_ && large_ && depth_, "the pictures");
    context().ClearColor(picture_->TargetView(), {0.5f, 0.25f, 0.75f, 1});
    context().ClearDepthStencil(depth_->TargetView(), 0.9f, std::nullopt);
  }

  gpu::Context& context() { return device_.context(); }

  // Seconds for one run, after a warm-up that may make what it needs; then nothing more.
  double Seconds(const std::function<void()>& work, std::string_view what) {
    for (int i = 0; i < kWarmUp; ++i) Run(work);
    // Read after the warm-up, whose allocations are allowed. The later comparison is for equality,
    // so memory that shrinks fails too.
    const uint64_t used = device_.memory_stats().device_used;
    const double seconds = benchmarks::BestSeconds(kRuns, [&] { Run(work); });
    Require(device_.memory_stats().device_used == used, what);
    return seconds;
  }

  // Stretches the whole picture over the whole target: one to one for same_size_, three times in
  // each direction for large_.
  double Blit(gpu::Texture& target) {
    return Seconds(
        [&] {
          blitter_.Blit(context(), picture_->SampledView(), kestrane::Blitter::Kind::kScaled,
                        {0, 0, kWidth, kHeight}, target.TargetView(),
                        {0, 0, static_cast<int32_t>(target.width()),
                         static_cast<int32_t>(target.height())},
                        {});
        },
        "a blit makes nothing");
  }

  void Antialiasing(std::string_view row, kestrane::Antialiasing::Mode mode) {
    kestrane::Antialiasing aa;
    Require(aa.Initialize(device_, mode), "antialiasing");
    const double ours = Seconds(
        [&] { aa.Apply(context(), picture_.get(), picture_->TargetView()); },
        "antialiasing makes nothing in steady state");
    // A pass that quietly did nothing would look very fast, so the count must match. The object is
    // new, so it holds only this row's runs.
    Require(aa.TakeRuns() == kWarmUp + kRuns, "every antialiasing ran");
    benchmarks::Report(row, ours, Blit(*same_size_), {});
  }

  void AmbientOcclusion() {
    kestrane::AmbientOcclusion ao;
    Require(ao.Initialize(device_, {.quality = kestrane::AmbientOcclusion::kHigh, .radius = 0.5f}),
            "ambient occlusion");
    kestrane::Perspective camera;
    // This is far / (far - near) for near 1 and far 100. Depth is then q * (1 - 1 / z), which is 0
    // at z = 1 and 1 at z = 100. The cleared depth of 0.9 thus puts a flat wall at a z of about
    // 9.2. The 16 / 9 in the matrix matches the shape of 1280x720.
    const double q = 100.0 / 99;
    Require(kestrane::ReadPerspective({1, 0, 0, 0, 0, 16.0 / 9, 0, 0, 0, 0, q, -q, 0, 0, 1, 0},
                                      camera),
            "a camera");
    const double ours = Seconds(
        [&] {
          // Asked for in each run, so that targets made anew every time would show up in the
          // memory check.
          const auto targets = ao.TargetsFor(kWidth, kHeight);
          ao.Apply(context(), *targets, picture_->TargetView(), picture_->SampledView(),
                   depth_->SampledView(), camera, 0, 1, 0, false, false);
        },
        "ambient occlusion makes nothing in steady state");
    Require(ao.TakeRuns() == kWarmUp + kRuns, "every occlusion ran");
    benchmarks::Report("ao", ours, Blit(*same_size_), {});
  }

  void Scaling(std::string_view row, kestrane::Scaling::Filter filter) {
    kestrane::Scaling scaling;
    // Only kBilinear gets 1 here; the other filters get -1.
    Require(scaling.Initialize(device_, filter, filter == kestrane::Scaling::kBilinear ? 1 : -1,
                               "benchmark"),
            "scaling");
    const double ours = Seconds(
        [&] {
          // The result is checked in each run, so a scaling that gives up early cannot pass for a
          // fast one.
          Require(scaling.Apply(context(), blitter_, picture_->SampledView(), kWidth, kHeight,
                                large_->TargetView(), {0, 0, kLargeWidth, kLargeHeight}),
                  "the scaling ran");
        },
        "scaling makes nothing in steady state");
    // Compared with a blit into the large picture, since the cost goes with the pixels written.
    benchmarks::Report(row, ours, Blit(*large_), {});
  }

 private:
  gpu::Ref<gpu::Texture> Target(gpu::Format format, uint32_t width, uint32_t height) {
    return device_.CreateTexture({.format = format,
                                  .width = width,
                                  .height = height,
                                  .usage = gpu::Usage::kSampled | gpu::Usage::kColorTarget});
  }

  void Run(const std::function<void()>& work) {
    work();
    // Without the wait, the time would cover recording the commands but not the GPU's work on
    // them.
    context().WaitIdle();
  }

  gpu::Device& device_;
  kestrane::Blitter blitter_;
  gpu::Ref<gpu::Texture> picture_;
  gpu::Ref<gpu::Texture> same_size_;
  gpu::Ref<gpu::Texture> large_;
  gpu::Ref<gpu::Texture> depth_;
};

}  // namespace

int main() {
  kestrane::Device device;
  // No window is needed, as everything is drawn into textures.
  Require(device.Create(/*window=*/nullptr, /*fsr=*/false, /*threads=*/0), "a Vulkan device");
  // Declared after the device, so its textures and blitter are destroyed while the device still
  // exists.
  Bench bench(device.render_device());
  bench.Antialiasing("smaa", kestrane::Antialiasing::kSmaa);
  bench.Antialiasing("fxaa", kestrane::Antialiasing::kFxaa);
  bench.AmbientOcclusion();
  bench.Scaling("fsr1", kestrane::Scaling::kFsr1);
  // The cas row comes from the bilinear filter, with the 1 that Scaling passes for it.
  bench.Scaling("cas", kestrane::Scaling::kBilinear);
  bench.Scaling("nis", kestrane::Scaling::kNis);
}
