// The FSR 3.1 binding, against the double of the library and a real device.
#include "kestrane/src/vendor_upscalers/fsr.h"

#include <gmock/gmock.h>

#include <filesystem>

#include "kestrane/src/vendor_upscalers/frame_generation_library.h"
#include "platform/files.h"
#include "tests/kestrane/vendor_upscalers/fidelityfx_fixture.h"
#include "tests/support/files.h"
#include "tests/support/runtime/captured_log.h"

namespace kestrane {
namespace {

using gpu::Format;
using testing::ElementsAre;

const std::string kLibraryFile = platform::LibraryFileName(kFidelityFxLibrary);

// The expected numbers follow from a scale per quality of 1, 1.5, 1.7, 2 and 3, and from 8 phases
// times the square of the width ratio. Quality 2 gives 1920 / 1.7 = 1129.4, so 1129, and 8 x (1920
// / 1129)² = 23.1, so 23. Quality 7 is past the end and is treated like 4.
TEST(FsrSizesTest, EachQualityHasItsRenderSizeAndJitterPhases) {
  const struct {
    uint32_t quality;
    FsrSize render;
    uint32_t phases;
  } cases[] = {{0, {1920, 1080}, 8}, {1, {1280, 720}, 18}, {2, {1129, 635}, 23},
               {3, {960, 540}, 32},  {4, {640, 360}, 72},  {7, {640, 360}, 72}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quality);
    const FsrSize render = FsrRenderSize(1920, 1080, c.quality);
    EXPECT_EQ(render, c.render);
    EXPECT_EQ(FsrJitterPhaseCount(render.width, 1920), c.phases);
  }
  // A third of 2 is less than a pixel, and the size still comes out as 1x1, since a texture cannot
  // have a side of zero.
  EXPECT_EQ(FsrRenderSize(2, 2, 4), (FsrSize{1, 1}));
  // A width of zero must not be divided by, and a render width above the output's gives 8 x (1 /
  // 4)² = 0.5. Both end at one phase, so a caller can cycle through the sequence by remainder.
  EXPECT_EQ(FsrJitterPhaseCount(0, 0), 1u);
  EXPECT_EQ(FsrJitterPhaseCount(4, 1), 1u);
  EXPECT_EQ(FsrQualityName(1), "quality");
  EXPECT_EQ(FsrQualityName(9), "ultra performance");
}

TEST(FsrSizesTest, OnlyTheFormatsOfItsTableAreTaken) {
  EXPECT_EQ(FsrSurfaceFormat(Format::kRgba8Unorm), 10u);
  EXPECT_EQ(FsrSurfaceFormat(Format::kRgba16Float), 4u);
  EXPECT_EQ(FsrSurfaceFormat(Format::kBgra8UnormSrgb), 15u);
  // Zero is the answer for a format that is not taken. Depth kept as kD32Float is refused, which
  // is why the tests hand depth over as kR32Float.
  EXPECT_EQ(FsrSurfaceFormat(Format::kD32Float), 0u);
  EXPECT_EQ(FsrSurfaceFormat(Format::kRg8Unorm), 0u);
}

// The calls build on each other through last. Zero there means no earlier frame and gives 16.7.
// The step from 7 to 7.2 ms is raised to 1, the one from 7.2 to 14 ms passes as 6.8, and five
// seconds are cut to 100.
TEST(FsrSizesTest, AFrameTimeIsClampedAndTheFirstIsAFrameAt60Hz) {
  constexpr int64_t kMs = 1'000'000;
  int64_t last = 0;
  EXPECT_FLOAT_EQ(FrameTimeDelta(last, 7 * kMs), 16.7f);
  EXPECT_FLOAT_EQ(FrameTimeDelta(last, 7 * kMs + kMs / 5), 1.0f);
  EXPECT_FLOAT_EQ(FrameTimeDelta(last, 14 * kMs), 6.8f);
  EXPECT_FLOAT_EQ(FrameTimeDelta(last, 5014 * kMs), 100.0f);
  // The true time is stored, not the clamped one. Had the raised 1 ms been added instead, the
  // third call would have given 6 rather than 6.8.
  EXPECT_EQ(last, 5014 * kMs);
}

// Knows is passed as a plain function pointer and cannot capture anything, so the names it was
// asked for are kept outside it.
std::vector<std::string> asked;
ffx::VoidFunction Knows(void*, const char* name) {
  asked.push_back(name);
  // Its own address serves as a result that is not null. It is compared with null and not called
  // through the cast type.
  return std::string_view(name) == "vkCmdBlitImage2" ? reinterpret_cast<ffx::VoidFunction>(&Knows)
                                                     : nullptr;
}

// The name is tried as given first, and the short form follows if that finds nothing. KHR and EXT
// are cut off, NV is not, and a name that is nothing but the suffix is not shortened to an empty
// one. The recorded names check the order as well as the result.
TEST(FsrSizesTest, ADeviceFunctionWithAVendorSuffixIsAskedForAgainWithoutIt) {
  const struct {
    const char* name;
    bool found;
    std::vector<std::string> asked;
  } cases[] = {{"vkCmdBlitImage2KHR", true, {"vkCmdBlitImage2KHR", "vkCmdBlitImage2"}},
               {"vkCmdBlitImage2EXT", true, {"vkCmdBlitImage2EXT", "vkCmdBlitImage2"}},
               {"vkCmdBlitImage2", true, {"vkCmdBlitImage2"}},
               {"vkUnknownKHR", false, {"vkUnknownKHR", "vkUnknown"}},
               {"vkUnknownNV", false, {"vkUnknownNV"}},
               {"KHR", false, {"KHR"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    asked.clear();
    EXPECT_EQ(LookUpDeviceFunction(Knows, nullptr, c.name) != nullptr, c.found);
    EXPECT_EQ(asked, c.asked);
  }
}

// Adds a clock that the test moves by hand, so that frame times are exact, and pictures that live
// as long as the fixture.
class FsrTest : public test::FidelityFxTest {
 protected:
  // The clock of the binding, in nanoseconds.
  static inline int64_t now = 0;
  static int64_t Now() { return now; }

  void SetUp() override {
    FidelityFxTest::SetUp();
    // Being static, the time would otherwise carry over from the previous test. It does not start
    // at zero, because FrameTimeDelta reads an earlier time of zero as no earlier frame.
    now = 1'000'000'000;
    ASSERT_TRUE(fsr_.Load(render_device()));
  }

  // The result points at textures that the members own. Calling this again replaces them, so
  // inputs from an earlier call must not be used afterwards.
  Fsr::Inputs Inputs(Format color_format, uint32_t render_width, uint32_t render_height,
                     uint32_t display_width, uint32_t display_height) {
    color_ = MakeTarget(color_format, render_width, render_height);
    depth_ = MakeTarget(Format::kR32Float, render_width, render_height);
    motion_ = MakeTarget(Format::kRg16Float, render_width, render_height);
    output_ = MakeOutput(Format::kRgba8Unorm, display_width, display_height);
    return {.color = color_.get(),
            .depth = depth_.get(),
            .motion = motion_.get(),
            .output = output_.get(),
            .jitter_x = -0.25f,
            .jitter_y = 0.1667f,
            .near_plane = 0.1f,
            .far_plane = 1000,
            .vertical_fov = 1.0f};
  }

  Fsr fsr_{Now};
  Ref<gpu::Texture> color_, depth_, motion_, output_;
};

TEST_F(FsrTest, ADispatchHandsTheLibraryEverythingAndTheFirstStartsWithoutHistory) {
  const test::CapturedLog log;
  const Fsr::Inputs inputs = Inputs(Format::kRgba8Unorm, 1280, 720, 1920, 1080);
  ASSERT_TRUE(fsr_.Dispatch(context(), inputs));
  // The context is created by the first dispatch, not by Load, because the sizes and the colour
  // format are known only then.
  EXPECT_THAT(state_->calls, ElementsAre("create 0x10000", "query 0x6", "dispatch 0x10001"));
  EXPECT_TRUE(
      log.Contains("[kestrane] FSR 3.1: AMD's 3.1.4 double upscaler, 1280x720 to 1920x1080, LDR"))
      << log.Text();

  const gpu::NativeHandles handles = render_device().native_handles();
  EXPECT_EQ(state_->backend.device, handles.device);
  EXPECT_EQ(state_->backend.physical_device, handles.physical_device);
  // The library looks up device functions through the binding's own function instead of the
  // loader's.
  EXPECT_EQ(state_->backend.device_function_lookup, &FsrDeviceProcAddr);
  const ffx::UpscaleCreateDesc& create = state_->upscale_create;
  EXPECT_EQ(create.flags, ffx::upscale_flag::kNonLinearColorSpace);
  EXPECT_EQ(create.max_render_size.width, 1280u);
  EXPECT_EQ(create.max_render_size.height, 720u);
  EXPECT_EQ(create.max_upscale_size.width, 1920u);
  EXPECT_EQ(create.max_upscale_size.height, 1080u);
  EXPECT_NE(create.message, nullptr);

  const ffx::UpscaleDispatchDesc& dispatch = state_->upscale_dispatch;
  EXPECT_NE(dispatch.command_list, nullptr);
  // Format, usage and state are written as plain numbers, so the binding's constants are checked
  // against something other than themselves. The formats are the library's: 10 is what
  // FsrSurfaceFormat gives for kRgba8Unorm. The three inputs share usage and state; the output
  // differs in both because it is written.
  const struct {
    const ffx::Resource& resource;
    const Ref<gpu::Texture>& texture;
    uint32_t format, usage, state;
  } resources[] = {{dispatch.color, color_, 10, 0, 4},
                   {dispatch.depth, depth_, 28, 0, 4},
                   {dispatch.motion_vectors, motion_, 18, 0, 4},
                   {dispatch.output, output_, 10, 2, 2}};
  for (const auto& r : resources) {
    SCOPED_TRACE(r.format);
    EXPECT_EQ(r.resource.image, r.texture->native_image());
    EXPECT_EQ(r.resource.description.type, 2u);
    EXPECT_EQ(r.resource.description.format, r.format);
    EXPECT_EQ(r.resource.description.width, r.texture->width());
    EXPECT_EQ(r.resource.description.height, r.texture->height());
    EXPECT_EQ(r.resource.description.depth, 1u);
    EXPECT_EQ(r.resource.description.mip_count, 1u);
    EXPECT_EQ(r.resource.description.usage, r.usage);
    EXPECT_EQ(r.resource.state, r.state);
  }
  // These pictures are optional and have no counterpart in the inputs; a null image tells the
  // library that there is none.
  for (const ffx::Resource* absent :
       {&dispatch.exposure, &dispatch.reactive, &dispatch.transparency_and_composition}) {
    EXPECT_EQ(absent->image, nullptr);
  }
  EXPECT_FLOAT_EQ(dispatch.jitter_offset.x, -0.25f);
  EXPECT_FLOAT_EQ(dispatch.jitter_offset.y, 0.1667f);
  EXPECT_FLOAT_EQ(dispatch.motion_vector_scale.x, 1);
  EXPECT_FLOAT_EQ(dispatch.motion_vector_scale.y, 1);
  EXPECT_EQ(dispatch.render_size.width, 1280u);
  EXPECT_EQ(dispatch.upscale_size.height, 1080u);
  EXPECT_FALSE(dispatch.enable_sharpening);
  // No frame came before, so the time is the assumed 16.7 ms and not a difference from the clock's
  // start.
  EXPECT_FLOAT_EQ(dispatch.frame_time_delta, 16.7f);
  EXPECT_FLOAT_EQ(dispatch.pre_exposure, 1);
  // The inputs did not ask for a reset. A new context has no history to use, so the binding sets
  // it by itself.
  EXPECT_TRUE(dispatch.reset);
  EXPECT_FLOAT_EQ(dispatch.camera_near, 0.1f);
  EXPECT_FLOAT_EQ(dispatch.camera_far, 1000);
  EXPECT_FLOAT_EQ(dispatch.camera_fov_vertical, 1);
  EXPECT_FLOAT_EQ(dispatch.view_space_to_meters, 1);
  // The 8-bit colour is declared non-linear twice, here and in the flags at creation, and the two
  // have to agree.
  EXPECT_EQ(dispatch.flags, ffx::kDispatchNonLinearSrgb);
}

TEST_F(FsrTest, TheLibraryRecordsIntoTheContextsCommands) {
  constexpr uint32_t a = 0xFF0000FF, b = 0xFF00FF00, c = 0xFFFF0000, d = 0xFFFFFFFF;
  Fsr::Inputs inputs = Inputs(Format::kRgba8Unorm, 2, 2, 4, 4);
  // Replaces the empty colour target with known texels. The old texture's owner is gone with this,
  // so inputs.color has to be pointed at the new one before the dispatch.
  color_ = MakeTexture<uint32_t>(Format::kRgba8Unorm, 2, {a, b, c, d});
  inputs.color = color_.get();
  ASSERT_TRUE(fsr_.Dispatch(context(), inputs));
  // From 2x2 to 4x4 every texel fills a 2x2 block, hence a, a, b, b on two rows. The result can be
  // read back only if the double's commands went into the context's own command list.
  EXPECT_THAT(Read<uint32_t>(*output_),
              ElementsAre(a, a, b, b, a, a, b, b, c, c, d, d, c, c, d, d));
}

TEST_F(FsrTest, TheContextIsKeptWhileSizesAndFlagsStayAndOnlyThenTheCallerDecidesTheReset) {
  const test::CapturedLog log;
  Fsr::Inputs inputs = Inputs(Format::kRgba8Unorm, 8, 8, 16, 16);
  ASSERT_TRUE(fsr_.Dispatch(context(), inputs));
  state_->calls.clear();

  // Moves the clock by 0.2 ms, which is raised to 1. Sizes and flags are unchanged, so a dispatch
  // is the sole call, and its reset is the caller's false.
  now += 200'000;
  ASSERT_TRUE(fsr_.Dispatch(context(), inputs));
  EXPECT_THAT(state_->calls, ElementsAre("dispatch 0x10001"));
  EXPECT_FALSE(state_->upscale_dispatch.reset);
  EXPECT_FLOAT_EQ(state_->upscale_dispatch.frame_time_delta, 1);

  // A pause of five seconds is cut to 100 ms and does not cost the context. The reset that follows
  // comes from the inputs.
  now += 5'000'000'000;
  inputs.reset = true;
  ASSERT_TRUE(fsr_.Dispatch(context(), inputs));
  EXPECT_TRUE(state_->upscale_dispatch.reset);
  EXPECT_FLOAT_EQ(state_->upscale_dispatch.frame_time_delta, 100);

  // A new output size, then a float colour with inverted depth: a new context each time.
  const Ref<gpu::Texture> wider = MakeOutput(Format::kRgba8Unorm, 24, 16);
  inputs.output = wider.get();
  // Cleared so that the reset seen after the change of size can come from the new context alone.
  inputs.reset = false;
  state_->calls.clear();
  ASSERT_TRUE(fsr_.Dispatch(context(), inputs));
  EXPECT_THAT(state_->calls, ElementsAre("destroy", "create 0x10000", "dispatch 0x10001"));
  EXPECT_TRUE(state_->upscale_dispatch.reset);
  // The clock has not moved since the last dispatch. A kept time would give 0, raised to 1; 16.7
  // shows that the new context starts its timing afresh.
  EXPECT_FLOAT_EQ(state_->upscale_dispatch.frame_time_delta, 16.7f);
  EXPECT_EQ(state_->upscale_create.max_upscale_size.width, 24u);

  // The colour is still 8x8 and the output is the same, so the changed flags alone bring about the
  // new context.
  const Ref<gpu::Texture> hdr = MakeTarget(Format::kRgba16Float, 8, 8);
  inputs.color = hdr.get();
  inputs.inverted_depth = true;
  ASSERT_TRUE(fsr_.Dispatch(context(), inputs));
  EXPECT_EQ(state_->upscale_create.flags, 0x29u);
  EXPECT_EQ(fsr_.context_flags(), 0x29u);
  // Float colour is taken as linear, so the non-linear flag is gone from the dispatch as well.
  EXPECT_EQ(state_->upscale_dispatch.flags, 0u);
  EXPECT_TRUE(state_->upscale_dispatch.reset);
  // Three contexts, one version line: that of the first.
  EXPECT_EQ(log.Count("[kestrane] FSR 3.1: AMD's"), 1) << log.Text();
  EXPECT_TRUE(log.Contains("AMD's 3.1.4 double upscaler, 8x8 to 16x16, LDR"));
}

// Each block captures its own log, so a line from one failure cannot satisfy the next. The double
// keeps its results until they are changed, which is why create_result is set back before the
// dispatch is made to fail.
TEST_F(FsrTest, EachFailureIsLoggedAndReportedAndTheNextDispatchTriesAgain) {
  Fsr::Inputs inputs = Inputs(Format::kRgba8Unorm, 4, 4, 8, 8);
  {
    const test::CapturedLog log;
    state_->create_result = 5;
    EXPECT_FALSE(fsr_.Dispatch(context(), inputs));
    // No half-made context may remain, or the next dispatch would skip the creation.
    EXPECT_FALSE(fsr_.has_context());
    EXPECT_TRUE(
        log.Contains("[kestrane] FSR 3.1: the context could not be created (FidelityFX error 5)"));
  }
  {
    const test::CapturedLog log;
    state_->create_result = ffx::kOk;
    state_->dispatch_result = 7;
    EXPECT_FALSE(fsr_.Dispatch(context(), inputs));
    EXPECT_TRUE(log.Contains("[kestrane] FSR 3.1: the upscale failed (FidelityFX error 7)"));
  }
  {
    const test::CapturedLog log;
    state_->calls.clear();
    const Ref<gpu::Texture> two_channel = MakeTarget(Format::kRg8Unorm, 4, 4);
    Fsr::Inputs unusable = inputs;
    unusable.color = two_channel.get();
    EXPECT_FALSE(fsr_.Dispatch(context(), unusable));
    // The message prints the numbers of gpu::Format, not those of FsrSurfaceFormat: the
    // kRgba8Unorm output is 28 here and 10 to the library.
    EXPECT_TRUE(
        log.Contains("[kestrane] FSR 3.1: a format it does not take (color 49, output 28)"));
    unusable = inputs;
    unusable.motion = nullptr;
    EXPECT_FALSE(fsr_.Dispatch(context(), unusable));
    // Covers both refusals, the format and the missing motion: the inputs are checked before the
    // library hears of them.
    EXPECT_TRUE(state_->calls.empty());
  }
  state_->dispatch_result = ffx::kOk;
  // Nothing has to be loaded or cleared after a failure; the same object and the same inputs work
  // once the library does.
  EXPECT_TRUE(fsr_.Dispatch(context(), inputs));
}

// The limit counts messages of both types together: 20 errors and 6 warnings make 26, so 6 of the
// last 20 warnings still fit below 32.
TEST_F(FsrTest, OnlyTheFirst32MessagesOfTheLibraryAreLoggedInAsciiErrorsAsErrors) {
  const Fsr::Inputs inputs = Inputs(Format::kRgba8Unorm, 4, 4, 8, 8);
  // The double repeats its message within a single dispatch, so one call sends count messages of
  // one type.
  const auto send = [&](uint32_t type, std::u16string text, uint32_t count) {
    state_->message_type = type;
    state_->message = std::move(text);
    state_->messages_per_dispatch = count;
    ASSERT_TRUE(fsr_.Dispatch(context(), inputs));
  };
  {
    // This log captures from the error level up. Type 0 appears in it and type 1 does not, though
    // the unseen warnings still count towards the limit.
    const test::CapturedLog errors(qor::LogLevel::kError);
    send(0, u"Depth \u00e9t\u00e9 off", 20);
    EXPECT_EQ(errors.Count("[kestrane] FSR 3.1: Depth ?t? off"), 20) << errors.Text();
    send(1, u"Warned", 6);
    EXPECT_EQ(errors.Count("[kestrane] FSR 3.1: Warned"), 0);
  }
  const test::CapturedLog log;
  send(1, u"Warned", 20);
  EXPECT_EQ(log.Count("[kestrane] FSR 3.1: Warned"), 6) << log.Text();
}

TEST_F(FsrTest, WithoutTheLibraryBesideItNothingIsLoadedNorDispatched) {
  const test::TempFolder empty;
  const test::CapturedLog log;
  // A fresh binding is needed, as fsr_ was loaded with the double in SetUp.
  Fsr fsr;
  EXPECT_FALSE(fsr.Load(render_device(), empty.path()));
  EXPECT_TRUE(log.Contains("[kestrane] FSR 3.1: " + kLibraryFile +
                           " is not next to the game's executable"));
  const Fsr::Inputs inputs = Inputs(Format::kRgba8Unorm, 4, 4, 8, 8);
  EXPECT_FALSE(fsr.Dispatch(context(), inputs));
  EXPECT_TRUE(state_->calls.empty());
}

TEST_F(FsrTest, WithoutAFolderTheLibraryIsNotLookedForAnywhere) {
  // The working folder holds the library, as a search path would.
  const std::filesystem::path earlier = std::filesystem::current_path();
  // The working folder belongs to the whole process and would affect later tests. The checks up to
  // its restoration are EXPECTs, because a failing ASSERT would return before it is put back.
  std::filesystem::current_path(kDoubleFile.parent_path());
  const test::CapturedLog log;
  Fsr fsr;
  // An empty path must not turn into a bare file name, which the system's loader would look for
  // along its search path.
  EXPECT_FALSE(fsr.Load(render_device(), platform::Path()));
  FrameGenerationLibrary generation;
  EXPECT_FALSE(generation.Load(render_device(), platform::Path()));
  std::filesystem::current_path(earlier);
  for (const std::string subject : {"FSR 3.1", "frame generation"}) {
    EXPECT_TRUE(log.Contains("[kestrane] " + subject + ": " + kLibraryFile +
                             " is not next to the game's executable"))
        << log.Text();
  }
}

TEST_F(FsrTest, ALibraryWithoutAnEntryPointIsRefusedAndLetGoEvenInADeepFolder) {
  // Deeper than the 260 characters of a short Windows path, so that the library is only found
  // through the whole of it.
  const test::TempFolder temp;
  // Adds folders of 40 letters until the path is longer than 300 characters, whatever the length
  // of the temporary folder.
  platform::Path folder = temp.path();
  while (folder.native().size() <= 300) folder /= std::string(40, 'd');
  ASSERT_FALSE(platform::CreateFolders(folder));
  const platform::Path incomplete = folder / kLibraryFile;
  // This double lacks the query, where the frame-generation test uses one without the
  // configuration. Either gap makes the whole library unusable.
  ASSERT_FALSE(platform::CopyOneFile(
      platform::ExecutableFolder() / platform::LibraryFileName("fidelityfx_double_without_query"),
      incomplete));
  const test::CapturedLog log;
  Fsr fsr;
  EXPECT_FALSE(fsr.Load(render_device(), folder));
  EXPECT_TRUE(log.Contains("[kestrane] FSR 3.1: " + kLibraryFile +
                           " or the Vulkan loader lacks an entry point"))
      << log.Text();
  // A library still loaded could not be removed on Windows.
  EXPECT_FALSE(platform::Remove(incomplete));
  // Removal without an error is not taken as proof; the file must really be gone.
  EXPECT_FALSE(platform::Exists(incomplete));
}

}  // namespace
}  // namespace kestrane
