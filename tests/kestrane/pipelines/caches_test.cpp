// The shader cache and the pipeline cache together, from microcode to pixels.

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "kestrane/src/pipelines/pipeline_cache.h"
#include "kestrane/src/pipelines/pipeline_storage.h"
#include "kestrane/src/pipelines/shader_cache.h"
#include "kestrane/src/spirv/glsl.h"
#include "standin/authoring/microcode/assembler.h"
#include "tests/support/files.h"
#include "tests/support/gpu/gpu_test.h"
#include "tests/support/runtime/captured_log.h"
#include "tests/support/runtime/scoped_flag.h"
#include "tests/support/wait.h"

namespace kestrane {
namespace {

using namespace qor::graphics;
using Pipeline = PipelineCache::Pipeline;
using Pixel = std::vector<uint8_t>;
using Float4 = std::array<float, 4>;

// vf95 reads the first two words of the fetch constants, where Draw puts the triangle's address
// and size. c7 is the sole float constant here, as c3 is in the pixel shader, and Draw writes each
// to the start of its stage's buffer: constants are packed there, not placed by register number.
constexpr std::string_view kVertexShader = R"(
    vfetch_full r1, r0.x, vf95, DataFormat=FMT_32_32_32_32_FLOAT, Stride=4
    add oPos, r1, c7)";
constexpr std::string_view kPixelShader = "tfetch2D r0, r0.xy, tf0; mul oC0, r0, c3";

// In the last of the ranges that a device with a low limit sees guest memory as.
constexpr uint32_t kVertexAddress = 0x1C000000;
// In clip space the slanted edge lies on x + y = 8, and the far corner (1, 1) of the target sums
// to 2, so the triangle covers the whole target.
constexpr Float4 kCoveringTriangle[] = {{-4, -4, 0, 1}, {12, -4, 0, 1}, {-4, 12, 0, 1}};
// Octal, one digit for each output component from the lowest up: 03012 gives 2, 1, 0, 3, so red
// and blue trade places. Four digits take 12 bits.
constexpr uint32_t kSwizzleXyzw = 03210;
constexpr uint32_t kSwizzleZyxw = 03012;
constexpr std::array<uint8_t, 4> kTexel = {200, 100, 40, 255};
constexpr Float4 kTint = {0.5f, 1, 1, 1};
const Pixel kTinted = {100, 100, 40, 255};

// SetUp makes the buffers and the system constants, and Start hands the buffers to the caches.
// Start is left to each test because flags and storage have to be in place before it.
class CachesTest : public test::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    gpu::Device& gpu = render_device();
    memory_ = gpu.CreateBuffer({"memory", xenos::kPhysicalMemorySize, gpu::Usage::kStorage});
    context().UpdateBuffer(*memory_, kVertexAddress, kCoveringTriangle, sizeof kCoveringTriangle);
    system_buffer_ = gpu.CreateConstantBuffer("system", sizeof system_);
    flow_buffer_ = gpu.CreateConstantBuffer("flow", sizeof(XeBoolLoopConstants));
    fetch_buffer_ = gpu.CreateConstantBuffer("fetch", sizeof(XeFetchConstants));
    motion_buffer_ = gpu.CreateConstantBuffer("motion", sizeof(Float4));
    target_ =
        gpu.CreateTexture({.format = gpu::Format::kRgba8Unorm, .usage = gpu::Usage::kColorTarget});
    texture_ = MakeTexture(1, 1);
    context().UpdateTexture(*texture_, {}, kTexel.data());
    sampler_ = gpu.CreateSampler(gpu::kPointClamp);

