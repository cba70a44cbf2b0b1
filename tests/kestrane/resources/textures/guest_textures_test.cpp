/*
 * Checks which texture a binding yields and when its bytes are loaded again. Tests write guest
 * memory, bind a texture through the fixture, then compare the returned view, its texels, or the
 * change in the statistics since an earlier snapshot. Sample adds a compute pass for what a shader
 * would see, and OnGpuLogLine lets a test act in the middle of a load. Changed content must be
 * reloaded, while unchanged content costs no upload.
 */
#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>

#include "kestrane/src/spirv/glsl.h"
#include "qorlith-sdk/src/base/log.h"
#include "qorlith-sdk/src/graphics/cached_options.h"
#include "tests/kestrane/resources/textures/textures_fixture.h"

namespace kestrane {
namespace {

using enum xenos::TextureDimension;
using Texel = std::array<float, 4>;

constexpr std::string_view kSampleShader = R"(#version 450
layout(binding = 0) uniform sampler2DArray sampled;
layout(binding = 1) writeonly buffer Result { vec4 texel; };
void main() { texel = textureLod(sampled, vec3(0), 0); }
)";

// Runs an action at the first line of the "gpu" category, of any level, that starts with a text.
class OnGpuLogLine {
 public:
  // Lowering the level to trace lets lines of every level reach the sink. level_ was read in its
  // member initializer, before this body, so it still holds the old level.
  OnGpuLogLine(std::string text, std::function<void()> action) {
    logger_.sinks().push_back(std::make_shared<Sink>(std::move(text), std::move(action)));
    logger_.set_level(spdlog::level::trace);
  }
  ~OnGpuLogLine() {
    // This removes whichever sink is last, so sinks added during this object's lifetime must be
    // gone by now.
    logger_.sinks().pop_back();
    logger_.set_level(level_);
  }

 private:
  struct Sink : spdlog::sinks::base_sink<std::mutex> {
    Sink(std::string text, std::function<void()> action) : text(text), action(action) {}
    void sink_it_(const spdlog::details::log_msg& line) override {
      const std::string_view message(line.payload.data(), line.payload.size());
      // The exchange empties the action before calling it, so later matches do nothing. The sink's
      // mutex is held during the call, so the action must not log to this same logger.
      if (action && message.starts_with(text)) std::exchange(action, nullptr)();
    }
    void flush_() override {}

    std::string text;
    std::function<void()> action;
  };

  spdlog::logger& logger_ = *qor::GetLoggerRaw(qor::GpuLogCategory());
  const spdlog::level::level_enum level_ = logger_.level();
};

class GuestTexturesTest : public TexturesTest {
 protected:
  // The first texel as a game shader sees it: sampled, then swizzled as the binding says.
  Texel Sample(const GuestTexture& texture, bool want_signed = false) {
    gpu::Device& gpu = render_device();
    gpu::TextureView* view = Bind(texture, want_signed);
    const auto pipeline = gpu.CreateComputePipeline(
        {.shader = CreateGlslShader(gpu, gpu::ShaderStage::kCompute, kSampleShader, "sample")});
    const auto result = gpu.CreateBuffer({.size = sizeof(Texel), .usage = gpu::Usage::kStorage});
    const auto bindings = pipeline->layout().CreateSet();
    // The names must match those declared in kSampleShader.
    bindings->Set("sampled", view);
    bindings->Set("Result", result.get());
    context().SetPipeline(pipeline.get());
    context().SetBindings(bindings.get());
    context().Dispatch(1, 1);

    Texel host, swizzled;
    std::memcpy(host.data(), ReadBack({result.get()}).data(), sizeof(host));
    for (uint32_t i = 0; i < 4; ++i) {
      // The selector indexes the four host channels: if selector 0 is 2, the guest's first
      // component comes from the host's third. It must therefore lie between 0 and 3.
      swizzled[i] = host[xenos::SwizzleSelector(textures_->binding(0).host_swizzle, i)];
    }
    return swizzled;
  }

