// Draws that change only constants and textures are made from what the draw before them found.

#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "kestrane/src/renderer/draw/fetch_constant_uploads.h"
#include "qorlith-sdk/src/graphics/cached_options.h"
#include "tests/kestrane/draw/draw_fixture.h"

namespace kestrane {
namespace {

using renderer::Command;

constexpr char kFull[] = "RRRR RRRR RRRR RRRR";
constexpr char kLeft[] = "RR.. RR.. RR.. RR..";

class SteadyPathTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    if (HasFatalFailure()) return;
    game().SetVertices(game().CreateVertexBuffer(kWholeTarget));
  }

  // The path may still point at a target of others_.
  ~SteadyPathTest() override { rig_.reset(); }

  // The counts of this draw alone.
  DrawStatistics Draw() {
    path().TakeStatistics();
    game().Draw(Primitive::kTriangleStrip, kWholeTarget.size());
    return path().TakeStatistics();
  }

  RenderTargets others_;
};

TEST_F(SteadyPathTest, NewConstantsAndTexturesReachTheSteadyDraws) {
  UsePixelShader("tfetch2D r0, r0.xy, tf0; mul oC0, r0, c0");
  const d3d::Texture white = MakeTexture(1, {kWhite});
  const d3d::Texture green = MakeTexture(1, {kGreen});
  game().SetTexture(0, white);
  game().SetPixelConstants(0, {1, 0, 0, 1});
  EXPECT_EQ(Draw().steady_path_draws, 0u);
  EXPECT_EQ(TakePicture(), kFull);

  const struct {
    const char* name;
    d3d::Texture texture;
    std::vector<float> constant;
    const char* picture;
  } cases[] = {
      {"a constant", white, {1, 1, 1, 1}, "WWWW WWWW WWWW WWWW"},
      {"a texture", green, {1, 1, 1, 1}, "GGGG GGGG GGGG GGGG"},
      {"both", white, {0, 0, 1, 1}, "BBBB BBBB BBBB BBBB"},
  };
  for (const auto& [name, texture, constant, picture] : cases) {
    SCOPED_TRACE(name);
    game().SetTexture(0, texture);
    game().SetPixelConstants(0, constant);
    // Twice: the second draw also finds the context as the first left it.
    for (int i = 0; i < 2; ++i) {
      const DrawStatistics counts = Draw();
      EXPECT_EQ(counts.drawn, 1u);
      EXPECT_EQ(counts.steady_path_draws, 1u);
    }
    EXPECT_EQ(TakePicture(), picture);
  }
}

// The texture constants among the system constants follow the texture: here a swizzle that swaps
// red and green, and back.
TEST_F(SteadyPathTest, ASteadyDrawReadsItsTextureAsItsFetchConstantSays) {
  UsePixelShader(kTextureSource);
  const d3d::Texture green = MakeTexture(1, {kGreen});
  const d3d::Texture red = MakeTexture(1, {kGreen});
  game().EditTexture(red, [](auto& fetch) { fetch.swizzle = xenos::MakeSwizzle(1, 0, 2, 3); });
  game().SetTexture(0, green);
  Draw();
  const std::pair<d3d::Texture, const char*> cases[] = {{red, kFull},
                                                        {green, "GGGG GGGG GGGG GGGG"}};
  for (const auto& [texture, picture] : cases) {
    SCOPED_TRACE(picture);
    game().SetTexture(0, texture);
    EXPECT_EQ(Draw().steady_path_draws, 1u);
    EXPECT_EQ(TakePicture(), picture);
  }
}