    system_.flags = SystemFlag::kPositionWAsWritten | SystemFlag::kAlphaTestFunction;
    system_.line_loop_closing_index = system_.vertex_index_max = UINT32_MAX;
    system_.ndc_scale = {1, 1, 1};
    system_.color_exp_bias = {1, 1, 1, 1};
    system_.texture_swizzles.fill(kSwizzleXyzw | kSwizzleXyzw << 12);
  }

  void Start(uint32_t workers = 0) {
    shaders_.Initialize(render_device(), {1, 1}, true, workers);
    pipelines_.Initialize(render_device(),
                          {memory_.get(), system_buffer_.get(), flow_buffer_.get(),
                           fetch_buffer_.get(), motion_buffer_.get()},
                          device().pipeline_library());
    vertex_ = Guest(ShaderKind::kVertex, kVertexShader);
    pixel_ = Guest(ShaderKind::kPixel, kPixelShader);
  }

  gpu::Ref<gpu::Texture> MakeTexture(uint32_t side, uint32_t mip_levels) {
    return render_device().CreateTexture({.type = gpu::TextureType::k2DArray,
                                          .format = gpu::Format::kRgba8Unorm,
                                          .width = side,
                                          .height = side,
                                          .mip_levels = mip_levels});
  }

  GuestShader* Guest(ShaderKind kind, std::string_view source) {
    return shaders_.GetByMicrocode(kind, authoring::AssembleGuestShader(source));
  }

  // Asking both starts the work and reports on it, so the wait asks again until nothing is
  // pending. The result is null when there is no shader to be had.
  static gpu::Shader* Await(auto ask) {
    EXPECT_TRUE(test::Eventually([&] { return !ask().pending; }));
    return ask().shader;
  }

  gpu::Shader* Host(GuestShader& shader, uint64_t modification = 0) {
    return Await([&] { return shaders_.HostShader(shader, modification); });
  }

  PipelineKey Key() {
    return {.vertex_shader = Host(*vertex_),
            .pixel_shader = Host(*pixel_),
            .color_formats = {gpu::Format::kRgba8Unorm},
            .color_count = 1,
            .sample_count = 1,
            .topology = gpu::Topology::kTriangleList,
            .cull_mode = gpu::CullMode::kNone,
            .depth_clip = 1,
            .depth_func = gpu::CompareFunc::kAlways,
            .blend = {{{.write_mask = gpu::kColorMaskAll}}}};
  }

  Pipeline& AwaitReady(Pipeline* pipeline) {
    // Throws, since the ASSERT macros of GoogleTest cannot be used in a function that returns a
    // value. The exception fails the test with the log in its message, and no caller goes on with
    // a null pipeline.
    if (!pipeline || !test::Eventually([&] { return pipelines_.Ready(*pipeline); })) {
      throw std::runtime_error("no pipeline: " + log_.Text());
    }
    return *pipeline;
  }

  Pipeline& ReadyPipeline() { return AwaitReady(pipelines_.Get(Key(), *vertex_, pixel_)); }

  std::vector<gpu::Object*> Views(const Pipeline& pipeline, gpu::Texture& texture) {
    const PipelineCache::Stage& stage = pipeline.stages[kPixelStage];
    std::vector<gpu::Object*> views(stage.texture_indices.size(), texture.SampledView());
    views.insert(views.end(), stage.sampler_indices.size(), sampler_.get());
    return views;
  }

  // With the binding cache, a set is looked up by its views and marked with the frame. Without it
  // the pipeline has one binding that is overwritten in place, and the caller itself has to note
  // that it holds textures and when it was last drawn.
  gpu::BindingSet* Bind(Pipeline& pipeline, gpu::Texture& texture, uint64_t frame = 0) {
    if (pipeline.binding_cache)
      return pipelines_.BindingSet(pipeline, Views(pipeline, texture), frame);
    const PipelineCache::Stage& stage = pipeline.stages[kPixelStage];
    for (gpu::Slot slot : stage.texture_indices) pipeline.binding->Set(slot, texture.SampledView());
    for (gpu::Slot slot : stage.sampler_indices) pipeline.binding->Set(slot, sampler_.get());
    pipeline.holds_textures = true;
    pipeline.last_drawn_frame = frame;
    return pipeline.binding.get();
  }

  // A variant is drawn with the constants and bindings of `pipeline`, so the two need compatible
  // layouts. The system constants are written for each draw, which lets a test change system_ in
  // between.
  Pixel Draw(Pipeline& pipeline, gpu::Pipeline* variant = nullptr, Float4 offset = {}) {
    XeFetchConstants fetch{};
    // Vertex slot 0 shares its words with texture 0, of which a 1x1 texture needs none.
    fetch.fetch_constants = {kVertexAddress | 3, sizeof kCoveringTriangle};
    context().Write(*system_buffer_, system_);
    context().Write(*flow_buffer_, XeBoolLoopConstants{});
    context().Write(*fetch_buffer_, fetch);
    context().Write(*pipeline.stages[kVertexStage].float_constants, offset);
    context().Write(*pipeline.stages[kPixelStage].float_constants, kTint);
    context().ClearColor(target_->TargetView(), {});
    context().SetColorTarget(target_->TargetView());
    context().SetPipeline(variant ? variant : pipeline.pipeline.get());
    context().SetBindings(Bind(pipeline, *texture_));
    context().Draw(3);
    return context().ReadTexture(*target_);
  }

  // Declared first, so the log is captured before the caches exist and until they are destroyed.
  // The caches in turn go before the buffers and textures above them.
  const test::CapturedLog log_;
  XeSystemConstants system_{};
  gpu::Ref<gpu::Buffer> memory_, system_buffer_, flow_buffer_, fetch_buffer_, motion_buffer_;
  gpu::Ref<gpu::Texture> target_, texture_;
  gpu::Ref<gpu::Sampler> sampler_;
  ShaderCache shaders_;
  PipelineCache pipelines_;
  GuestShader* vertex_ = nullptr;
  GuestShader* pixel_ = nullptr;
};

