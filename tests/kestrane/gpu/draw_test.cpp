// Draws, in each of the three ways in which the layer can make passes and pipelines.

#include <functional>
#include <string_view>

#include <gmock/gmock.h>

#include "tests/support/gpu/drawing_test.h"
#include "tests/support/runtime/scoped_flag.h"

namespace kestrane::gpu {
namespace {

using testing::Each;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Optional;
using Redrawn = Context::RedrawResult;

// A shader's red output comes back as an unrounded float, so a pixel's value tells which inputs
// its draw was made with.
constexpr TargetFormats kFloatTarget = {.colors = {Format::kR32Float}};
// Shaders that sample an image as well declare it at binding 1, because this block takes binding
// 0.
constexpr char kValueBlock[] = "layout(binding = 0) uniform Values { float value; };";

// Linking from parts goes together with dynamic rendering: SetUp expects dynamic rendering to be
// off for kRenderPasses alone.
enum class Mode { kDynamicRendering, kRenderPasses, kLinkedFromParts };

// Runs every test on a device made for the mode in the parameter. No test body asks which mode it
// is in, so each expected value has to hold in all three.
class DrawTest : public test::DrawingTest, public testing::WithParamInterface<Mode> {
 protected:
  void SetUp() override {
    // Both flags are locals that end with SetUp, so CreateDevice must run while they are in scope.
    const test::ScopedFlag passes("kestrane_dynamic_rendering",
                                  GetParam() == Mode::kRenderPasses ? "false" : "true");
    const test::ScopedFlag library("kestrane_pipeline_library", linked() ? "on" : "off");
    CreateDevice();
    // A device that did not take up the mode stops the test here. Without these two checks it
    // could pass while exercising a mode that another instance already covers.
    ASSERT_EQ(device().dynamic_rendering(), GetParam() != Mode::kRenderPasses);
    ASSERT_EQ(device().pipeline_library(), linked());
  }

  static bool linked() { return GetParam() == Mode::kLinkedFromParts; }

  // Only a pipeline with a shared layout is linked.
  Ref<BindingSet> Use(GraphicsPipelineDesc desc) {
    // Hides the base class's Use. In the linked mode a first pipeline is made just for its layout,
    // which the second is then given as a shared one. The desc is a copy, so a caller that changes
    // its own desc and calls again starts without these options.
    if (linked()) {
      desc.options.layout = &render_device().CreateGraphicsPipeline(desc)->layout();
      desc.options.link_from_parts = true;
    }
    return DrawingTest::Use(desc);
  }

  // Leaves the new target bound for the draws that follow. Tests count on a pixel that no draw has
  // touched reading 0.
  Ref<Texture> BindFloatTarget(size_t width, size_t height = 1) {
    Ref<Texture> target = MakeTarget(Format::kR32Float, width, height);
    context().SetColorTarget(target->TargetView());
    return target;
  }

  // Draws ones at the clip positions of a vertex buffer.
  GraphicsPipelineDesc FromPositions(const std::vector<std::array<float, 2>>& positions) {
    // Positions are packed at 8 bytes each, matching the single kRg32Float attribute set below.
    // The local Ref ends on return while the draws come later, so tests rely on the buffer staying
    // usable for as long as it is bound.
    const Ref<Buffer> buffer = render_device().CreateBuffer(
        {.size = positions.size() * sizeof positions[0], .usage = Usage::kVertices},
        positions.data());
    context().SetVertexBuffer(buffer.get());
    GraphicsPipelineDesc desc = FullScreen("color = vec4(1);", kFloatTarget);
    desc.vertex_shader = MakeShader(ShaderStage::kVertex, "gl_Position = vec4(position, 0, 1);",
                                    "layout(location = 0) in vec2 position;");
    desc.vertex_attributes = {Format::kRg32Float};
    return desc;
  }