  GuestTextures::Statistics stats() const { return textures_->statistics(); }
};

TEST_F(GuestTexturesTest, PackedFormatsSampleInTheGuestsComponentOrder) {
  // Guest bytes are little-endian: {0x1F, 0x00} is 0x001F, the lowest five bits, which is the
  // first component. {0x00, 0xFC} is 0xFC00, the top six bits: third component and alpha in
  // k_1_5_5_5, but the third component alone in k_6_5_5, where alpha repeats it.
  const struct {
    xenos::TextureFormat format;
    Bytes guest;
    Texel expected;
  } kCases[] = {
      {k_1_5_5_5, {0x1F, 0x00}, {1, 0, 0, 0}},
      {k_1_5_5_5, {0x00, 0xFC}, {0, 0, 1, 1}},
      {k_6_5_5, {0x1F, 0x00}, {1, 0, 0, 0}},
      {k_6_5_5, {0x00, 0xFC}, {0, 0, 1, 1}},
      {k_2_10_10_10, {0xFF, 0x03, 0x00, 0x00}, {1, 0, 0, 0}},
      {k_2_10_10_10, {0x00, 0x00, 0xF0, 0xFF}, {0, 0, 1, 1}},
  };
  for (const auto& [format, guest, expected] : kCases) {
    StoreBytes(GuestTexture().base, guest);
    EXPECT_EQ(Sample({.format = format}), expected) << static_cast<int>(format);
  }
}

TEST_F(GuestTexturesTest, SignedViewsExistOnlyForFormatsThatHaveOne) {
  StoreBytes(GuestTexture().base, Bytes{0x7F, 0x81, 0x00, 0x7F});
  // As signed bytes these are 127, -127, 0 and 127, which scale to 1, -1, 0 and 1.
  EXPECT_EQ(Sample({.format = k_8_8_8_8}, /*want_signed=*/true), (Texel{1, -1, 0, 1}));
  EXPECT_EQ(Bind({.format = k_1_5_5_5}, /*want_signed=*/true), Bind({.format = k_1_5_5_5}));
}

TEST_F(GuestTexturesTest, ReloadsOnlyThePartWhoseBytesChanged) {
  // Level 1 takes one page; the tail follows, with level 2 in its right half and (0, 31) unused.
  const GuestTexture texture{
      .width = 64, .height = 64, .levels = 7, .tiled = true, .packed_mips = true};
  const uint32_t tail = texture.mips + kPage;
  const uint32_t level_2 = tail + 0x80;
  const uint32_t padding = tail + 0xF90;
  constexpr uint64_t kBaseBytes = 64 * 64 * 4;
  Bind(texture);
  // The first bind loads base and mips together, so what remains after the base's 16384 bytes is
  // the size of the mips.
  const uint64_t mip_bytes = stats().bytes_loaded - kBaseBytes;

  const struct {
    uint32_t address;
    uint8_t value;
    uint64_t bytes_loaded;
  } kWrites[] = {
      {texture.base, 0, 0},         {texture.mips, 0, 0},    {texture.base, 1, kBaseBytes},
      {texture.mips, 2, mip_bytes}, {level_2, 3, mip_bytes}, {padding, 4, 0},
  };
  // The order matters. The two writes of 0 leave the bytes as they were, so the texture is checked
  // but not uploaded. The next three change content and reload just the base or just the mips. The
  // last changes a byte in the tail's page that no level uses, which must count as unchanged.
  for (const auto& [address, value, bytes_loaded] : kWrites) {
    SCOPED_TRACE(address);
    const GuestTextures::Statistics before = stats();
    Store(address, value);
    Bind(texture);
    EXPECT_EQ(stats().bytes_loaded - before.bytes_loaded, bytes_loaded);
    EXPECT_EQ(stats().loads - before.loads, bytes_loaded ? 1u : 0u);
    EXPECT_EQ(stats().unchanged_loads - before.unchanged_loads, bytes_loaded ? 0u : 1u);
  }
  for (uint32_t level = 0; level < 3; ++level) {
    // The writes above left 1, 2 and 3 in the first texels of levels 0, 1 and 2.
    EXPECT_EQ(Read(Bind(texture), {.mip = level})[0], level + 1);
  }
}

TEST_F(GuestTexturesTest, ReloadsBytesThatAnotherRequestHasAlreadyUploaded) {
  const GuestTexture texture;
  Bind(texture);
  Store(texture.base, 5);
  // This request uploads the written page before the texture is bound, so the bind finds nothing
  // left to upload and must still notice that its content is old.
  ASSERT_TRUE(guest_memory_->RequestRange(texture.base, 1));
  EXPECT_EQ(Read(Bind(texture))[0], 5);
}

TEST_F(GuestTexturesTest, ATextureBoundAgainAfterAnotherIsReloadedAfterAWrite) {
  const GuestTexture first, second{.base = first.base + 16 * kPage};
  gpu::TextureView* view = Bind(first);
  ASSERT_NE(Bind(second), view);
  EXPECT_EQ(Bind(first), view);
  Store(first.base, 6);
  // The write happens while the first texture is unbound, and another bind passes before it
  // returns; the pending change must survive that.
  Bind(second);
  EXPECT_EQ(Read(Bind(first))[0], 6);
}

TEST_F(GuestTexturesTest, AWriteBetweenUploadAndHashIsNotLost) {
  // Of two textures in one request, the second is hashed after the first has been loaded. Stand in
  // for a guest thread at that moment, from the line that the first load writes to the log.
  const GuestTexture first{.base = 0x3000000};
  const GuestTexture second;
  registers_->SetFetchConstant(0, first.FetchConstant());
  registers_->SetFetchConstant(1, second.FetchConstant());
  {
    const OnGpuLogLine write("Loaded", [&] { Store(second.base, 7); });
    // Both bits are set so that slots 0 and 1 are handled in a single request; two calls to Bind
    // would not leave the gap between upload and hash.
    textures_->RequestTextures(0b11);
  }
  EXPECT_EQ(Read(Bind(second))[0], 7);
}

TEST_F(GuestTexturesTest, EvictionSparesUnfinishedSubmissions) {
  // A limit of 0 makes every texture a candidate for eviction, so just the frame numbers decide.
  // The cached options must be refreshed for the flag to take effect.
  const test::ScopedFlag no_room("texture_cache_memory_limit_hard", "0");
  qor::graphics::RefreshCvarCache();
  Bind({});
  EXPECT_EQ(stats().texture_bytes, 32u * 32 * 4);
  // The second argument is still below the frame in which the texture was bound, so it stays; two
  // lines on it reaches that frame and the texture goes.
  textures_->BeginFrame(frame_ + 1, frame_ - 1);
  EXPECT_EQ(stats().texture_count, 1u);
  textures_->BeginFrame(frame_ + 2, frame_);
  EXPECT_EQ(stats().texture_count, 0u);
  EXPECT_EQ(stats().texture_bytes, 0u);
}

TEST_F(GuestTexturesTest, BindingsFollowTheFetchConstant) {
  gpu::TextureView* first = Bind({});
  uint64_t generation = textures_->binding_generation();
  // Taking the slots clears them, so the checks below see just what happens after this point.
  static_cast<void>(textures_->TakeChangedSlots());
  EXPECT_EQ(Bind({}), first);
  EXPECT_EQ(textures_->binding_generation(), generation);
  EXPECT_EQ(textures_->TakeChangedSlots(), 0u);

  // A new fetch constant is a new key of what callers cache: the slot needs no forgetting.
  EXPECT_NE(Bind({.depth = 6, .dimension = kCube}), first);
  EXPECT_GT(textures_->binding_generation(), generation);
  EXPECT_EQ(textures_->TakeChangedSlots(), 0u);
  generation = textures_->binding_generation();
  EXPECT_EQ(Bind({}), first);
  EXPECT_GT(textures_->binding_generation(), generation);
  generation = textures_->binding_generation();
  BeginFrame();
  EXPECT_GT(textures_->binding_generation(), generation);
  EXPECT_EQ(textures_->TakeChangedSlots(), ~0u);
  Bind({.depth = 6, .dimension = kCube});
  bool mismatch = false;
  EXPECT_EQ(textures_->TextureForBinding(0, k2D, false, mismatch), nullptr);
  EXPECT_TRUE(mismatch);

  gpu::TextureView* line = Bind({.height = 1, .dimension = k1D});
  // mismatch is still true from the cube lookup, so the next check also proves that a successful
  // lookup resets it.
  EXPECT_EQ(textures_->TextureForBinding(0, k2D, false, mismatch), line);
  EXPECT_FALSE(mismatch);
}

TEST_F(GuestTexturesTest, LoadsNothingForUnsupportedResolvedOrOutOfRangeTextures) {
  EXPECT_EQ(Bind({.format = k_32}), nullptr);
  EXPECT_EQ(stats().unsupported_textures, 1u);

  // 64x32 texels of 4 bytes need 8192 bytes, but one page remains before the end of physical
  // memory. The base must stay marked as outdated instead of being loaded.
  Bind({.width = 64, .base = xenos::kPhysicalMemorySize - kPage});
  EXPECT_TRUE(textures_->binding(0).texture->outdated().base);

  resolved_.Initialize(render_device(), {});
  resolved_.NoteResolve(*resolved_.GetOrCreate({GuestTexture().base, k_8_8_8_8, 32, 32}), kPage);
  Bind({});
  // The count covers all three cases above, so none of them may have loaded anything.
  EXPECT_EQ(stats().loads, 0u);
}

}  // namespace
}  // namespace kestrane