class WithoutOptionTest : public CachesTest, public testing::WithParamInterface<std::string> {};

TEST_P(WithoutOptionTest, DrawsTheSamePixels) {
  const test::ScopedFlag off(GetParam(), "false");
  Start();
  Pipeline& pipeline = ReadyPipeline();
  EXPECT_EQ(Draw(pipeline), kTinted);
  EXPECT_EQ(pipeline.uses_signature, GetParam() != "kestrane_resource_signature");
  EXPECT_EQ(pipeline.binding_cache, GetParam() != "kestrane_binding_cache");
  // The list is empty in two of the three cases: specialization needs its own option and the
  // resource signature, but not the binding cache.
  EXPECT_EQ(shaders_.SpecializationList(*pixel_, 0)->empty(),
            GetParam() != "kestrane_binding_cache");
  EXPECT_FALSE(log_.Contains("has a layout of its own"));
}

INSTANTIATE_TEST_SUITE_P(Caches, WithoutOptionTest,
                         testing::Values("kestrane_resource_signature", "kestrane_binding_cache",
                                         "kestrane_specialize"));

TEST_F(CachesTest, AKeyGetsOnePipelineThatDraws) {
  Start();
  bool created = false;
  Pipeline& pipeline = AwaitReady(pipelines_.Get(Key(), *vertex_, pixel_, &created));
  EXPECT_TRUE(created);
  EXPECT_EQ(pipeline.pipeline->name(), "Kestrane draw pipeline 1");
  EXPECT_EQ(Draw(pipeline), kTinted);
  EXPECT_EQ(pipelines_.Get(Key(), *vertex_, pixel_, &created), &pipeline);
  EXPECT_FALSE(created);
  EXPECT_EQ(pipelines_.TakeCreationStats().count, 1u);

  PipelineKey other = Key();
  other.blend[0].write_mask = gpu::kColorMaskGreen;
  EXPECT_EQ(Draw(AwaitReady(pipelines_.Get(other, *vertex_, pixel_))), (Pixel{0, 100, 0, 0}));
  other.pixel_shader = nullptr;
  other.blend = {};
  EXPECT_EQ(Draw(AwaitReady(pipelines_.Get(other, *vertex_, nullptr))), (Pixel{0, 0, 0, 0}));
}

