// Buffers, textures and their views: what goes in is what shaders and read-backs see.

#include <gmock/gmock.h>

#include <cstring>
#include <functional>
#include <numeric>
#include <thread>

#include "tests/support/gpu/drawing_test.h"

namespace kestrane::gpu {
namespace {

using testing::Each;
using testing::ElementsAre;
using testing::FloatNear;
using testing::HasSubstr;
using testing::Pointwise;
using testing::SizeIs;

// Sample looks at textures through a pixel shader, and UseCompute sets up shaders that write. Both
// leave their pipeline and set bound in the context.
class ResourcesTest : public test::DrawingTest {
 protected:
  // What `texture(image, position)` gives for a view of that GLSL type.
  Color Sample(TextureView* view, const std::string& type = "sampler2D",
               const std::string& position = "vec2(0)") {
    // Four floats per pixel keep negative values and fine steps, which the tests of signed and
    // packed formats need. The set from Use is dropped before the draw, so it has to stay usable
    // while it is bound.
    const Ref<Texture> target = MakeTarget(Format::kRgba32Float, 1, 1);
    context().SetColorTarget(target->TargetView());
    Use(FullScreen("color = texture(image, " + position + ");", {.colors = {target->format()}},
                   "layout(binding = 0) uniform " + type + " image;"))
        ->Set("image", view);
    context().Draw(3);
    return Read<Color>(*target).at(0);
  }