  // The three vertices cover the whole target, and the scissor leaves one pixel of it. The scissor
  // stays set afterwards, so a later plain Draw(3) lands on the same pixel.
  void DrawPixel(int32_t x) {
    context().SetScissor({x, 0, 1, 1});
    context().Draw(3);
  }
};

// With the empty prefix the names end in /0 for dynamic rendering, /1 for render passes and /2 for
// linking, in the order of this list.
INSTANTIATE_TEST_SUITE_P(, DrawTest,
                         testing::Values(Mode::kDynamicRendering, Mode::kRenderPasses,
                                         Mode::kLinkedFromParts));

// Pixel centres of the 2x2 target lie at -0.5 and 0.5 in clip space. The slanted edge follows y =
// x + 0.5, so only the centre (-0.5, 0.5) is inside. With y pointing down, the 1 would turn up in
// the third element instead of the first.
TEST_P(DrawTest, ClipSpaceHasYUpAndWindingIsAsSeenOnTheScreen) {
  // Clockwise, over the top left pixel.
  GraphicsPipelineDesc desc = FromPositions({{-1, 1}, {0.5f, 1}, {-1, -0.5f}});
  desc.raster.cull_mode = CullMode::kBack;
  for (const bool counter_clockwise : {false, true}) {
    const Ref<Texture> target = BindFloatTarget(2, 2);
    // Back faces are culled. With false the clockwise triangle is a front face and writes 1; with
    // true it is a back face and the pixel stays 0.
    desc.raster.front_counter_clockwise = counter_clockwise;
    Use(desc);
    context().Draw(3);
    EXPECT_THAT(Read<float>(*target), ElementsAre(counter_clockwise ? 0 : 1, 0, 0, 0));
  }
}

// The pixel centres lie at x = -2/3, 0 and 2/3. Vertices 0 to 3 span -1 to -0.4 and vertices 4 to
// 7 span 0.4 to 1, so the middle pixel stays empty only if 0xFFFF ends the first strip. Joined
// strips would bridge the gap with triangles such as 2, 3, 4.
TEST_P(DrawTest, TheLargestIndexRestartsAStrip) {
  GraphicsPipelineDesc desc = FromPositions(
      {{-1, -1}, {-1, 1}, {-.4f, -1}, {-.4f, 1}, {.4f, -1}, {.4f, 1}, {1, -1}, {1, 1}});
  desc.topology = Topology::kTriangleStrip;
  Use(desc);
  // The two leading sevens are there to be skipped: the index buffer is bound 4 bytes in, which is
  // two 16-bit indices. The nine that remain include the restart index, hence DrawIndexed(9).
  const uint16_t indices[] = {7, 7, 0, 1, 2, 3, 0xFFFF, 4, 5, 6, 7};
  const Ref<Buffer> buffer = render_device().CreateBuffer(
      {.size = sizeof indices, .usage = Usage::kIndices, .dynamic = true});
  context().Write(*buffer, indices);

  const Ref<Texture> target = BindFloatTarget(3);
  context().SetIndexBuffer(buffer.get(), 4, IndexType::kUint16);
  context().DrawIndexed(9);
  EXPECT_THAT(Read<float>(*target), ElementsAre(1, 0, 1));
}

// One set and one constant buffer are changed between draws that the GPU has not run yet. Draw x
// must still give x + 10x, so 0, 11, 22, 33; a draw that saw later contents would show a larger
// number.
TEST_P(DrawTest, EachDrawKeepsTheConstantsAndTheTextureThatItWasMadeWith) {
  const Ref<Texture> target = BindFloatTarget(4);
  const Ref<BindingSet> set =
      Use(FullScreen("color = value + texture(image, vec2(0));", kFloatTarget,
                     std::string(kValueBlock) + "layout(binding = 1) uniform sampler2D image;"));
  const Ref<Buffer> constants = render_device().CreateConstantBuffer("values", 16);
  set->Set("Values", constants.get());
  for (int32_t x = 0; x < 4; ++x) {
    context().Write(*constants, static_cast<float>(x));
    // The set is the only holder, so each texture dies before the GPU has read it.
    set->Set("image", MakeTexture<float>(Format::kR32Float, 1, {10.0f * x})->SampledView());
    DrawPixel(x);
    // Splits the four draws over two submissions, so the set and the buffer are also changed after
    // a submission that used them.
    if (x == 1) context().Flush();
  }
  EXPECT_THAT(Read<float>(*target), ElementsAre(0, 11, 22, 33));
}

// A place that the buffer had earlier in the frame still holds what was written there; it is the
// buffer's alone, and one of the frame before is gone.
TEST_P(DrawTest, ARemappedBufferGivesWhatWasWrittenWhereItWasPutBack) {
  const Ref<Texture> target = BindFloatTarget(3);
  const Ref<BindingSet> set = Use(FullScreen("color = vec4(value);", kFloatTarget, kValueBlock));
  const Ref<Buffer> constants = render_device().CreateConstantBuffer("values", 16);
  const Ref<Buffer> others = render_device().CreateConstantBuffer("others", 16);
  set->Set("Values", constants.get());
  // A buffer that has not been written in this frame has no place to come back to.
  EXPECT_EQ(context().LastMapping(*constants), std::nullopt);
  context().Write(*constants, 5.0f);
  const std::optional<Context::Mapping> five = context().LastMapping(*constants);
  ASSERT_TRUE(five);
  // Takes a new place and leaves the 5 where it was. The first pixel therefore reads 7, and the
  // mapping saved above still leads to the 5.
  context().Write(*constants, 7.0f);
  DrawPixel(0);
  EXPECT_FALSE(context().Remap(*others, *five));
  // Nothing is written between this and the next draw, so the 5 in the second pixel can only come
  // from the restored place.
  ASSERT_TRUE(context().Remap(*constants, *five));
  DrawPixel(1);
  // A write after a remap must take a fresh place as well. If it went over the restored one, the
  // draw before, which has not run yet, would read 9 instead of 5.
  context().Write(*constants, 9.0f);
  DrawPixel(2);
  EXPECT_THAT(Read<float>(*target), ElementsAre(7, 5, 9));

  // The mapping is still held by the test, but the end of the frame makes it useless: Remap has to
  // answer false and not lead to memory that a later frame may fill.
  context().FinishFrame();
  EXPECT_EQ(context().LastMapping(*constants), std::nullopt);
  EXPECT_FALSE(context().Remap(*constants, *five));
}

// The pipeline reads nothing of the shared layout's constants, so the emptied slot is bound as it
// is.
TEST_P(DrawTest, AnEmptiedConstantsSlotTakesNoOffsetFromTheBufferThatItHeld) {
  const Ref<Texture> target = BindFloatTarget(1);
  GraphicsPipelineDesc plain = FullScreen("color = vec4(1);", kFloatTarget);
  // The layout comes from a pipeline that does read the block, so the set gets a Values slot that
  // the plain shader never looks at.
  plain.options.layout =
      &render_device()
           .CreateGraphicsPipeline(FullScreen("color = vec4(value);", kFloatTarget, kValueBlock))
           ->layout();
  // Calls the base class's Use, so that in the linked mode too the pipeline keeps the layout given
  // above and is not asked to link.
  const Ref<BindingSet> set = DrawingTest::Use(plain);
  const Ref<Buffer> constants = render_device().CreateConstantBuffer("values", 16);
  // Far into the heap, beyond the end of what fills an empty slot.
  for (int i = 0; i < 64; ++i) context().Write(*constants, 1.0f);
  set->Set("Values", constants.get());
  context().Draw(3);
  // The cast only picks an overload of Set for the null pointer; the slot is one for constants.
  // The draw before bound the buffer at a large offset, and the next must not carry that offset
  // over to what now stands in the slot.
  set->Set("Values", static_cast<TextureView*>(nullptr));
  context().Draw(3);
  context().Flush();
  EXPECT_THAT(Read<float>(*target), ElementsAre(1));
}

// A submission starts a command buffer that must be told the same dynamic state again.
TEST_P(DrawTest, ADrawAfterASubmissionKeepsTheScissorOfTheDrawBefore) {
  const Ref<Texture> target = BindFloatTarget(3);
  Use(FullScreen("color = vec4(1);", kFloatTarget));
  DrawPixel(1);
  context().Flush();
  Use(FullScreen("color = vec4(2);", kFloatTarget));
  // The scissor has the same value as before the submission, so skipping it as unchanged would
  // leave the new command buffer without one. The 2 has to replace the 1 in the middle pixel, with
  // both neighbours still 0.
  DrawPixel(1);
  EXPECT_THAT(Read<float>(*target), ElementsAre(0, 2, 0));
}

// The scissor is cut to the target, so it changes with the target alone.
TEST_P(DrawTest, TheSameScissorIsCutToEachTargetInTurn) {
  const Ref<Texture> narrow = BindFloatTarget(1);
  Use(FullScreen("color = vec4(1);", kFloatTarget));
  // Four pixels wide on a target of one, so what is in force for this draw is narrower than what
  // was asked for.
  context().SetViewportAndScissor({0, 0, 4, 1});
  context().Draw(3);
  const Ref<Texture> wide = BindFloatTarget(4);  // With that viewport and scissor.
  // If the cut made for the narrow target were kept, only the first of the four pixels would be 1.
  context().Draw(3);
  EXPECT_THAT(Read<float>(*wide), Each(1));
}

// Each draw writes the other image's value plus one, so the images take 1, 2, 3, 4, 5 in turn and
// the first ends at 5. A draw that read its source before the write to it had finished would break
// the chain.
TEST_P(DrawTest, ATargetCanBeSampledAndDrawnIntoInTurn) {
  const Ref<Texture> images[] = {BindFloatTarget(1), BindFloatTarget(1)};
  const Ref<BindingSet> set = Use(FullScreen("color = texture(image, vec2(0)) + 1;", kFloatTarget,
                                             "layout(binding = 0) uniform sampler2D image;"));
  for (int i = 0; i < 5; ++i) {
    context().SetColorTarget(images[i % 2]->TargetView());
    set->Set("image", images[1 - i % 2]->SampledView());
    context().Draw(3);
  }
  EXPECT_THAT(Read<float>(*images[0]), ElementsAre(5));
}

// Neither the set nor its slots change between the two draws. The second must notice from the
// texture itself that it has to be brought back to kRead.
TEST_P(DrawTest, ADrawWithAnUnchangedSetReadsATextureThatWasWrittenSince) {
  const Ref<Texture> target = BindFloatTarget(2);
  const Ref<Texture> image = MakeTexture<float>(Format::kR32Float, 1, {10.0f});
  Use(FullScreen("color = texture(image, vec2(0));", kFloatTarget,
                 "layout(binding = 0) uniform sampler2D image;"))
      ->Set("image", image->SampledView());
  DrawPixel(0);
  const float twenty = 20;
  context().UpdateTexture(*image, {}, &twenty);
  // Makes sure that the upload did move the texture out of kRead; otherwise the check after the
  // draw would show nothing.
  ASSERT_NE(image->state(), ResourceState::kRead);
  DrawPixel(1);
  EXPECT_EQ(image->state(), ResourceState::kRead);
  EXPECT_THAT(Read<float>(*target), ElementsAre(10, 20));
}

// A redraw binds the other set and brings its texture into its state, but only while the tagged
// draw is the last thing that the context did.
TEST_P(DrawTest, ARedrawRepeatsTheTaggedDrawWithAnotherSetUntilAnythingElseHappens) {
  const Ref<Texture> target = BindFloatTarget(3);
  const Ref<BindingSet> first =
      Use(FullScreen("color = value + texture(image, vec2(0));", kFloatTarget,
                     std::string(kValueBlock) + "layout(binding = 1) uniform sampler2D image;"));
  // Made from the same layout, so it fits the pipeline of the first set. Use has bound the first;
  // this one is not bound until a redraw takes it.
  const Ref<BindingSet> second = first->layout().CreateSet();
  const Ref<Buffer> constants = render_device().CreateConstantBuffer("values", 16);
  const Ref<Texture> ten = MakeTexture<float>(Format::kR32Float, 1, {10.0f});
  const Ref<Texture> twenty = MakeTexture<float>(Format::kR32Float, 1, {0.0f});
  const float value = 20;
  // The upload leaves this texture outside kRead, which lets the test see when a redraw brings it
  // back.
  context().UpdateTexture(*twenty, {}, &value);
  for (const auto& [set, image] : {std::pair(first, ten), {second, twenty}}) {
    set->Set("Values", constants.get());
    set->Set("image", image->SampledView());
  }
  constexpr uint64_t kTag = 7;
  context().Write(*constants, 1.0f);
  DrawPixel(0);
  context().TagLastDraw(kTag);
  context().Write(*constants, 2.0f);
  // A tag that does not match is refused before anything is touched: the texture of the second set
  // is still in its old state on the next line.
  EXPECT_EQ(context().Redraw(kTag + 1, second.get(), 3), Redrawn::kNotRepeated);
  ASSERT_NE(twenty->state(), ResourceState::kRead);
  // Writing constants after the tagged draw does not stop the redraw, which reads the new value: 2
  // + 20 = 22 replaces the 1 + 10 in the first pixel.
  EXPECT_EQ(context().Redraw(kTag, second.get(), 3), Redrawn::kDrawn);
  EXPECT_EQ(twenty->state(), ResourceState::kRead);
  // A successful redraw keeps the tag, so it can be repeated again.
  EXPECT_EQ(context().Redraw(kTag, second.get(), 3), Redrawn::kDrawn);

  context().SetScissor({1, 0, 1, 1});
  EXPECT_EQ(context().Redraw(kTag, first.get(), 3), Redrawn::kNotRepeated);
  context().Draw(3);  // With the second set still.
  EXPECT_EQ(context().Redraw(kTag, first.get(), 3), Redrawn::kNotRepeated)
      << "another draw came last";
  context().TagLastDraw(kTag);
  context().Flush();
  EXPECT_EQ(context().Redraw(kTag, first.get(), 3), Redrawn::kNotRepeated)
      << "a submission came between";

  context().SetScissor({2, 0, 1, 1});
  context().Draw(3);
  context().TagLastDraw(kTag);
  context().Write(*constants, 3.0f);
  // Draws 3 + 10 = 13 over the 22 that the tagged draw left in the third pixel. The refused
  // redraws before it drew nothing, so the second pixel keeps the 22 of its plain draw.
  EXPECT_EQ(context().Redraw(kTag, first.get(), 3), Redrawn::kDrawn);
  EXPECT_THAT(Read<float>(*target), ElementsAre(22, 22, 13));

  // A clear inside the pass sets nothing that the draw set.
  context().Draw(3);
  context().TagLastDraw(kTag);
  // The clear covers the whole target whatever the scissor is, so all three pixels go to 0. The
  // redraw after it still goes through, and puts 4 + 10 = 14 in the third pixel, where the scissor
  // still is.
  context().ClearColor(target->TargetView(), {});
  context().Write(*constants, 4.0f);
  EXPECT_EQ(context().Redraw(kTag, first.get(), 3), Redrawn::kDrawn);
  EXPECT_THAT(Read<float>(*target), ElementsAre(0, 0, 14));
}

// A set that the draw cannot be made with is reported as it would be for a draw in full, and the
// redraw says that it left the work out, not that it did nothing: else the caller would try again.
TEST_P(DrawTest, ARedrawThatCannotWorkIsLeftOutAndSaysSo) {
  const Ref<Texture> target = BindFloatTarget(1);
  const Ref<Texture> image = MakeTexture<float>(Format::kR32Float, 1, {10.0f});
  const Ref<BindingSet> full = Use(FullScreen("color = texture(image, vec2(0));", kFloatTarget,
                                              "layout(binding = 0) uniform sampler2D image;"));
  full->Set("image", image->SampledView());
  // Has the right layout but nothing in its image slot.
  const Ref<BindingSet> empty = full->layout().CreateSet();
  constexpr uint64_t kTag = 5;
  context().Draw(3);
  context().TagLastDraw(kTag);
  EXPECT_EQ(context().Redraw(kTag, empty.get(), 3), Redrawn::kLeftOut);
  EXPECT_THAT(TakeReports(), ElementsAre(HasSubstr("a slot that it uses is empty")));
  // The redraw that was left out also ends the tag, so even a complete set is refused now and has
  // to be drawn in full. The pixel keeps the 10 of the tagged draw.
  EXPECT_EQ(context().Redraw(kTag, full.get(), 3), Redrawn::kNotRepeated);
  EXPECT_THAT(Read<float>(*target), ElementsAre(10));
}

// Whatever comes after the tagged draw may have changed what it used, so a redraw refuses.
TEST_P(DrawTest, ARedrawRefusesAfterAnythingThatSetsDrawsOrEndsThePass) {
  const Ref<Texture> target = BindFloatTarget(1);
  const Ref<Texture> image = MakeTexture<float>(Format::kR32Float, 1, {10.0f});
  const Ref<Pipeline> pipeline = render_device().CreateGraphicsPipeline(FullScreen(
      "color = texture(image, vec2(0));", kFloatTarget, "layout(binding = 0) uniform sampler2D image;"));
  const Ref<BindingSet> set = pipeline->layout().CreateSet();
  set->Set("image", image->SampledView());
  const Ref<Buffer> vertices = render_device().CreateBuffer({.size = 16, .usage = Usage::kVertices});
  const Ref<Buffer> indices = render_device().CreateBuffer({.size = 16, .usage = Usage::kIndices});
  const float value = 20;
  // The first case is the control: without it, a redraw that always refused would pass. Several
  // others set exactly what is set already, such as the same target, pipeline and bindings, so the
  // refusal must come from the call itself and not from a changed value.
  const struct {
    const char* name;
    std::function<void()> call;
  } cases[] = {
      {"nothing", [] {}},
      {"the targets", [&] { context().SetColorTarget(target->TargetView()); }},
      {"the viewport", [&] { context().SetViewport({0, 0, 1, 1}); }},
      {"the scissor", [&] { context().SetScissor({0, 0, 1, 1}); }},
      {"the stencil reference", [&] { context().SetStencilReference(1); }},
      {"the blend constants", [&] { context().SetBlendConstants({}); }},
      {"the pipeline", [&] { context().SetPipeline(pipeline.get()); }},
      {"the bindings", [&] { context().SetBindings(set.get()); }},
      {"push constants", [&] { context().SetPushConstants(&value, sizeof value); }},
      {"a vertex buffer", [&] { context().SetVertexBuffer(vertices.get()); }},
      {"an index buffer", [&] { context().SetIndexBuffer(indices.get(), 0, IndexType::kUint16); }},
      {"a draw from another vertex", [&] { context().Draw(3, 1); }},
      {"an upload", [&] { context().UpdateTexture(*image, {}, &value); }},
      {"a transition", [&] { context().Transition(*image, ResourceState::kCopySource); }},
      {"the native command buffer", [&] { context().NativeCommandBuffer(); }},
      {"a submission", [&] { context().Flush(); }},
      {"the frame's end", [&] { context().FinishFrame(); }},
  };
  constexpr uint64_t kTag = 3;
  for (const auto& [name, call] : cases) {
    SCOPED_TRACE(name);
    // The cases share one context, and some leave a state behind or end the frame. Targets,
    // pipeline and bindings are therefore set afresh and a new draw is tagged before each call.
    context().SetColorTarget(target->TargetView());
    context().SetPipeline(pipeline.get());
    context().SetBindings(set.get());
    context().Draw(3);
    context().TagLastDraw(kTag);
    call();
    // Compared as a string_view, so by its characters and not by the address of the literal.
    EXPECT_EQ(context().Redraw(kTag, set.get(), 3),
              name == std::string_view("nothing") ? Redrawn::kDrawn : Redrawn::kNotRepeated);
  }
}

// The expected values come from three fates: pixel 0 passes both tests, pixel 1 passes once and
// then fails on depth, and pixel 2 fails on stencil. The colour target is the second one, with
// nothing bound as the first, so the shader writes to location 1 only.
TEST_P(DrawTest, TestsDepthAndStencilAndBlendsIntoATargetAfterAGap) {
  const Ref<Texture> color = MakeTarget(Format::kRgba8Unorm, 3, 1);
  const Ref<Texture> depth = MakeTarget(Format::kD32FloatS8Uint, 3, 1);
  context().SetTargets({{nullptr, color->TargetView()}, depth->TargetView()});
  context().ClearColor(color->TargetView(), {0, 0, 1, 0});
  context().ClearDepthStencil(depth->TargetView(), 1, 3);

  GraphicsPipelineDesc desc =
      FullScreen("", {{Format::kUnknown, color->format()}, depth->format()});
  desc.pixel_shader =
      MakeShader(ShaderStage::kPixel, "second = vec4(1);", "layout(location = 1) out vec4 second;");
  desc.depth_stencil = {.depth_test = true,
                        .depth_write = true,
                        .depth_func = CompareFunc::kLess,
                        .stencil_test = true};
  // The operations stand in the order stencil fail, depth fail, pass. A failed stencil test gives
  // 0, a failed depth test adds 1, and a draw that passes both leaves the value alone.
  desc.depth_stencil.front = desc.depth_stencil.back = {StencilOp::kZero, StencilOp::kIncrementWrap,
                                                        StencilOp::kKeep, CompareFunc::kEqual};
  // Adds the blend constant times the shader's 1 to what is there: red becomes 0.2, which is 51 or
  // 0x33, and the cleared blue stays full. Alpha is masked out, so it stays 0 although the
  // constant's alpha is 1.
  desc.blend[1] = {.enable = true,
                   .src = BlendFactor::kConstant,
                   .dst = BlendFactor::kOne,
                   .write_mask = kColorMaskAll & ~kColorMaskAlpha};
  Use(desc);
  context().SetBlendConstants({0.2f, 0, 0, 1});
  context().SetStencilReference(3);
  // The second draw on pixel 1 meets its own depth: 0.5 is not less than 0.5. It adds no more red,
  // so the pixel ends at 0x33 and not 0x66, while its stencil goes from 3 to 4.
  for (const int32_t x : {0, 1, 1}) DrawPixel(x);
  context().SetStencilReference(4);
  // The stencil holds 3 and the reference is now 4, so this pixel keeps its cleared colour and
  // depth and its stencil becomes 0.
  DrawPixel(2);

  EXPECT_THAT(Read<uint32_t>(*color), ElementsAre(0xFF0033, 0xFF0033, 0xFF0000));
  EXPECT_THAT(Read<float>(*depth), ElementsAre(0.5f, 0.5f, 1));
  EXPECT_THAT(context().ReadTexture(*depth, {}, Aspect::kStencil), ElementsAre(3, 4, 0));
}

// The game's shadow passes do both.
TEST_P(DrawTest, DrawsDepthAloneWithoutAPixelShaderOrWithOneWhoseColourGoesNowhere) {
  // The shader writes a colour although the formats name no colour target; the depth has to be
  // written all the same.
  GraphicsPipelineDesc desc = FullScreen("color = vec4(1);", {.depth = Format::kD32Float});
  desc.depth_stencil = {.depth_test = true, .depth_write = true};
  const Ref<Texture> depth = MakeTarget(Format::kD32Float, 3, 1);
  context().SetTargets({.depth = depth->TargetView()});
  Use(desc);
  DrawPixel(0);
  desc.pixel_shader = nullptr;
  Use(desc);
  // The triangle lies at depth 0.5, and this range maps it to 0.5 + 0.5 * 0.5 = 0.75. That tells
  // the draw without a pixel shader from the one before. The middle pixel keeps the 0 that the
  // target began with.
  context().SetViewport({0, 0, 3, 1, 0.5f, 1});
  DrawPixel(2);
  EXPECT_THAT(Read<float>(*depth), ElementsAre(0.5f, 0, 0.75f));
}

TEST_P(DrawTest, AnOcclusionQueryCountsAcrossPassesAndSubmissions) {
  const Ref<Query> query = render_device().CreateQuery(QueryType::kOcclusion);
  Use(FullScreen("color = vec4(1);", kFloatTarget));
  BindFloatTarget(100);
  context().BeginQuery(*query);
  // Counts 100 samples, far from the 7 expected at the end, so any that leaked into the second use
  // of the query would show.
  context().Draw(3);
  context().EndQuery(*query);
  context().Flush();

  // Begun again while that is in flight.
  context().BeginQuery(*query);
  // Each new target means another pass, and the flush after the second splits the query over two
  // submissions. The result has to be the sum of all the pieces, 1 + 2 + 4 = 7.
  for (const size_t width : {1, 2, 4}) {
    BindFloatTarget(width);
    context().Draw(3);
    if (width == 2) context().Flush();
  }
  context().EndQuery(*query);
  // Comes after the end of the query and covers 4 samples, which would make the result 11 if they
  // were counted.
  context().Draw(3);
  // The first use may have finished by now, but its 100 must not be given as the answer to the
  // second.
  EXPECT_EQ(query->Result(), std::nullopt);
  context().WaitIdle();
  EXPECT_THAT(query->Result(), Optional(7));
}

TEST_P(DrawTest, ADrawThatCannotWorkIsReportedOnceAndLeftOut) {
  const Ref<Texture> target = BindFloatTarget(1);
  // Draws twice and expects exactly one report. Taking the reports empties the list, so each
  // reason is checked by itself.
  const auto expect_left_out = [&](const char* reason) {
    context().Draw(3);
    context().Draw(3);
    EXPECT_THAT(TakeReports(), ElementsAre(HasSubstr(reason)));
  };
  Use(FullScreen("color = vec4(1);", {.colors = {Format::kRgba8Unorm}}));
  expect_left_out("other formats");

  const GraphicsPipelineDesc sampling =
      FullScreen("color = texture(image, vec2(0)) + 1;", kFloatTarget,
                 "layout(binding = 0) uniform sampler2D image;");
  Use(sampling);
  expect_left_out("is empty");
  // Use gives a fresh set, this time with the slot filled by the very target that is bound for
  // drawing.
  Use(sampling)->Set("image", target->SampledView());
  expect_left_out("its own targets");

  const Ref<Buffer> constants = render_device().CreateConstantBuffer("values", 16);
  context().Write(*constants, 1.0f);
  // What was written to the constants lasts only until the end of the frame, so the slot holds a
  // buffer but there is nothing in it to read.
  context().FinishFrame();
  Use(FullScreen("color = vec4(value);", kFloatTarget, kValueBlock))
      ->Set("Values", constants.get());
  expect_left_out("no contents this frame");
  // Every shader above would have written at least 1, so a 0 shows that none of the draws got
  // through.
  EXPECT_THAT(Read<float>(*target), Each(0));
}

}  // namespace
}  // namespace kestrane::gpu
