// Shared layouts, compilation in the background, linking from parts, and the driver's cache.

#include <gmock/gmock.h>

#include "tests/support/gpu/drawing_test.h"
#include "tests/support/runtime/scoped_flag.h"
#include "tests/support/wait.h"

namespace kestrane::gpu {
namespace {

using testing::ElementsAre;
using testing::FieldsAre;
using testing::HasSubstr;

// One float per pixel, so that results such as 15 or 9 can be compared without rounding.
constexpr TargetFormats kFloatTarget = {.colors = {Format::kR32Float}};

// Most tests here make their pipelines through the render device directly, since the options, the
// status and the cache are what they examine.
class PipelineTest : public test::DrawingTest {
 protected:
  // Draws into a new target of one pixel and gives back its red. Each call therefore starts from 0
  // and shows nothing of an earlier pipeline. The set may be null for a shader that uses no
  // resources.
  float DrawWith(Pipeline& pipeline, BindingSet* set = nullptr) {
    const Ref<Texture> target = MakeTarget(Format::kR32Float, 1, 1);
    context().SetColorTarget(target->TargetView());
    context().SetPipeline(&pipeline);
    context().SetBindings(set);
    context().Draw(3);
    return Read<float>(*target).at(0);
  }

  // As large as the game's, of which a shader uses little.
  Ref<BindingLayout> MakeLargeLayout() {
    // Names are the prefix and a number from 0, such as Constants3 or t31. The vertex stage gets
    // 21 resources and the pixel stage 53. Names up to t7 and s7, as well as the constants, occur
    // in both stages.
    std::vector<Resource> resources;
    const auto add = [&](ShaderStage stage, const char* prefix, int count, ResourceKind kind) {
      for (int i = 0; i < count; ++i)
        resources.push_back({stage, prefix + std::to_string(i), kind});
    };
    for (const ShaderStage stage : {ShaderStage::kVertex, ShaderStage::kPixel}) {
      const bool is_pixel = stage == ShaderStage::kPixel;
      add(stage, "Memory", 1, ResourceKind::kReadBuffer);
      add(stage, "Constants", 4, ResourceKind::kConstants);
      add(stage, "t", is_pixel ? 32 : 8, ResourceKind::kTexture);
      add(stage, "s", is_pixel ? 16 : 8, ResourceKind::kSampler);
    }
    return render_device().CreateBindingLayout("large", resources);
  }
};

TEST_F(PipelineTest, OneSetServesEveryPipelineOfASharedLayout) {
  // Two stand for a device with too few dynamic offsets for the layout.
  for (const uint32_t dynamic_buffers : {8, 2}) {
    CreateDevice(
        {[=](AdapterInfo& info) { info.limits.max_dynamic_uniform_buffers = dynamic_buffers; }});
    const Ref<BindingLayout> layout = MakeLargeLayout();
    const Ref<BindingSet> set = layout->CreateSet();
    const Ref<Buffer> constants = render_device().CreateConstantBuffer("constants", 16);
    // Constants3 exists in both stages, so the slot is looked up with its stage. t31 and s15 exist
    // in the pixel stage alone, and their names are enough.
    set->Set(layout->Find(ShaderStage::kPixel, "Constants3"), constants.get());
    set->Set("t31", MakeTexture<float>(Format::kR32Float, 2, {10, 20})->SampledView());
    set->Set("s15", render_device().CreateSampler(kLinearClamp).get());

    const auto make = [&](std::string_view body) {
      // The binding numbers 0 to 3 are the shader's own and differ from the layout's order, so
      // resources have to be matched by name. No body reads t0, and its slot is left empty: that
      // must not stop the draw.
      GraphicsPipelineDesc desc = FullScreen(body, kFloatTarget,
                                             "layout(binding = 0) uniform Constants3 { float u; };"
                                             "layout(binding = 1) uniform texture2D t31;"
                                             "layout(binding = 2) uniform sampler s15;"
                                             "layout(binding = 3) uniform texture2D t0;");
      desc.options.layout = layout;
      return render_device().CreateGraphicsPipeline(desc);
    };
    context().Write(*constants, 0.5f);
    // The texels 10 and 20 have their centres at 0.25 and 0.75, so linear filtering at 0.5 gives
    // 15.
    EXPECT_EQ(DrawWith(*make("color = texture(sampler2D(t31, s15), vec2(u));"), set.get()), 15);
    context().Write(*constants, 2.0f);
    // A second pipeline with the same set, which was not filled again. It uses the constants alone
    // and sees the value written since.
    EXPECT_EQ(DrawWith(*make("color = vec4(u);"), set.get()), 2);
  }
}

TEST_F(PipelineTest, AShaderThatDoesNotFitItsLayoutIsRefused) {
  GraphicsPipelineDesc desc =
      FullScreen("color = vec4(u);", kFloatTarget, "layout(binding = 0) uniform t0 { float u; };");
  desc.options.layout = MakeLargeLayout();
  EXPECT_FALSE(render_device().CreateGraphicsPipeline(desc));
  EXPECT_THAT(TakeReports(), ElementsAre(HasSubstr("no place for 't0'")));
}

TEST_F(PipelineTest, APipelineOfKnownPartsIsReadyAtOnceAndIsReplacedByTheWhole) {
  const test::ScopedFlag library("kestrane_pipeline_library", "on");
  CreateDevice();
  GraphicsPipelineDesc desc = FullScreen("color = vec4(3);", kFloatTarget);
  // Linking needs a shared layout, and the shader uses no resources, so an empty one will do.
  desc.options = {.layout = render_device().CreateBindingLayout("empty", {}),
                  .asynchronous = true,
                  .link_from_parts = true};
  const Ref<Pipeline> first = render_device().CreateGraphicsPipeline(desc);
  // None of the parts exist yet, so this pipeline may take its time in the background. The second
  // one below gets no such wait.
  ASSERT_TRUE(test::Eventually([&] { return first->status() == PipelineStatus::kReady; }));
  EXPECT_EQ(DrawWith(*first), 3);

  // Changes the blending and nothing else, so three of the four parts can be taken from the first
  // pipeline. The source is multiplied by itself, 3 * 3 = 9, and the target adds nothing because
  // it starts at 0.
  desc.blend[0] = {.enable = true, .src = BlendFactor::kSrcColor};
  const Ref<Pipeline> second = render_device().CreateGraphicsPipeline(desc);
  ASSERT_EQ(second->status(), PipelineStatus::kReady);
  EXPECT_EQ(DrawWith(*second), 9);

  // The whole pipelines are built in the background, so the counts are settled only after this
  // wait. Four parts made for the first and one for the second give 5, with 3 reused.
  render_device().WaitForCompilation();
  EXPECT_THAT(device().PipelineLibraryStats(),
              FieldsAre(/*made*/ 5, /*reused*/ 3, /*linked*/ 2, /*replaced*/ 2, /*whole*/ 0));
  // Draws once more now that the linked pipeline has been replaced: the result must not change.
  EXPECT_EQ(DrawWith(*second), 9);
}

TEST_F(PipelineTest, NoPipelineIsLeftCompilingWhenTheDeviceGoes) {
  GraphicsPipelineDesc desc = FullScreen("color = vec4(1);", kFloatTarget);
  desc.options.asynchronous = true;
  std::vector<Ref<Pipeline>> pipelines;
  // Enough pipelines that some are likely to be still waiting or compiling when the device is
  // replaced.
  for (int i = 0; i < 32; ++i) pipelines.push_back(render_device().CreateGraphicsPipeline(desc));
  CreateDevice();
  for (const Ref<Pipeline>& pipeline : pipelines) {
    // Either outcome will do, finished or given up. A pipeline left in kCompiling would keep its
    // holder waiting for a device that is gone.
    EXPECT_NE(pipeline->status(), PipelineStatus::kCompiling);
  }
}

TEST_F(PipelineTest, ADamagedOrForeignCacheBlobGivesAnEmptyCache) {
  // The header of a Vulkan pipeline cache begins with two 4-byte fields, its size and its version,
  // and the vendor ID follows them.
  constexpr size_t kVendorIdOffset = 8;
  const std::vector<uint8_t> empty = render_device().CreatePipelineCache()->GetData();
  ASSERT_GT(empty.size(), kVendorIdOffset);
  std::vector<uint8_t> foreign = empty;
  // One flipped bit is enough to make the blob another vendor's. The size check above keeps this
  // index inside the data.
  foreign[kVendorIdOffset] ^= 1;

  // The untouched blob is the control. The last one, at 7 bytes, is too short even to reach the
  // vendor ID, so its length has to be checked before its fields are read.
  for (const std::vector<uint8_t>& blob : {empty, foreign, std::vector<uint8_t>(7, 0xFF)}) {
    GraphicsPipelineDesc desc = FullScreen("color = vec4(1);", kFloatTarget);
    desc.options.cache = render_device().CreatePipelineCache(blob);
    EXPECT_EQ(desc.options.cache->GetData(), empty);
    // A refused blob must still leave a cache that pipelines can be made with.
    EXPECT_EQ(DrawWith(*render_device().CreateGraphicsPipeline(desc)), 1);
  }
}

}  // namespace
}  // namespace kestrane::gpu