  // The set is returned empty but already bound. Callers fill its slots afterwards, which works
  // because they do so before the first Dispatch.
  Ref<BindingSet> UseCompute(std::string_view body, std::string_view declarations) {
    const Ref<Pipeline> pipeline = render_device().CreateComputePipeline(
        {.shader = MakeShader(ShaderStage::kCompute, body, declarations)});
    Ref<BindingSet> set = pipeline->layout().CreateSet();
    context().SetPipeline(pipeline.get());
    context().SetBindings(set.get());
    return set;
  }
};

// The texture cache's swizzles count on these.
TEST_F(ResourcesTest, PackedFormatsHaveTheirChannelsInTheAgreedOrder) {
  const struct {
    Format format;
    uint32_t texel;
    // The names do not tell the order. The low bits hold red in kB5G6R5Unorm, but blue in the
    // other two formats. In kB5G5R5A1Unorm alpha is the top bit, so 0xFC00 is full red with alpha.
    Color color;
  } cases[] = {{Format::kB5G6R5Unorm, 0x001F, {1, 0, 0, 1}},
               {Format::kB5G6R5Unorm, 0xF800, {0, 0, 1, 1}},
               {Format::kB5G5R5A1Unorm, 0x001F, {0, 0, 1, 0}},
               {Format::kB5G5R5A1Unorm, 0xFC00, {1, 0, 0, 1}},
               {Format::kRgb10A2Unorm, 0x000003FF, {0, 0, 1, 0}},
               {Format::kRgb10A2Unorm, 0xFFF00000, {1, 0, 0, 1}}};
  for (const auto& c : cases) {
    EXPECT_THAT(Sample(MakeTexture<uint32_t>(c.format, 1, {c.texel})->SampledView()),
                Pointwise(FloatNear(1e-4f), c.color))
        << std::hex << c.texel;
  }
}

// Data is ordered by face and then by level, so with two levels the value at a face and level is
// face * 2 + level + 1.
TEST_F(ResourcesTest, ViewsPickTheirLayerLevelFaceSliceAndSign) {
  std::vector<std::array<uint8_t, 4>> levels;  // Filled with 1, 2, 3, ...
  for (uint8_t i = 1; i <= 12; ++i) levels.push_back({i, i, i, i});
  std::vector<TextureData> data;
  // Keeps pointers into levels, which must therefore not grow after this.
  for (const auto& level : levels) data.push_back({level.data()});
  const auto red = [](const Color& color) { return std::lround(color[0] * 255); };

  TextureDesc desc = {{}, TextureType::kCube, Format::kR8Unorm, 2, 2, 6, /*mip_levels=*/2};
  const Ref<Texture> cube = render_device().CreateTexture(desc, data);
  // The direction -y is face 3, whose level 0 holds 3 * 2 + 1 = 7.
  EXPECT_EQ(red(Sample(cube->SampledView(), "samplerCube", "vec3(0, -1, 0)")), 7);
  EXPECT_EQ(red(Sample(cube->LayerView(1))), 3);
  // Layer 3 of a view that begins at layer 1 is face 4, and the view's first level is level 1: 4 *
  // 2 + 1 + 1 = 10.
  EXPECT_EQ(
      red(Sample(cube->View({.type = TextureType::k2DArray, .first_layer = 1, .first_mip = 1}),
                 "sampler2DArray", "vec3(0, 0, 3)")),
      10);
  // Three views that cannot be had: a layer past the sixth, a target view of a texture not made as
  // a target, and a signed view without a signed format.
  EXPECT_EQ(cube->LayerView(6), nullptr);
  EXPECT_EQ(cube->TargetView(), nullptr);
  EXPECT_EQ(cube->SignedView(), nullptr);

  const uint8_t slices[] = {1, 0x81};
  // One entry holds the whole volume, with the slices one after the other.
  const TextureData volume_data = {slices};
  desc = {{}, TextureType::k3D, Format::kR8Unorm, 1, 1, 2};
  desc.signed_format = Format::kR8Snorm;
  const Ref<Texture> volume = render_device().CreateTexture(desc, {&volume_data, 1});
  EXPECT_EQ(red(Sample(volume->SampledView(), "sampler3D", "vec3(1)")), 0x81);
  // The same byte 0x81 is 129 unsigned, but -127 signed, which is -1 when normalised and -255
  // after the scaling in red.
  EXPECT_EQ(red(Sample(volume->SignedView(), "sampler3D", "vec3(1)")), -255);
}

TEST_F(ResourcesTest, UpdatesAndCopiesHonourRegionsAndPitches) {
  const Ref<Texture> first = MakeTarget(Format::kR8Unorm, 3, 2);
  const uint8_t rows[] = {1, 2, 99, 99, 3, 4, 99, 99};
  // No size is given, so the region runs from x = 1 to the edges, two texels in each of two rows.
  // The pitch of 4 steps over the 99s, which must not appear in the texture.
  context().UpdateTexture(*first, {.x = 1}, rows, {.row_pitch = 4});
  EXPECT_THAT(Read<uint8_t>(*first), ElementsAre(0, 1, 2, 0, 3, 4));

  const Ref<Texture> second = MakeTarget(Format::kR8Unorm, 2, 2);
  // The position is in the source, and the copy goes to the second texture's origin. Only the row
  // 3, 4 lies beyond (1, 1), so the lower row stays 0.
  context().CopyTexture(*first, *second, {.x = 1, .y = 1});
  EXPECT_THAT(Read<uint8_t>(*second), ElementsAre(3, 4, 0, 0));

  // Two rows of one 8-byte block, into a level that is smaller than its blocks.
  std::vector<uint8_t> blocks(40);
  std::iota(blocks.begin(), blocks.end(), 0);
  const Ref<Buffer> buffer = render_device().CreateBuffer({.size = blocks.size()}, blocks.data());
  // Level 1 is 2x6 texels, which still takes one block across and two down, as blocks are 4x4.
  const Ref<Texture> compressed = render_device().CreateTexture(
      {.format = Format::kBc1Unorm, .width = 4, .height = 12, .mip_levels = 2});
  // The rows start at byte 8 and at 8 + 24 = 32, and the second ends exactly at the buffer's 40
  // bytes.
  context().CopyBufferToTexture(*buffer, 8, {.row_pitch = 24}, *compressed, {.mip = 1});
  EXPECT_THAT(Read<uint8_t>(*compressed, {.mip = 1}),
              ElementsAre(8, 9, 10, 11, 12, 13, 14, 15, 32, 33, 34, 35, 36, 37, 38, 39));
  // Level 0 has three blocks of 8 bytes and level 1 has two.
  EXPECT_EQ(TextureBytes(compressed->desc()), 24 + 16);
}

// Each dispatch adds value * value to what the one before left: 1 + 2 * 100 + 2 * 10000 = 20201. A
// dispatch that did not wait for the last write, or that read an old upload, would change the sum.
TEST_F(ResourcesTest, DispatchesSeeUploadsAndEachOthersWrites) {
  const Ref<Buffer> source = render_device().CreateBuffer({.size = 512, .usage = Usage::kStorage});
  const Ref<Texture> sum = render_device().CreateTexture(
      {.format = Format::kR32Uint, .usage = Usage::kStorage | Usage::kColorTarget});
  context().ClearColor(sum->TargetView(), {1});
  const Ref<BindingSet> set =
      UseCompute("imageStore(sum, ivec2(0), imageLoad(sum, ivec2(0)) + first * factor);",
                 "layout(binding = 0, r32ui) uniform uimage2D sum;"
                 "layout(set = 3, binding = 7) readonly buffer Source { uint first; };"
                 "layout(push_constant) uniform Push { uint factor; };");
  set->Set("sum", sum->StorageView());
  // Binds 4 bytes in the middle of the buffer, so the shader's first element is the one at offset
  // 256, where the uploads go.
  set->Set("Source", BufferRange{source.get(), 256, 4});
  for (const uint32_t value : {10, 100}) {
    context().UpdateBuffer(*source, 256, &value, sizeof value);
    context().SetPushConstants(&value, sizeof value);
    context().Dispatch(1, 1);
    context().Dispatch(1, 1);
  }
  EXPECT_THAT(Read<uint32_t>(*sum), ElementsAre(20201));
}

TEST_F(ResourcesTest, ABufferBeyondTheStorageRangeIsSeenInSharesOrCutShort) {
  constexpr uint64_t kSize = uint64_t{512} << 20;
  // The number of storage ranges that a buffer of this size is split into on this device.
  const uint32_t shares = render_device().limits().StorageRangesFor(kSize);
  const Ref<Buffer> memory =
      render_device().CreateBuffer({.size = kSize, .usage = Usage::kStorage});
  // The first case writes at the start of the last share and declares an array with all of them.
  // The second declares a single block, which sees only the beginning of the buffer, so its value
  // goes to offset 0.
  for (const auto& [offset, count] : {std::pair{kSize - kSize / shares, shares}, {0, 1}}) {
    const uint32_t value = 40 + count;
    context().UpdateBuffer(*memory, offset, &value, sizeof value);
    const Ref<Buffer> copy = render_device().CreateBuffer({.size = 4, .usage = Usage::kStorage});
    const Ref<BindingSet> set =
        UseCompute("copy = memory[memory.length() - 1].first;",
                   "layout(binding = 0) buffer Copy { uint copy; };"
                   "layout(binding = 1) readonly buffer Memory { uint first; } memory[" +
                       std::to_string(count) + "];");
    set->Set("Memory", memory.get());
    set->Set("Copy", copy.get());
    context().Dispatch(1, 1);
    // The copy is read as bytes. The value is below 256, so it fits in the first of the four.
    EXPECT_THAT(context().ReadBuffer({copy.get()}), ElementsAre(value, 0, 0, 0));
  }
}

TEST_F(ResourcesTest, TheDynamicHeapIsReusedByLaterFramesAndAFullOneIsReported) {
  const Ref<Buffer> buffer = render_device().CreateBuffer(
      {.name = "big", .size = 100 << 20, .usage = Usage::kVertices, .dynamic = true});
  for (int frame = 0; frame < 5; ++frame) {
    // Each Map takes a new place. Five frames with two places of 100 MiB ask for 1000 MiB in all,
    // more than the heap holds, so they pass without a report only if places are reused.
    EXPECT_NE(context().Map(*buffer), context().Map(*buffer));
    context().FinishFrame();
  }
  EXPECT_THAT(TakeReports(), SizeIs(0));
  // Four places in one frame are too much. Map still gives a pointer that can be written to, and
  // the trouble shows in one report that names the buffer.
  for (int i = 0; i < 4; ++i) EXPECT_NE(context().Map(*buffer), nullptr);
  EXPECT_THAT(TakeReports(), ElementsAre(HasSubstr("'big'")));
  // What a full heap gives is no place to come back to.
  EXPECT_EQ(context().LastMapping(*buffer), std::nullopt);
}

// Whatever submits gives the staged memory back, and later work may reuse it: a copy of bytes
// staged before is reported and left out.
TEST_F(ResourcesTest, StagedBytesAreCopiedOnlyUntilTheNextSubmission) {
  const Ref<Buffer> buffer = render_device().CreateBuffer({.size = 4});
  // Each entry is a different call that submits, and each must end the life of what was staged
  // before it.
  const struct {
    const char* name;
    std::function<void()> submit;
  } submissions[] = {
      {"a flush", [&] { context().Flush(); }},
      {"the frame's end", [&] { context().FinishFrame(); }},
      {"a wait", [&] { context().WaitIdle(); }},
      {"a read-back", [&] { context().ReadBuffer({buffer.get()}); }},
  };
  const auto stage = [&](uint8_t value) {
    const Context::Staged staged = context().Stage(4);
    std::memset(staged.bytes, value, 4);
    return staged;
  };
  uint8_t value = 0;
  for (const auto& [name, submit] : submissions) {
    SCOPED_TRACE(name);
    // The value is new in each round, so a result left over from the round before cannot pass for
    // this one.
    const Context::Staged current = stage(++value);
    EXPECT_TRUE(context().StillStaged(current));
    context().CopyStaged(current, 0, *buffer, 0, 4);
    // Staged before the submission but not copied until after it. Its 0xEE must never reach the
    // buffer, which is to keep the current value.
    const Context::Staged stale = stage(0xEE);
    submit();
    EXPECT_FALSE(context().StillStaged(stale));
    context().CopyStaged(stale, 0, *buffer, 0, 4);
    EXPECT_THAT(TakeReports(), ElementsAre(HasSubstr("staged before a submission")));
    EXPECT_THAT(context().ReadBuffer({buffer.get()}), Each(value));
  }
}

TEST_F(ResourcesTest, MemoryGoesBackOnlyWhenTheGpuHasFinishedWithIt) {
  const auto used = [&] { return render_device().memory_stats().device_used; };
  // Lets earlier work finish and give its memory back, so that the figure taken next is a steady
  // one to compare with.
  context().WaitIdle();
  const uint64_t before = used();
  Ref<TextureView> view = MakeTarget(Format::kRgba8Unorm, 256, 256)->SampledView();
  context().WaitIdle();
  EXPECT_GT(used(), before) << "a view holds its texture";

  // Records work that uses the texture, which must then keep its memory although the last Ref goes
  // away on the next line.
  context().ClearColor(view->texture().TargetView(), {});
  // The last Ref is dropped on another thread, as may happen to any object. The join makes sure
  // that this is over before the memory is looked at.
  std::thread([&] { view = nullptr; }).join();
  EXPECT_GT(used(), before);
  context().WaitIdle();
  EXPECT_EQ(used(), before);
}

TEST_F(ResourcesTest, ObjectsMayOutliveTheirDevice) {
  const Ref<Texture> texture = MakeTarget(Format::kRgba8Unorm, 1, 1);
  const Ref<BindingSet> set = Use(FullScreen("color = vec4(1);", {.colors = {texture->format()}}));
  // Replaces the device while the texture and the set are still held. Both are used or destroyed
  // only after that, the set when the test returns.
  CreateDevice();
  EXPECT_NE(texture->SampledView(), nullptr);
}

TEST_F(ResourcesTest, WhatTheDeviceCannotMakeIsRefusedWithAReport) {
  // Makes the adapter appear to lack a format, so the refusal can be tested on hardware that has
  // it.
  CreateDevice({.missing_formats = {Format::kD24UnormS8Uint}});
  EXPECT_FALSE(render_device().Supports(Format::kD24UnormS8Uint, Usage::kDepthTarget));
  const TextureDesc descs[] = {
      {.format = Format::kD24UnormS8Uint, .usage = Usage::kDepthTarget},
      {.format = Format::kUnknown},
      {.format = Format::kR8Unorm, .width = 0},
      {.format = Format::kR8Unorm, .width = render_device().limits().max_texture_size + 1},
      {.format = Format::kR8Unorm, .width = 4, .mip_levels = 4},
      {.type = TextureType::kCube, .format = Format::kR8Unorm, .width = 2, .depth_or_layers = 6},
  };
  for (const TextureDesc& desc : descs) EXPECT_FALSE(render_device().CreateTexture(desc));
  const uint32_t not_spirv[] = {1, 2, 3, 4, 5, 6};
  EXPECT_FALSE(render_device().CreateShader(ShaderStage::kPixel, not_spirv, "junk"));
  // Four bytes from offset 6 would end at 10, past the buffer's 8.
  context().UpdateBuffer(*render_device().CreateBuffer({.size = 8}), 6, not_spirv, 4);
  // One report for each texture, one for the shader and one for the update. The call to Supports
  // only asks, and adds none.
  EXPECT_THAT(TakeReports(), SizeIs(std::size(descs) + 2));
}

TEST_F(ResourcesTest, TimeQueriesAndFencesAnswerOnceTheWorkIsDone) {
  const Ref<Query> duration = render_device().CreateQuery(QueryType::kDuration);
  const Ref<Query> start = render_device().CreateQuery(QueryType::kTimestamp);
  const Ref<Query> end = render_device().CreateQuery(QueryType::kTimestamp);
  const Ref<Fence> fence = render_device().CreateFence("test");
  // May begin to wait before the signal has even been recorded, so waiting for a value that is
  // still to come has to work.
  std::thread early_waiter([&] { fence->Wait(7); });

  context().EndQuery(*start);
  context().BeginQuery(*duration);
  // Made only to give the GPU something to do while the duration is being measured.
  MakeTarget(Format::kRgba32Float, 512, 512);
  // Splits the measured stretch over two submissions.
  context().Flush();
  context().EndQuery(*duration);
  context().EndQuery(*end);
  // Recorded after the queries have ended, so once the fence reaches 7 their results are there
  // too.
  context().Signal(*fence, 7);
  // The ends of the queries and the signal are recorded but not submitted, so nothing may answer
  // yet.
  EXPECT_EQ(duration->Result(), std::nullopt);
  EXPECT_EQ(fence->CompletedValue(), 0);

  context().Flush();
  early_waiter.join();
  EXPECT_EQ(fence->CompletedValue(), 7);
  EXPECT_GT(duration->Result().value(), 0);
  // The duration begins after the first timestamp and ends before the second, so it cannot be
  // longer than the time between them.
  EXPECT_LE(duration->Result().value(), end->Result().value() - start->Result().value());
}

}  // namespace
}  // namespace kestrane::gpu