TEST_F(CachesTest, ASpecializedPipelineHasItsValuesBuiltIn) {
  Start();
  // No translation has been asked for yet, as Start merely looks up the microcode. The answer is
  // not pending, so there is nothing to wait for.
  EXPECT_FALSE(shaders_.SpecializedShader(*pixel_, 0, 1, {}).pending);
  Pipeline& pipeline = ReadyPipeline();
  // Red takes the texel's blue and the reverse, then the tint halves red: 40 * 0.5 = 20, 100, 200.
  system_.texture_swizzles[0] = kSwizzleZyxw;
  const Pixel swizzled = Draw(pipeline);
  EXPECT_EQ(swizzled, (Pixel{20, 100, 200, 255}));

  const std::vector<uint32_t>& list = *shaders_.SpecializationList(*pixel_, 0);
  // Entries are dword indices into XeSystemConstants. The values are passed in the order of this
  // list, which is what ties a value to its constant.
  EXPECT_THAT(list, testing::IsSupersetOf({0, 44, 52}));
  const auto dwords = std::bit_cast<std::array<uint32_t, sizeof system_ / 4>>(system_);
  std::vector<uint32_t> values;
  for (const uint32_t dword : list) values.push_back(dwords[dword]);
  gpu::Shader* shader = Await([&] { return shaders_.SpecializedShader(*pixel_, 0, 1, values); });
  ASSERT_TRUE(shader);
  EXPECT_EQ(shaders_.SpecializationCount(), 1u);
  PipelineCache::Variant variant{pipelines_.MakeSpecializedPipeline(Key(), *shader)};
  ASSERT_TRUE(test::Eventually([&] { return pipelines_.VariantReady(variant); }));

  // The buffer says XYZW again, which would give kTinted if it were read. The variant still draws
  // the swapped colors, so its swizzle comes from the shader itself.
  system_.texture_swizzles[0] = kSwizzleXyzw;
  EXPECT_EQ(Draw(pipeline, variant.pipeline.get()), swizzled);
}

TEST_F(CachesTest, AMotionPipelineGivesBothFramesPositions) {
  Start();
  EXPECT_FALSE(shaders_.MotionShader(*vertex_, 0).pending);
  // Takes both positions from the locations at which the motion vertex shader puts them. The
  // uniform block needs a name that the pipeline layout knows: the shader with an unknown one in
  // the failure test below gets no pipeline.
  const gpu::Ref<gpu::Shader> show_positions =
      CreateGlslShader(render_device(), gpu::ShaderStage::kPixel, R"(#version 450
          layout(location = 30) in vec4 previous;
          layout(location = 31) in vec4 current;
          layout(binding = 0) uniform XeMotionConstants { vec4 scale; };
          layout(location = 0) out vec4 color;
          void main() { color = vec4(previous.z, current.z, (previous - current).xy) * scale; })",
                       "positions");
  PipelineKey key = Key();
  key.vertex_shader = Await([&] { return shaders_.MotionShader(*vertex_, 0); });
  key.pixel_shader = show_positions.get();
  Pipeline& pipeline =
      AwaitReady(pipelines_.Get(key, *vertex_, nullptr, nullptr, PipelineCache::Kind::kMotion));
  EXPECT_FALSE(pipeline.uses_signature || pipeline.binding_cache);

  // The previous frame's offset; Draw gives the current one z = 0.2. The shader yields (100, 0.2,
  // 10, 20), and the scale turns that into the bytes 100, 0.2 * 255 = 51, 10 and 20.
  context().Write(*pipeline.previous_float_constants, Float4{10, 20, 100, 0});
  context().Write(*motion_buffer_, Float4{1 / 255.f, 1, 1 / 255.f, 1 / 255.f});
  EXPECT_EQ(Draw(pipeline, nullptr, {0, 0, 0.2f, 0}), (Pixel{100, 51, 10, 20}));
}