// A recorded redraw runs when the context gets to it, after whatever was recorded since the draw
// that it repeats: here the clear that taking the picture makes.
TEST_F(SteadyPathTest, SteadyDrawsDrawWhatTheyFoundInEveryModeOfRecording) {
  for (const RecordingMode& mode : kRecordingModes) {
    SCOPED_TRACE(mode.name);
    UseRecordingMode(mode);
    Start({});
    game().SetVertices(game().CreateVertexBuffer(kWholeTarget));
    UsePixelShader("tfetch2D r0, r0.xy, tf0; mul oC0, r0, c0");
    const d3d::Texture white = MakeTexture(1, {kWhite});
    const d3d::Texture green = MakeTexture(1, {kGreen});
    game().SetTexture(0, white);
    Draw();
    game().SetPixelConstants(0, {0, 0, 1, 1});
    EXPECT_EQ(Draw().steady_path_draws, 1u);
    EXPECT_EQ(TakePicture(), "BBBB BBBB BBBB BBBB");

    game().SetTexture(0, green);
    game().SetPixelConstants(0, {1, 1, 1, 1});
    EXPECT_EQ(Draw().steady_path_draws, 1u);
    EXPECT_EQ(TakePicture(), "GGGG GGGG GGGG GGGG");
  }
  UseRecordingMode(kRecordingModes[0]);
}

// After each change the draw takes the full path; the draw after it the steady one again.
TEST_F(SteadyPathTest, AChangeOfAnythingButConstantsAndTexturesTakesTheFullPath) {
  const d3d::VertexBuffer whole = game().CreateVertexBuffer(kWholeTarget);
  const d3d::VertexBuffer left = game().CreateVertexBuffer(kLeftHalf);
  const d3d::PixelShader red = game().CreatePixelShader(kColorSource);
  const d3d::PixelShader green = game().CreatePixelShader("mov oC0, c1");
  game().SetPixelConstants(1, {0, 1, 0, 1});
  const d3d::VertexShader vertex = game().CreateVertexShader(kVertexSource);
  std::vector<uint8_t> captured(sizeof(float));
  const auto capture = [&](Command& command) {
    command.inline_ranges[0] = {.address = 0x100, .offset = 0, .size = sizeof(float)};
    command.inline_range_count = 1;
    command.inline_bytes = captured;
    rig_->Execute(command);
  };
  const uint32_t bools = rig_->registers()[reg::SHADER_CONSTANT_BOOL_000_031];
  // The same target's texture made again, as when the target is recreated in place.
  others_.Initialize(device().render_device(), {});
  const RenderTarget& other = *others_.Get(
      {.address = 2, .width = test::DrawRig::kSize, .height = test::DrawRig::kSize},
      TargetKind::kNormal);
  RenderTarget& color = *rig_->targets[0];
  const RenderTarget before = color;
  const auto remake = [&](const RenderTarget& from) {
    color.texture = from.texture;
    color.target_view = from.target_view;
    color.shader_view = from.shader_view;
    rig_->Clear();
  };

  const struct {
    const char* name;
    std::function<void()> change;
    std::function<void()> undo;
    const char* picture;
  } cases[] = {
      {"another vertex buffer", [&] { game().SetVertices(left); },
       [&] { game().SetVertices(whole); }, kLeft},
      {"a draw-state register",
       [&] {
         game().SetScissor({0, 0, 2, 4});
       },
       [&] {
         game().SetScissor({0, 0, 4, 4});
       },
       kLeft},
      {"another program", [&] { game().SetShaders(vertex, green); },
       [&] { game().SetShaders(vertex, red); }, "GGGG GGGG GGGG GGGG"},
      {"a bool constant", [&] { game().Set(bools ^ 1u, reg::SHADER_CONSTANT_BOOL_000_031); },
       [&] { game().Set(bools, reg::SHADER_CONSTANT_BOOL_000_031); }, kFull},
      {"another input", [&] { rig_->inputs.widen = true; }, [&] { rig_->inputs.widen = false; },
       kFull},
      {"tiling", [&] { rig_->inputs.tiling = true; }, [&] { rig_->inputs.tiling = false; }, kFull},
      {"a new frame", [&] { rig_->EndFrame(); }, [] {}, kFull},
      {"bound state forgotten", [&] { path().ForgetBoundState(); }, [] {}, kFull},
      {"captured bytes", [&] { rig_->on_draw = capture; }, [&] { rig_->on_draw = nullptr; }, kFull},
      {"an option", [] { qor::graphics::RefreshCvarCache(); }, [] {}, kFull},
      {"the target made again", [&] { remake(other); }, [&] { remake(before); }, kFull},
      {"the target's guest size", [&] { color.guest_width *= 2; },
       [&] { color.guest_width = before.guest_width; }, kFull},
  };
  game().SetShaders(vertex, red);
  for (const auto& [name, change, undo, picture] : cases) {
    SCOPED_TRACE(name);
    Draw();
    EXPECT_EQ(Draw().steady_path_draws, 1u);
    EXPECT_EQ(TakePicture(), kFull);

    change();
    const DrawStatistics changed = Draw();
    EXPECT_EQ(changed.drawn, 1u);
    EXPECT_EQ(changed.steady_path_draws, 0u);
    EXPECT_EQ(TakePicture(), picture);
    undo();
  }
}

