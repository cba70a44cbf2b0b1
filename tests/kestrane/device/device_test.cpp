// The device without a window, and the renderer's options.

#include "kestrane/src/device/device.h"

#include <gmock/gmock.h>

#include "kestrane/src/device/options.h"
#include "tests/support/gpu/gpu_test.h"
#include "tests/support/runtime/captured_log.h"
#include "tests/support/runtime/scoped_flag.h"

namespace kestrane {
namespace {

using gpu::AdapterInfo;

// The empty SetUp leaves it to each test to create the device, with the adapter values and flags
// that it needs already in place.
class DeviceTest : public test::GpuTest {
 protected:
  void SetUp() override {}
};

TEST_F(DeviceTest, PicksTheAdapterThatIsNamedAndIgnoresANameThatIsNotWellFormed) {
  // The flag is the vendor and device number in hexadecimal, printed back in capitals. The rows
  // without a line have trailing text, a missing half or a zero vendor; they must log nothing
  // about the flag, as if it were not set.
  const struct {
    const char* flag;
    const char* line;
  } cases[] = {{"10de:2684", "gpu_adapter 10DE:2684: Named"},
               {"10de:2685", "gpu_adapter 10DE:2685 not found among the Vulkan devices"},
               {"10de:2684x"},
               {"10de"},
               {"0:2684"}};
  for (const auto& c : cases) {
    const test::ScopedFlag adapter("gpu_adapter", c.flag);
    const test::ScopedFlag library("kestrane_pipeline_library", "off");
    const test::CapturedLog log;
    // The callback rewrites what the driver reported, so the result does not depend on the GPU in
    // the machine.
    CreateDevice({[](AdapterInfo& info) {
      info.name = "Named";
      info.vendor_id = 0x10DE;
      info.device_id = 0x2684;
      info.driver_version = 0xABC;
      info.pipeline_cache_uuid = {0x01, 0xEF};
    }});
    EXPECT_EQ(log.Count(c.line ? c.line : "gpu_adapter"), c.line ? 1 : 0) << log.Text();
    EXPECT_TRUE(log.Contains("Vulkan device on Named, without a window"));
  }
  // The last part is the 16-byte UUID in hexadecimal: two bytes are set, and the other 14 make 28
  // zeros.
  EXPECT_EQ(device().DriverText(), "10de 2684 00000abc 01ef" + std::string(28, '0'));
}

TEST_F(DeviceTest, SaysWhyPipelinesAreNotLinkedFromParts) {
  // Under "auto" the vendor decides, under "on" the device's abilities do, and a single thing
  // lacking is enough for "off". The spelling "True" counts as false for the dynamic rendering
  // flag, which also moves drawing to render passes. Lacking Vulkan 1.3 rules out the linking
  // while dynamic rendering stays in use.
  const struct {
    const char* library;
    const char* dynamic_rendering;
    void (*adjust)(AdapterInfo&);
    std::string verdict;
    std::string passes = "dynamic rendering";
  } cases[] = {
      {"auto", "true", [](AdapterInfo& a) { a.vendor_id = gpu::kVendorNvidia; }, "on"},
      {"auto", "true", [](AdapterInfo& a) { a.vendor_id = gpu::kVendorAmd; }, "off: no NVIDIA GPU"},
      {"off", "true", nullptr, "off: kestrane_pipeline_library off"},
      {"on", "True", nullptr, "off: dynamic rendering off",
       "render passes (kestrane_dynamic_rendering off)"},
      {"on", "true",
       [](AdapterInfo& a) {
         a.api_version = {1, 2};
       },
       "off: Vulkan 1.3 missing"},
      {"on", "true", [](AdapterInfo& a) { a.features.pipeline_library = false; },
       "off: the driver has no graphics pipeline libraries"},
      {"on", "true", [](AdapterInfo& a) { a.features.pipeline_library_fast_linking = false; },
       "off: the driver's graphics pipeline libraries have no fast linking"},
      {"on", "true", [](AdapterInfo& a) { a.features.dynamic_rendering = false; },
       "off: the device has no dynamic rendering",
       "render passes: the device has no dynamic rendering"},
  };
  for (const auto& c : cases) {
    const test::ScopedFlag library("kestrane_pipeline_library", c.library);
    const test::ScopedFlag rendering("kestrane_dynamic_rendering", c.dynamic_rendering);
    const test::CapturedLog log;
    CreateDevice({c.adjust});
    EXPECT_TRUE(log.Contains("D132): " + c.verdict)) << log.Text();
    EXPECT_TRUE(log.Contains("drawing with " + c.passes)) << log.Text();
    // The device must act on the same verdict that it logs.
    EXPECT_EQ(device().pipeline_library(), c.verdict == "on");
  }
}

TEST_F(DeviceTest, FailsWithAMessageWhenNoAdapterWillDo) {
  const test::CapturedLog log;
  // Built directly with every adapter marked unusable, so that the failure of Create itself can be
  // observed.
  Device device({.capabilities = {[](AdapterInfo& info) { info.usable = false; }}});
  EXPECT_FALSE(device.Create(nullptr, false, 0));
  EXPECT_TRUE(log.Contains("[kestrane] could not create the Vulkan device"));
}

TEST_F(DeviceTest, StaysAtMostTwoFramesAheadAlsoOfTheRecordThread) {
  CreateDevice();
  // This and the Present below are frames 1 and 2, which is why the loop starts at 3. Both are
  // counted as executed before the wait is first used.
  EXPECT_EQ(device().FinishFrame(), 0);
  EXPECT_EQ(device().Present(/*wait=*/true, /*show=*/false), 0);
  for (int i = 0; i < 2; ++i) device().CountExecutedFrame();

  queue().SetThreaded(true);
  for (uint64_t frame = 3; frame <= 50; ++frame) {
    // The frame is counted here, before the record thread gets to present it. The wait must
    // therefore also hold back for frames that are queued but not yet signalled.
    device().CountExecutedFrame();
    queue().Run([this](gpu::Context&) { device().Present(/*wait=*/false, /*show=*/false); });
    queue().SubmitNow();
    device().WaitExecutedFramesInFlight();
    // After the wait for frame 3, frame 1 has to be complete, and so on up to 48 for frame 50.
    ASSERT_GE(device().frame_fence().CompletedValue(), frame - 2);
  }
  EXPECT_EQ(device().FrameStats().frames_signalled, 50);
}

TEST(Options, ParseAndPrintAsTheConfigurationFilesExpect) {
  // A refused text leaves the value as it was. Integers may be followed by other text but not led
  // by a plus sign, and 2147483648 is one more than a signed 32-bit integer holds. Floats may have
  // a space before but not after. "TRUE" is accepted yet means false, while "yes" means true.
  const struct {
    const char* name;
    const char* text;
    bool taken;
    const char* printed;
  } cases[] = {{"kestrane_thread", "TRUE", true, "false"},
               {"kestrane", "yes", true, "true"},
               {"kestrane_upload_ahead", "12abc", true, "12"},
               {"kestrane_upload_ahead", "+5", false, "256"},
               {"kestrane_upload_ahead", "2147483648", false, "256"},
               {"kestrane_sharpness", " 1e-1", true, "0.100000"},
               {"kestrane_ao_bright", "0.5 ", false, "0.850000"},
               {"kestrane_ao", "anything", true, "anything"},
               {"kestrane_pipeline_library", "maybe", false, "auto"}};
  for (const auto& c : cases) {
    // Puts the old value back after each row; otherwise the 12 taken by one row would show in the
    // next, which expects 256.
    const test::ScopedFlag restore(c.name, qor::cvar::GetFlagByName(c.name));
    EXPECT_EQ(qor::cvar::SetFlagByName(c.name, c.text), c.taken) << c.text;
    EXPECT_EQ(qor::cvar::GetFlagByName(c.name), c.printed) << c.text;
  }
  const test::ScopedFlag scale("kestrane_scene_scale", "0.5");
  // The typed accessor must see a value that was set as text.
  EXPECT_EQ(cvars::kestrane_scene_scale(), 0.5);
}

}  // namespace
}  // namespace kestrane