TEST_F(CachesTest, TooManyTexturesGetALayoutOfTheirOwnAndOneWarning) {
  Start();
  std::string source;
  // Each fetch binds a signed and an unsigned image.
  for (int i = 17; i > 0; --i) source += fmt::format("tfetch2D r1, r0.xy, tf{}\n", i);
  // Each fetch overwrites r1, so the last one, tf1, supplies the color and the pixel is still
  // kTinted. Seventeen textures with two images each make the 34 slots checked below.
  pixel_ = Guest(ShaderKind::kPixel, source + "mul oC0, r1, c3");
  Pipeline& pipeline = ReadyPipeline();
  EXPECT_EQ(pipeline.stages[kPixelStage].texture_indices.size(), 34u);
  EXPECT_EQ(Draw(pipeline), kTinted);

  PipelineKey key = Key();
  EXPECT_FALSE(pipelines_.MakeSpecializedPipeline(key, *key.pixel_shader));
  key.cull_mode = gpu::CullMode::kBack;
  pipelines_.Get(key, *vertex_, pixel_);
  EXPECT_EQ(pipelines_.own_layout_pipelines(), 2u);
  EXPECT_EQ(log_.Count("has a layout of its own"), 1);
}

TEST_F(CachesTest, FailuresAreLoggedOnceAndNotRetried) {
  Start();
  std::vector<uint32_t> cut_short = authoring::AssembleGuestShader(kPixelShader);
  cut_short.resize(3);
  for (const bool first : {true, false}) {
    // Starts as the opposite of what is expected, so the cache must write it both times: true for
    // a new failure, false when the same microcode is asked for again.
    bool failed = !first;
    EXPECT_FALSE(shaders_.GetByMicrocode(ShaderKind::kPixel, cut_short, &failed));
    EXPECT_EQ(failed, first);
  }
  EXPECT_EQ(log_.Count("(3 dwords): analysis failed: "), 1);

  // Its position depends on no constant and no fetched vertex. The plain translation succeeds
  // first, so the null result below concerns motion alone.
  GuestShader& standing_still = *Guest(ShaderKind::kVertex, "mov oPos, r0");
  ASSERT_TRUE(Host(standing_still));
  EXPECT_FALSE(Await([&] { return shaders_.MotionShader(standing_still, 0); }));
  EXPECT_EQ(log_.Count("no motion vertex shader"), 1);

  PipelineKey key = Key();
  const gpu::Ref<gpu::Shader> stranger = CreateGlslShader(
      render_device(), gpu::ShaderStage::kPixel,
      "#version 450\nlayout(binding = 0) uniform NotInTheLayout { vec4 x; }; void main() {}",
      "stranger");
  key.pixel_shader = stranger.get();
  EXPECT_FALSE(pipelines_.Get(key, *vertex_, nullptr));
  EXPECT_FALSE(pipelines_.Get(key, *vertex_, nullptr));
  EXPECT_EQ(log_.Count("could not create Kestrane draw pipeline 1 (VS "), 1);
  TakeReports();
}

TEST_F(CachesTest, BindingSetsAreReusedUntilTheyGoStale) {
  Start();
  Pipeline& pipeline = ReadyPipeline();
  const gpu::Ref<gpu::Texture> other = MakeTexture(1, 1);
  gpu::BindingSet* kept = Bind(pipeline, *texture_, 1);
  EXPECT_NE(Bind(pipeline, *other, 2), kept);
  EXPECT_EQ(Bind(pipeline, *texture_, 993), kept);
  Bind(pipeline, *other, 992);
  // Two sets were written once each, with a signed view, an unsigned view and a sampler: 2 * 3 =
  // 6. The two later lookups write nothing.
  EXPECT_EQ(pipelines_.TakeBindingWrites(), 6u);

  // A set goes once it has been idle for 8 frames: 1000 - 992 = 8 drops the set of `other`, while
  // 1000 - 993 = 7 keeps the first.
  EXPECT_EQ(pipelines_.DropBindingSets(1000, 8), 1u);
  EXPECT_EQ(pipelines_.binding_set_count(), 1u);
  bool created = false;
  pipelines_.BindingSet(pipeline, Views(pipeline, *other), 1000, &created);
  EXPECT_TRUE(created);
  pipelines_.BindingSet(pipeline, Views(pipeline, *texture_), 1000, &created);
  EXPECT_FALSE(created);
}