// A draw with the binding of an earlier draw reads the fetch constants that the earlier draw wrote
// only while its own words are the same: here the vertex buffer's may differ where the texture's do
// not. The buffer moves back to the place of a draw before the last one, and after the frame to a
// new one.
TEST_F(SteadyPathTest, DrawsOfOneTextureReadTheirOwnVertexBuffers) {
  for (const RecordingMode& mode : kRecordingModes) {
    SCOPED_TRACE(mode.name);
    UseRecordingMode(mode);
    Start({});
    const d3d::VertexBuffer whole = game().CreateVertexBuffer(kWholeTarget);
    const d3d::VertexBuffer left = game().CreateVertexBuffer(kLeftHalf);
    const d3d::Texture white = MakeTexture(1, {kWhite});
    const d3d::Texture green = MakeTexture(1, {kGreen});
    UsePixelShader("tfetch2D r0, r0.xy, tf0; mul oC0, r0, c0");
    const auto draw = [&](const d3d::Texture& texture, const d3d::VertexBuffer& vertices,
                          std::vector<float> color) {
      game().SetTexture(0, texture);
      game().SetVertices(vertices);
      game().SetPixelConstants(0, color);
      EXPECT_EQ(Draw().drawn, 1u);
    };
    draw(white, whole, {1, 0, 0, 1});
    draw(white, left, {0, 0, 1, 1});
    EXPECT_EQ(TakePicture(), "BBRR BBRR BBRR BBRR");
    draw(white, left, {1, 0, 0, 1});
    draw(green, whole, {1, 1, 1, 1});
    draw(white, left, {0, 0, 1, 1});
    EXPECT_EQ(TakePicture(), "BBGG BBGG BBGG BBGG");
    draw(green, whole, {1, 1, 1, 1});
    EXPECT_EQ(TakePicture(), "GGGG GGGG GGGG GGGG");
    rig_->EndFrame();
    draw(white, left, {1, 1, 1, 1});
    draw(green, whole, {1, 1, 1, 1});
    draw(white, left, {0, 0, 1, 1});
    EXPECT_EQ(TakePicture(), "BBGG BBGG BBGG BBGG");
  }
  UseRecordingMode(kRecordingModes[0]);
}

