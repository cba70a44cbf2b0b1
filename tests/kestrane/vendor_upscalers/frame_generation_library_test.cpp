// The frame-generation binding, against the double of the library and a real device.
#include "kestrane/src/vendor_upscalers/frame_generation_library.h"

#include <gmock/gmock.h>

#include "platform/files.h"
#include "tests/kestrane/vendor_upscalers/fidelityfx_fixture.h"
#include "tests/support/files.h"
#include "tests/support/runtime/captured_log.h"

namespace kestrane {
namespace {

using gpu::Format;
using testing::ElementsAre;

// Each test gets a binding that has loaded the double but has no context yet; tests that record
// passes create one first. As a member of the derived class, library_ is destroyed before the
// base's handle on the double.
class FrameGenerationLibraryTest : public test::FidelityFxTest {
 protected:
  void SetUp() override {
    FidelityFxTest::SetUp();
    ASSERT_TRUE(library_.Load(render_device()));
  }

  FrameGenerationLibrary library_;
};

TEST_F(FrameGenerationLibraryTest, TheContextIsMadeForThePictureAndTheViewAndSendsItsMessages) {
  const test::CapturedLog log;
  ASSERT_TRUE(library_.CreateContext(1920, 1080, 1280, 720));
  // The version query belongs to the first creation. The second one further down repeats the
  // create and configure calls without it.
  EXPECT_THAT(state_->calls, ElementsAre("create 0x20001", "configure 0x1", "query 0x6"));
  EXPECT_TRUE(
      log.Contains("[kestrane] frame generation: AMD's 3.1.4 double, from a 1280x720 view "
                   "into a 1920x1080 picture"))
      << log.Text();
  // This refers to the double's own record, which the next creation overwrites, so these values
  // are checked before CreateContext is called again.
  const ffx::FrameGenerationCreateDesc& create = state_->frame_generation_create;
  EXPECT_EQ(create.flags, 0u);
  // CreateContext takes the picture's size first and the view's second: 1920 is the display width,
  // 720 the render height. Swapped pairs would show here.
  EXPECT_EQ(create.display_size.width, 1920u);
  EXPECT_EQ(create.max_render_size.height, 720u);
  EXPECT_EQ(create.back_buffer_format, ffx::surface_format::kRgba8Unorm);
  EXPECT_EQ(state_->backend.device, render_device().native_handles().device);
  EXPECT_EQ(state_->global_debug.debug_level, 2u);

  // Made again: the version was told once.
  ASSERT_TRUE(library_.CreateContext(960, 540, 640, 360));
  EXPECT_EQ(log.Count("[kestrane] frame generation: AMD's"), 1);
  // Skips the three calls of the first creation. The old context has to be destroyed before its
  // successor is created.
  EXPECT_THAT(std::vector(state_->calls.begin() + 3, state_->calls.end()),
              ElementsAre("destroy", "create 0x20001", "configure 0x1"));
  EXPECT_EQ(library_.display_width(), 960u);
  EXPECT_EQ(library_.render_height(), 360u);

  // U+2192 lies outside ASCII and is logged as a question mark. One dispatch sends 40 such
  // messages, and the log takes 32 of them, so a library that reports something every frame cannot
  // flood it.
  state_->message = u"Frame \u2192 lost";
  state_->messages_per_dispatch = 40;
  const auto depth = MakeTarget(Format::kR32Float, 8, 8);
  const auto motion = MakeTarget(Format::kRg16Float, 8, 8);
  ASSERT_TRUE(library_.RecordPrepare(context(), {.depth = depth.get(), .motion = motion.get()}));
  EXPECT_EQ(log.Count("[kestrane] frame generation: Frame ? lost"), 32);
}

TEST_F(FrameGenerationLibraryTest, APreparePassHandsOverTheViewsDepthMotionAndCamera) {
  // The picture is 16x8 and the view 8x4, so a render size taken from the wrong pair would not
  // pass as 8x4 below.
  ASSERT_TRUE(library_.CreateContext(16, 8, 8, 4));
  const auto depth = MakeTarget(Format::kR32Float, 8, 4);
  const auto motion = MakeTarget(Format::kRg16Float, 8, 4);
  // Nearly all values differ from one another and from zero, so that a field left out or filled
  // from its neighbour is noticed.
  ASSERT_TRUE(library_.RecordPrepare(context(), {.frame_id = 9,
                                                 .depth = depth.get(),
                                                 .motion = motion.get(),
                                                 .jitter_x = 0.25f,
                                                 .jitter_y = -0.125f,
                                                 .frame_time_ms = 33.3f,
                                                 .near_plane = 0.5f,
                                                 .far_plane = 500,
                                                 .vertical_fov = 1.2f}));
  const ffx::FrameGenerationPrepareDesc& prepare = state_->frame_generation_prepare;
  EXPECT_EQ(prepare.frame_id, 9u);
  EXPECT_EQ(prepare.flags, 0u);
  EXPECT_NE(prepare.command_list, nullptr);
  EXPECT_EQ(prepare.render_size.width, 8u);
  EXPECT_EQ(prepare.render_size.height, 4u);
  EXPECT_FLOAT_EQ(prepare.jitter_offset.y, -0.125f);
  // Motion is handed over unscaled, whatever the size of the view.
  EXPECT_FLOAT_EQ(prepare.motion_vector_scale.x, 1);
  EXPECT_FLOAT_EQ(prepare.frame_time_delta, 33.3f);
  EXPECT_FLOAT_EQ(prepare.camera_near, 0.5f);
  EXPECT_FLOAT_EQ(prepare.camera_far, 500);
  EXPECT_FLOAT_EQ(prepare.camera_fov_vertical, 1.2f);
  EXPECT_FLOAT_EQ(prepare.view_space_to_meters, 1);
  EXPECT_EQ(prepare.depth.image, depth->native_image());
  EXPECT_EQ(prepare.depth.description.format, ffx::surface_format::kR32Float);
  EXPECT_EQ(prepare.motion_vectors.description.format, ffx::surface_format::kRg16Float);
  // Depth and motion were made as drawing targets, yet the library is told that it finds them
  // readable by compute shaders.
  EXPECT_EQ(prepare.motion_vectors.state, ffx::kStateComputeRead);
}

TEST_F(FrameGenerationLibraryTest, AGenerationIsConfiguredAndWritesTheOutput) {
  ASSERT_TRUE(library_.CreateContext(2, 2, 2, 2));
  // Four different texels, so that a flipped or shifted copy would not compare equal.
  const std::vector<uint32_t> texels = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFF123456};
  const auto picture = MakeTexture<uint32_t>(Format::kRgba8Unorm, 2, texels);
  const auto hudless = MakeTarget(Format::kBgra8Unorm, 2, 2);
  const auto output = MakeOutput(Format::kRgba8Unorm, 2, 2);
  // Drops the calls that creating the context made, leaving those of the generation.
  state_->calls.clear();
  ASSERT_TRUE(library_.RecordGenerate(context(), {.frame_id = 4,
                                                  .picture = picture.get(),
                                                  .hudless = hudless.get(),
                                                  .output = output.get(),
                                                  .rect = {0, 1, 2, 1},
                                                  .reset = true}));
  // The configuration goes first because it carries the HUD-less picture, the rectangle and the
  // frame number that the dispatch relies on. It is sent with each generation, not once per
  // context.
  EXPECT_THAT(state_->calls, ElementsAre("configure 0x20002", "dispatch 0x20003"));
  // The double copies the whole picture, row 0 included, although the rectangle {0, 1, 2, 1}
  // covers the lower row alone. The rectangle is therefore checked through the descriptors, and
  // the texels show that the commands reached the context and ran.
  EXPECT_EQ(Read<uint32_t>(*output), texels);