TEST_F(CachesTest, ReleasingCountsOnlyTexturesThatNothingElseHolds) {
  Start();
  Pipeline& pipeline = ReadyPipeline();
  // Once the statement ends, the binding set is the last holder of this texture. Its nine levels
  // have 87,381 texels of 4 bytes, the 349,524 below. texture_ is also held by the fixture, so
  // dropping its set counts no texture.
  Bind(pipeline, *MakeTexture(256, 9), 400);
  Bind(pipeline, *texture_, 400);
  // Sends the next Bind to the pipeline's own binding.
  pipeline.binding_cache = false;
  Bind(pipeline, *MakeTexture(2, 1), 401);

  const auto release = [&](uint64_t frame) {
    const auto [pipelines, sets, textures, bytes] = pipelines_.ReleaseTextures(frame, 600);
    return std::vector<uint64_t>{pipelines, sets, textures, bytes};
  };
  // Being idle for 600 frames is enough: at 1000 the two sets of frame 400 go, while the
  // pipeline's binding of frame 401 is one frame short. It goes at 1001 with its 2 * 2 * 4 = 16
  // bytes.
  EXPECT_THAT(release(1000), testing::ElementsAre(0, 2, 1, 349'524));
  EXPECT_THAT(release(1001), testing::ElementsAre(1, 0, 1, 16));
  EXPECT_THAT(release(1002), testing::Each(0));
}

TEST_F(CachesTest, WorkersTranslateModificationsOfOneShaderTogether) {
  Start(/*workers=*/4);
  constexpr uint64_t kModifications = 16;
  // Asks for the whole batch before waiting for one, so that the four workers can be busy with the
  // same guest shader at once.
  for (uint64_t i = 0; i < kModifications; ++i) shaders_.HostShader(*pixel_, i);
  std::set<gpu::Shader*> hosts;
  for (uint64_t i = 0; i < kModifications; ++i) {
    hosts.insert(Host(*pixel_, i));
    // Stays at two however many modifications are done: they share the guest shader's list and
    // must not add to it again.
    EXPECT_EQ(pixel_->texture_binding_words().size(), 2u);
  }
  EXPECT_EQ(hosts.size(), kModifications);
  EXPECT_EQ(shaders_.TakeStats().jobs.count, kModifications);
  // These are still queued when the cache goes.
  for (uint64_t i = 0; i < 1000; ++i) shaders_.HostShader(*vertex_, i);
}

TEST_F(CachesTest, WhatIsNewIsStoredOnce) {
  const test::TempFolder folder;
  PipelineStorage storage;
  StoredRecords records;
  ASSERT_TRUE(storage.Open(folder / "file", records));
  // Has to come before Start, which looks up the two guest shaders: they are stored then, vertex
  // first, and so the pixel shader is records.shaders[1].
  shaders_.set_storage(&storage);
  Start();
  Host(*pixel_, 5);
  storage.Flush();

  ASSERT_TRUE(PipelineStorage::Read(folder / "file", records));
  ASSERT_EQ(records.shaders.size(), 2u);
  EXPECT_EQ(shaders_.GetByMicrocode(records.shaders[1].type, records.shaders[1].ucode), pixel_);
  ASSERT_EQ(records.translations.size(), 1u);
  const auto [type, hash, modification] = records.translations[0];
  EXPECT_EQ(shaders_.Find(type, hash), pixel_);
  EXPECT_EQ(modification, 5u);
}

}  // namespace
}  // namespace kestrane