// Where the buffer lies after a draw's upload tells whether it wrote: a write takes fresh memory,
// and a draw that writes nothing is put back where the first draw wrote. Another write of the
// buffer comes between the two draws, and one before the first, so that neither draw's place is
// the start of a page, where the next frame's first write may land.
TEST_F(SteadyPathTest, FetchConstantsAreWrittenUnlessTheBindingsLastDrawWroteTheSameWords) {
  constexpr uint32_t kBinding = 3;  // Any of the binder's recent bindings.
  struct Request {
    FetchConstantUploads::Slots slots{};
    uint32_t mask = 0b01;  // The shaders read slot 0.
    uint32_t kept_index = kBinding;
  };
  struct Case {
    const char* second_draw;
    void (*change)(Request&);
    bool next_frame;
    bool writes;
  };
  // A draw of another binding, or of none kept, writes even with the same words: only the last
  // draw of its own binding is looked at.
  const Case cases[] = {
      {"the same", [](Request&) {}, false, false},
      {"another word in a slot not read", [](Request& draw) { draw.slots[1][0] = 9; }, false,
       false},
      {"another word in the slot read", [](Request& draw) { draw.slots[0][5] = 9; }, false, true},
      {"a slot more read, with the same words", [](Request& draw) { draw.mask = 0b11; }, false,
       true},
      {"another binding", [](Request& draw) { draw.kept_index = kBinding + 1; }, false, true},
      {"no binding kept", [](Request& draw) { draw.kept_index = PipelineBinder::kNotKept; }, false,
       true},
      {"in the next frame", [](Request&) {}, true, true},
  };
  const gpu::Ref<gpu::Buffer> buffer =
      render_device().CreateConstantBuffer("fetch constants", sizeof(FetchConstantUploads::Slots));
  for (const Case& test : cases) {
    SCOPED_TRACE(test.second_draw);
    FetchConstantUploads uploads(device(), *buffer);
    Request draw;
    draw.slots[0] = {1, 2, 3, 4, 5, 6};
    context().Map(*buffer);
    uploads.Upload(draw.slots, draw.mask, draw.kept_index);
    const std::optional<gpu::Context::Mapping> first = context().LastMapping(*buffer);
    ASSERT_TRUE(first);
    context().Map(*buffer);
    if (test.next_frame) context().FinishFrame();
    test.change(draw);
    uploads.Upload(draw.slots, draw.mask, draw.kept_index);
    const std::optional<gpu::Context::Mapping> second = context().LastMapping(*buffer);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->offset != first->offset, test.writes);
  }
}

TEST_F(SteadyPathTest, ADrawThatIsSkippedWhileCompilingKeepsNoSteadyRecord) {
  rig_->inputs.wait_pipelines = false;
  EXPECT_EQ(Draw().drawn, 0u);
  EXPECT_EQ(Draw().steady_path_draws, 0u);
  rig_->inputs.wait_pipelines = true;
  // Another input, and so the full path, until a draw has been made.
  EXPECT_EQ(Draw().steady_path_draws, 0u);
  EXPECT_EQ(Draw().steady_path_draws, 1u);
  EXPECT_EQ(TakePicture(), kFull);
}

// The game may rewrite its indices in place between two draws. The host draws from them, or from a
// converted copy, which takes the full path: short indices are converted anew at every draw.
TEST_F(SteadyPathTest, DrawsOfIndicesInMemorySeeThemRewrittenInPlace) {
  std::array<Point, 8> both{};
  std::ranges::copy(kLeftHalf, std::ranges::copy(kWholeTarget, both.begin()).out);
  game().SetVertices(game().CreateVertexBuffer(both));
  const struct {
    const char* name;
    Primitive primitive;
    std::vector<uint16_t> whole;
    std::vector<uint16_t> left;
    uint32_t steady;  // Of each draw after the first.
  } cases[] = {
      {"strip", Primitive::kTriangleStrip, {0, 1, 2, 3}, {4, 5, 6, 7}, 1},
      {"quad, converted", Primitive::kQuadList, {0, 1, 3, 2}, {4, 5, 7, 6}, 0},
  };
  for (const auto& [name, primitive, whole, left, steady] : cases) {
    SCOPED_TRACE(name);
    const d3d::IndexBuffer indices = game().CreateIndexBuffer(whole);
    game().SetIndices(indices);
    const auto draw = [&, primitive = primitive] {
      path().TakeStatistics();
      game().DrawIndexed(primitive, 4);
      const DrawStatistics counts = path().TakeStatistics();
      EXPECT_EQ(counts.drawn, 1u);
      return counts.steady_path_draws;
    };
    draw();
    for (int i = 0; i < 2; ++i) EXPECT_EQ(draw(), steady);
    EXPECT_EQ(TakePicture(), kFull);

    game().Upload(indices, left);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(draw(), steady);
    EXPECT_EQ(TakePicture(), kLeft);
  }
}

// A jittered draw moves its viewport, and a search for the camera reads the constants.
TEST_F(SteadyPathTest, DrawsThatTheViewsQuestionsConcernTakeTheFullPath) {
  rig_->inputs.jitter = true;
  rig_->inputs.jitter_offset = {0.5f, 0};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Draw().steady_path_draws, 0u);
  EXPECT_TRUE(path().view_report().jittered);
}

}  // namespace
}  // namespace kestrane