  const ffx::FrameGenerationConfigureDesc& configure = state_->frame_generation_configure;
  // With neither a swap chain nor callbacks, presenting stays outside the library, and the binding
  // issues the dispatch itself.
  EXPECT_EQ(configure.swap_chain, nullptr);
  EXPECT_EQ(configure.present_callback, nullptr);
  EXPECT_EQ(configure.generation_callback, nullptr);
  EXPECT_TRUE(configure.generation_enabled);
  EXPECT_FALSE(configure.allow_async_work);
  EXPECT_EQ(configure.hudless_color.image, hudless->native_image());
  EXPECT_EQ(configure.hudless_color.description.format, ffx::surface_format::kBgra8Unorm);
  EXPECT_EQ(configure.flags, 0x8u);
  EXPECT_FALSE(configure.only_present_generated);
  // The rectangle reads left, top, width, height: {0, 1, 2, 1} starts at row 1 and is one row
  // high. Both the configuration and the dispatch receive it.
  EXPECT_EQ(configure.generation_rect.top, 1);
  EXPECT_EQ(configure.generation_rect.height, 1);
  EXPECT_EQ(configure.frame_id, 4u);

  const ffx::FrameGenerationDispatchDesc& dispatch = state_->frame_generation_dispatch;
  EXPECT_NE(dispatch.command_list, nullptr);
  EXPECT_EQ(dispatch.present_color.image, picture->native_image());
  EXPECT_EQ(dispatch.present_color.state, ffx::kStateComputeRead);
  EXPECT_EQ(dispatch.outputs[0].image, output->native_image());
  EXPECT_EQ(dispatch.outputs[0].description.usage, ffx::kUsageUnorderedAccess);
  EXPECT_EQ(dispatch.outputs[0].state, ffx::kStateUnorderedAccess);
  // The outputs are an array of which one entry is filled, in step with the single generated frame
  // asked for below.
  EXPECT_EQ(dispatch.outputs[1].image, nullptr);
  EXPECT_EQ(dispatch.generated_frames, 1u);
  EXPECT_TRUE(dispatch.reset);
  EXPECT_EQ(dispatch.back_buffer_transfer_function, 0u);
  EXPECT_FLOAT_EQ(dispatch.luminance_range[1], 1);
  EXPECT_EQ(dispatch.generation_rect.width, 2);
  EXPECT_EQ(dispatch.frame_id, 4u);

  // Without a HUD-less picture the configuration names none.
  ASSERT_TRUE(
      library_.RecordGenerate(context(), {.picture = picture.get(), .output = output.get()}));
  // The generation before this one did name a HUD-less picture, so null here shows that nothing of
  // the earlier configuration is carried over.
  EXPECT_EQ(state_->frame_generation_configure.hudless_color.image, nullptr);
}

// The messages for a failed prepare pass and a failed dispatch are held back for the whole
// process, not per binding. A new test that makes either fail would use up the single line, and
// the counts here would then depend on the order of the tests.
TEST_F(FrameGenerationLibraryTest, RefusalsAreReportedEachTimeAndLoggedOnceInTheProcess) {
  const auto depth = MakeTarget(Format::kR32Float, 2, 2);
  const auto motion = MakeTarget(Format::kRg16Float, 2, 2);
  const auto output = MakeOutput(Format::kRgba8Unorm, 2, 2);
  const FrameGenerationLibrary::Prepare prepare = {.depth = depth.get(), .motion = motion.get()};
  const FrameGenerationLibrary::Generate generate = {.picture = depth.get(),
                                                     .output = output.get()};
  EXPECT_FALSE(library_.RecordPrepare(context(), prepare));  // No context yet.

  const test::CapturedLog log;
  state_->create_result = 3;
  // A failed creation leaves the binding usable: once the double answers kOk, the same object
  // creates its context without being loaded again.
  EXPECT_FALSE(library_.CreateContext(2, 2, 2, 2));
  EXPECT_TRUE(log.Contains(
      "[kestrane] frame generation: the context could not be created (FidelityFX error 3)"));
  state_->create_result = ffx::kOk;
  ASSERT_TRUE(library_.CreateContext(2, 2, 2, 2));

  state_->dispatch_result = 6;
  // Two rounds, because the return value and the log differ: each call returns false, while the
  // second failure of a kind adds no line.
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(library_.RecordPrepare(context(), prepare));
    EXPECT_FALSE(library_.RecordGenerate(context(), generate));
  }
  // No other test makes them fail.
  EXPECT_EQ(log.Count("[kestrane] frame generation: the prepare pass failed (FidelityFX error 6)"),
            1);
  EXPECT_EQ(log.Count("[kestrane] frame generation: the dispatch failed (FidelityFX error 6)"), 1);
  EXPECT_FALSE(library_.RecordPrepare(context(), {.depth = depth.get()}));
}

TEST_F(FrameGenerationLibraryTest, ALibraryWithoutConfigurationIsRefusedAndLetGo) {
  const test::TempFolder folder;
  // The incomplete double is copied under the real library's name, since that is the name Load
  // looks for in the folder it is given.
  const std::string file = platform::LibraryFileName(kFidelityFxLibrary);
  // CopyOneFile returns an error, so false means that the copy succeeded. Remove below is read the
  // same way.
  ASSERT_FALSE(
      platform::CopyOneFile(platform::ExecutableFolder() /
                                platform::LibraryFileName("fidelityfx_double_without_configure"),
                            folder / file));
  const test::CapturedLog log;
  // A binding of its own, since library_ already holds the complete double from SetUp. It is
  // declared after the folder and so is gone before the folder is cleaned up.
  FrameGenerationLibrary library;
  EXPECT_FALSE(library.Load(render_device(), folder.path()));
  EXPECT_FALSE(library.loaded());
  EXPECT_TRUE(log.Contains("[kestrane] frame generation: " + file +
                           " or the Vulkan loader lacks an entry point"))
      << log.Text();
  // A library still loaded could not be removed on Windows.
  EXPECT_FALSE(platform::Remove(folder / file));
}

TEST_F(FrameGenerationLibraryTest, WithoutTheLibraryBesideItNothingIsLoaded) {
  const test::TempFolder empty;
  const test::CapturedLog log;
  FrameGenerationLibrary library;
  EXPECT_FALSE(library.Load(render_device(), empty.path()));
  // Without a loaded library there are no entry points to call, so creation has to answer false
  // rather than reach for them.
  EXPECT_FALSE(library.CreateContext(2, 2, 2, 2));
  EXPECT_TRUE(
      log.Contains("[kestrane] frame generation: " + platform::LibraryFileName(kFidelityFxLibrary) +
                   " is not next to the game's executable"));
}

}  // namespace
}  // namespace kestrane
