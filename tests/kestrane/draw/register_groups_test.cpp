// A run of steady draws, which change only a texture and constants, then a draw that changes one
// register group, the programs, the targets or an input: whatever depends on the change must see
// it, however little of the draw's derived state the steady draws made the path derive again.

#include <algorithm>
#include <bit>
#include <functional>
#include <ranges>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "kestrane/src/capture/register_groups.h"
#include "kestrane/src/capture/write_list.h"
#include "kestrane/src/pipelines/draw_state.h"
#include "kestrane/src/renderer/draw/draw_rules.h"
#include "kestrane/src/renderer/draw/system_constants.h"
#include "qorlith-sdk/src/graphics/primitive_processor.h"
#include "qorlith-sdk/src/graphics/util/draw.h"
#include "qorlith-sdk/src/graphics/util/viewport.h"
#include "tests/kestrane/draw/draw_fixture.h"

namespace kestrane {
namespace {

using renderer::Command;
using renderer::kDepthSurface;

constexpr uint32_t kBlack = 0xFF000000;
// Green whose alpha a colour exponent of -1 has halved; the draws' constants saturate the rest.
constexpr uint32_t kTranslucentGreen = 0x8000FF00;

constexpr char kEmpty[] = ".... .... .... ....";
constexpr char kRedPicture[] = "RRRR RRRR RRRR RRRR";
constexpr char kGreenPicture[] = "GGGG GGGG GGGG GGGG";
constexpr char kGreenLeft[] = "GG.. GG.. GG.. GG..";

// The whole target, then its left half, as two strips.
constexpr std::array<Point, 8> kStrips = {
    {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}, {-1, 1}, {0, 1}, {-1, -1}, {0, -1}}};
// As a rectangle the whole target; as a triangle "GGG. GG.. G... ....", with no pixel centre on
// an edge.
constexpr std::array<Point, 3> kCorner = {{{-1, 1}, {0.8f, 1}, {-1, -0.8f}}};
// The centre of the pixel at (1, 1), and the corner that four pixels share in the middle.
constexpr std::array<Point, 1> kPixelCentre = {{{-0.25f, 0.25f}}};
constexpr std::array<Point, 1> kMiddle = {{{0, 0}}};

// The texture's colour, times constants that the draws change and that saturate to the same.
constexpr char kShadedTexture[] = "tfetch2D r0, r0.xy, tf0; mul oC0, r0, c1";
constexpr char kBlueWhenBool[] =
    "tfetch2D r0, r0.xy, tf0; cexec b128; mov r0, c2; exec; mov oC0, r0";
// Red, plus (-1, 1, 0, 0) for each turn of loop 0.
constexpr char kGreenOnceALoop[] =
    "mov r0, c3; loop i0, end; body:; add r0, r0, c4; endloop i0, body; end:; mov oC0, r0";
// Half a target to the right.
constexpr char kShiftedVertices[] = R"(
  vfetch_full r1.xy01, r0.x, vf0, DataFormat=FMT_32_32_FLOAT, Stride=2
  add r2, r1, c201
  mov oPos, r2
  mad o0.xy01, r1, c200, c200.zw
)";

class SteadyDrawTest : public DrawTest {
 protected:
  struct DrawCall {
    Primitive primitive = Primitive::kTriangleStrip;
    uint32_t count = 4;
    bool indexed = false;
    uint32_t base_vertex = 0;
    bool inline_vertices = false;  // Of the left half, in the command buffer.
  };

  void SetUp() override {
    DrawTest::SetUp();
    if (!HasFatalFailure()) Begin();
  }
  // The path may still point at the other target.
  ~SteadyDrawTest() override { rig_.reset(); }

  // A new run of the game, in the steady draws' state, which draws red and green in turn.
  void Begin(Scale scale = {}) {
    Start({.scale = scale});
    pixel_shader_ = game().CreatePixelShader(kShadedTexture);
    game().SetShaders(game().CreateVertexShader(kVertexSource), pixel_shader_);
    textures_ = {MakeTexture(1, std::vector{kRed}), MakeTexture(1, std::vector{kGreen})};
    strips_ = game().CreateVertexBuffer(kStrips);
    game().SetVertices(strips_);
    game().SetPixelConstants(2, {0, 0, 1, 1});
    game().SetVertexConstants(201, {1, 0, 0, 0});
    call_ = {};
    draws_ = 0;
    direct_writes_.clear();
    rig_->on_draw = [this](Command& command) {
      auto& registers = rig_->registers();
      const RegisterGroups written =
          ApplyRegisterWrites(std::exchange(command.writes, {}), registers.values);
      path().NoteRegisterWrites(written);
      written_ |= written;
      for (const auto& [index, value] : std::exchange(direct_writes_, {})) {
        registers[index] = value;
        path().NoteRegisterWrites(RegisterGroupsOf(index, 1));
        written_ |= RegisterGroupsOf(index, 1);
      }
      rig_->Execute(command);
    };
  }

  // As the game draws frame after frame: a texture, and constants that do not change the picture.
  void SteadyDraw() {
    const uint32_t draw = draws_++;
    game().SetTexture(0, textures_[draw % 2]);
    const float scale = draw % 2 ? 0.5f : 0.25f;
    game().SetVertexConstants(200, {scale, -scale, 0.5f, 0.5f});
    game().SetPixelConstants(1, {1.0f + draw, 1.0f + draw, 1.0f + draw, 1});
    if (call_.inline_vertices) {
      game().DrawUP(call_.primitive, kLeftHalf);
    } else if (call_.indexed) {
      game().DrawIndexed(call_.primitive, call_.count, 0, call_.base_vertex);
    } else {
      game().Draw(call_.primitive, call_.count);
    }
  }

  // A register that the game's library does not write, as the command processor would write it
  // before the next draw.
  void WriteDirectly(uint32_t index, uint32_t value) { direct_writes_.emplace_back(index, value); }
  template <typename T>
  void WriteDirectly(T value, uint32_t index = T::kIndex) {
    WriteDirectly(index, std::bit_cast<uint32_t>(value));
  }

  // For a picture that is not the one expected: what became of the draws since the statistics
  // were last taken, and the renderer's last lines of log.
  std::string Outcome() {
    constexpr size_t kLastLines = 30;
    const DrawStatistics statistics = path().TakeStatistics();
    std::string text = fmt::format(
        "; of {} draws {} drawn, {} on the steady path, {} failed, {} without targets, {} waiting "
        "for a shader, {} for a pipeline, {} specialized; the log's last lines:\n",
        statistics.draw_calls, statistics.drawn, statistics.steady_path_draws, statistics.failed,
        statistics.without_targets, statistics.waiting_for_shader, statistics.waiting_for_pipeline,
        statistics.specialized_draws);
    const std::vector<std::string> lines = log_.Lines();
    for (const std::string& line :
         lines | std::views::drop(lines.size() - std::min(lines.size(), kLastLines))) {
      text += line + '\n';
    }
    return text;
  }

  std::string TakeLetters() {
    const std::vector<uint32_t> pixels = TakePixels();
    std::string picture;
    for (size_t i = 0; i < pixels.size(); ++i) {
      if (i != 0 && i % rig_->targets[0]->host_width == 0) picture += ' ';
      switch (pixels[i]) {
        case 0:
          picture += '.';
          break;
        case kRed:
          picture += 'R';
          break;
        case kGreen:
          picture += 'G';
          break;
        case kBlue:
          picture += 'B';
          break;
        case kBlack:
          picture += 'K';
          break;
        case kTranslucentGreen:
          picture += 'g';
          break;
        default:
          picture += '?';
      }
    }
    return picture;
  }

  d3d::PixelShader pixel_shader_{};
  std::array<d3d::Texture, 2> textures_{};
  d3d::VertexBuffer strips_{};
  DrawCall call_;
  uint32_t draws_ = 0;
  std::vector<std::pair<uint32_t, uint32_t>> direct_writes_;
  RegisterGroups written_ = 0;  // Of the draws since it was cleared.
  RenderTargets other_targets_;
};

struct Case {
  const char* name;
  // Of the registers that the change writes; none for the programs, the targets and the inputs.
  RegisterGroups groups;
  std::function<void()> change;
  const char* changed;               // The picture of the changed draw, which is green.
  std::function<void()> setup = {};  // Before the steady draws.
  const char* steady = kRedPicture;  // Of the last steady draw, which is red.
  Scale scale{};                     // Of the targets.
};

TEST_F(SteadyDrawTest, AChangeAfterSteadyDrawsReachesWhatDependsOnIt) {
  using d3d::xenos::BlendFactor;
  using xenos::CompareFunction;
  // Each case starts a rig of its own (Begin), so the registers are those of rig_ at the change.
  const auto registers = [&]() -> qor::graphics::RegisterFile& { return rig_->registers(); };
  const auto groups = [](uint32_t index, uint32_t count = 1) {
    return RegisterGroupsOf(index, count);
  };
  const auto depth_test = [&](CompareFunction function) {
    game().Set(reg::DepthControl{.depth_enable = 1, .depth_write = 1, .depth_function = function});
  };
  d3d::IndexBuffer indices{};
  const auto indexed = [&] {
    call_.indexed = true;
    indices = game().CreateIndexBuffer(std::vector<uint16_t>{0, 1, 2, 3});
    game().SetIndices(indices);
  };
  const auto points = [&](std::span<const Point> at) {
    game().SetVertices(game().CreateVertexBuffer(at));
    call_ = {.primitive = Primitive::kPointList, .count = 1};
  };
  const auto point_size = [&](uint32_t eighths) {
    game().Set(reg::PointSize{.height = eighths, .width = eighths});
  };

  const Case cases[] = {
      // Registers of the draw state, in register order.
      {"screen scissor", groups(reg::PA_SC_SCREEN_SCISSOR_BR),
       [&] { game().Set(reg::ScreenScissor{.x = 2, .y = 4}, reg::PA_SC_SCREEN_SCISSOR_BR); },
       kGreenLeft},
      {"colour exponent bias", groups(reg::RB_COLOR_INFO),
       [&] {
         auto info = registers().Get<reg::ColorInfo>();
         info.exp_bias = -1;
         game().Set(info);
       },
       "gggg gggg gggg gggg"},
      {"window scissor", groups(reg::PA_SC_WINDOW_SCISSOR_TL, 2),
       [&] {
         game().SetScissor({0, 0, 2, 4});
       },
       kGreenLeft},
      {"window offset", groups(reg::PA_SC_WINDOW_OFFSET),
       [&] { WriteDirectly(reg::WindowOffset{.x = 2}); }, "..GG ..GG ..GG ..GG"},
      {"index offset", groups(reg::VGT_INDX_OFFSET), [&] { call_.base_vertex = 4; }, kGreenLeft,
       indexed},
      {"colour mask", groups(reg::RB_COLOR_MASK), [&] { game().Set(0u, reg::RB_COLOR_MASK); },
       kEmpty},
      {"blend constant", groups(reg::RB_BLEND_GREEN),
       [&] { game().Set(0.0f, reg::RB_BLEND_GREEN); }, "KKKK KKKK KKKK KKKK",
       [&] {
         game().Set(d3d::Blend(BlendFactor::kConstantColor, BlendFactor::kZero));
         for (uint32_t i = 0; i < 4; ++i) game().Set(1.0f, reg::RB_BLEND_RED + i);
       }},
      {"stencil reference", groups(reg::RB_STENCILREFMASK),
       [&] {
         game().Set(reg::StencilRefMask{.reference = 1, .read_mask = 0xFF, .write_mask = 0xFF});
       },
       kEmpty,
       [&] {
         game().Set(
             reg::DepthControl{.stencil_enable = 1, .stencil_function = CompareFunction::kEqual});
       }},
      {"alpha reference", groups(reg::RB_ALPHA_REF), [&] { game().Set(0.5f, reg::RB_ALPHA_REF); },
       kEmpty,
       [&] {
         game().Set(
             reg::ColorControl{.alpha_function = CompareFunction::kLess, .alpha_test_enable = 1});
         game().Set(2.0f, reg::RB_ALPHA_REF);
       }},
      {"viewport x scale", groups(reg::PA_CL_VPORT_XSCALE),
       [&] { game().Set(1.0f, reg::PA_CL_VPORT_XSCALE); }, ".GG. .GG. .GG. .GG."},
      {"viewport y offset", groups(reg::PA_CL_VPORT_YOFFSET),
       [&] { game().Set(4.0f, reg::PA_CL_VPORT_YOFFSET); }, ".... .... GGGG GGGG"},
      {"vertex export mode", groups(reg::SQ_PROGRAM_CNTL),
       [&] {
         auto control = registers().Get<reg::ProgramControl>();
         control.vs_export_mode = xenos::VertexExportMode::kMultipass;
         game().Set(control);
       },
       kEmpty},
      {"index buffer", groups(reg::VGT_DMA_BASE),
       [&] {
         game().SetIndices(game().CreateIndexBuffer(std::vector<uint16_t>{4, 5, 6, 7}));
       },
       kGreenLeft, indexed},
      {"primitive type", groups(reg::VGT_DRAW_INITIATOR),
       [&] { call_.primitive = Primitive::kTriangleList; }, "GGG. GG.. G... ....",
       [&] {
         game().SetVertices(game().CreateVertexBuffer(kCorner));
         call_ = {.primitive = Primitive::kRectangleList, .count = 3};
       }},
      {"depth function", groups(reg::RB_DEPTHCONTROL), [&] { depth_test(CompareFunction::kNever); },
       kEmpty, [&] { depth_test(CompareFunction::kLessEqual); }},
      {"blend control", groups(reg::RB_BLENDCONTROL0),
       [&] { game().Set(d3d::Blend(BlendFactor::kZero, BlendFactor::kOne)); }, kEmpty},
      {"alpha test", groups(reg::RB_COLORCONTROL),
       [&] {
         game().Set(
             reg::ColorControl{.alpha_function = CompareFunction::kNever, .alpha_test_enable = 1});
       },
       kEmpty},
      {"culling", groups(reg::PA_SU_SC_MODE_CNTL),
       [&] {
         game().Set(reg::RasterMode{.cull_front = 1,
                                    .cull_back = 1,
                                    .front_is_clockwise = 1,
                                    .vertex_window_offset_enable = 1});
       },
       kEmpty},
      {"viewport control", groups(reg::PA_CL_VTE_CNTL),
       [&] {
         auto control = registers().Get<reg::ViewportControl>();
         control.x_scale_enable = control.x_offset_enable = 0;
         control.y_scale_enable = control.y_offset_enable = 0;
         game().Set(control);
       },
       "G... .... .... ...."},
      {"edram mode", groups(reg::RB_MODECONTROL),
       [&] { game().Set(reg::ModeControl{.edram_mode = xenos::EdramMode::kCopy}); }, kEmpty},
      {"point size", groups(reg::PA_SU_POINT_SIZE), [&] { point_size(24); }, "GGG. GGG. GGG. ....",
       [&] { points(kPixelCentre); }, ".... .R.. .... ...."},
      {"pixel centre", groups(reg::PA_SU_VTX_CNTL),
       [&] { game().Set(reg::VertexControl{.pixel_center = xenos::PixelCenter::kInteger}); },
       ".... .... ..G. ....",
       [&] {
         points(kMiddle);
         point_size(12);
       },
       ".... .RR. .RR. ...."},
      // Far enough to fail a test against the cleared depth, which the steady draws do not write.
      {"polygon offset", groups(reg::PA_SU_POLY_OFFSET_FRONT_OFFSET),
       [&] {
         for (const uint32_t index :
              {reg::PA_SU_POLY_OFFSET_FRONT_OFFSET, reg::PA_SU_POLY_OFFSET_BACK_OFFSET}) {
           game().Set(16777216.0f, index);
         }
       },
       kEmpty,
       [&] {
         game().Set(reg::DepthControl{.depth_enable = 1, .depth_function = CompareFunction::kLess});
         game().Set(reg::RasterMode{.front_is_clockwise = 1,
                                    .front_offset_enable = 1,
                                    .back_offset_enable = 1,
                                    .vertex_window_offset_enable = 1});
       }},
      // The bool and loop constants.
      {"bool constant", groups(reg::SHADER_CONSTANT_BOOL_000_031),
       [&] { game().SetBoolConstant(128, true); }, "BBBB BBBB BBBB BBBB",
       [&] { UsePixelShader(kBlueWhenBool); }},
      {"loop constant", groups(reg::SHADER_CONSTANT_LOOP_00), [&] { game().SetLoopConstant(0, 1); },
       kGreenPicture,
       [&] {
         UsePixelShader(kGreenOnceALoop);
         game().SetPixelConstants(3, {1, 0, 0, 1, -1, 1, 0, 0});
         game().SetLoopConstant(0, 0);
       }},
      // The vertex fetch constant.
      {"vertex buffer", groups(reg::SHADER_CONSTANT_FETCH_00_0),
       [&] { game().SetVertices(game().CreateVertexBuffer(kLeftHalf)); }, kGreenLeft},
      {"vertex offset", groups(reg::SHADER_CONSTANT_FETCH_00_0),
       [&] { game().SetVertices(strips_, 0, 4 * sizeof(Point)); }, kGreenLeft},
      {"inline vertices", groups(reg::SHADER_CONSTANT_FETCH_00_0),
       [&] { call_.inline_vertices = true; }, kGreenLeft},
      // Guest memory alone.
      {"vertices rewritten", 0, [&] { game().Upload(strips_, kLeftHalf); }, kGreenLeft},
      {"indices rewritten", 0,
       [&] {
         game().Upload(indices, std::vector<uint16_t>{4, 5, 6, 7});
       },
       kGreenLeft, indexed},
      {"texels rewritten", 0, [&] { game().Upload(textures_[1], std::vector{kBlue}); },
       "BBBB BBBB BBBB BBBB"},
      // The programs.
      {"pixel program", 0, [&] { UsePixelShader("mov oC0, c2"); }, "BBBB BBBB BBBB BBBB"},
      {"vertex program", 0,
       [&] { game().SetShaders(game().CreateVertexShader(kShiftedVertices), pixel_shader_); },
       "..GG ..GG ..GG ..GG"},
      // The targets.
      {"colour target", 0,
       [&] {
         other_targets_.Initialize(device().render_device(), {});
         rig_->targets[0] = other_targets_.Get(
             {.address = 2, .width = test::DrawRig::kSize, .height = test::DrawRig::kSize},
             TargetKind::kNormal);
         rig_->Clear();
       },
       kGreenPicture},
      {"depth target's kind", 0, [&] { rig_->targets[kDepthSurface]->kind = TargetKind::kShadow; },
       kEmpty, [&] { depth_test(CompareFunction::kLessEqual); }},
      // The inputs.
      {"tiling", 0, [&] { rig_->inputs.tiling = true; }, kGreenPicture,
       [&] {
         WriteDirectly(reg::WindowOffset{.x = 2});
         WriteDirectly(reg::WindowScissor{}, reg::PA_SC_WINDOW_SCISSOR_TL);
         WriteDirectly(reg::WindowScissor{.x = 8192, .y = 8192}, reg::PA_SC_WINDOW_SCISSOR_BR);
       },
       "..RR ..RR ..RR ..RR"},
      {"jitter", 0,
       [&] {
         rig_->inputs.jitter = true;
         rig_->inputs.jitter_offset = {1, 0};
       },
       ".GGG .GGG .GGG .GGG"},
      {"widening",
       0,
       [&] { rig_->inputs.widen = true; },
       "..GGGG.. ..GGGG.. ..GGGG.. ..GGGG..",
       {},
       "RRRRRRRR RRRRRRRR RRRRRRRR RRRRRRRR",
       {2, 1}},
  };

  RegisterGroups covered = 0;
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    covered |= row.groups;
    Begin(row.scale);
    if (row.setup) row.setup();
    for (int i = 0; i < 3; ++i) SteadyDraw();
    EXPECT_EQ(TakeLetters(), row.steady);
    // Again steady, as the steady path has armed itself by now.
    path().TakeStatistics();
    SteadyDraw();
    SteadyDraw();
    EXPECT_EQ(path().TakeStatistics().steady_path_draws, 2u)
        << "the draws before the change are not those of the steady path";
    EXPECT_EQ(TakeLetters(), row.steady) << "the steady draws after the first";

    written_ = 0;
    row.change();
    SteadyDraw();
    EXPECT_EQ(TakeLetters(), row.changed) << "the draw that changed" << Outcome();
    // Else the case would count as covering a group that it never changes.
    EXPECT_EQ(row.groups & ~written_, 0u)
        << "groups the change does not write: " << std::hex << (row.groups & ~written_);
    // The changed state is what the draws that follow are steady in.
    SteadyDraw();
    SteadyDraw();
    EXPECT_EQ(TakeLetters(), row.changed) << "the draws after it" << Outcome();
  }

  // Every group that a step of the draw path reads has a case above.
  namespace draw_util = qor::graphics::draw_util;
  const RegisterGroups read =
      RegisterGroupsOf(kSystemConstantRegisters) | RegisterGroupsOf(kModificationRegisters) |
      RegisterGroupsOf(kPipelineKeyRegisters) |
      RegisterGroupsOf(draw_util::kPixelShaderMattersRegisters) |
      RegisterGroupsOf(draw_util::kScissorRegisters) |
      RegisterGroupsOf(draw_util::kHostViewportRegisters) |
      RegisterGroupsOf(qor::graphics::PrimitiveProcessor::kAutomaticIndexRegisters);
  EXPECT_EQ(read & ~covered, 0u) << std::hex << (read & ~covered);
}

// What the path tells the renderer of a draw, beside its pixels.
TEST_F(SteadyDrawTest, WhatADrawAnswersFollowsAChangeAfterSteadyDraws) {
  const auto steady_draws = [&] {
    for (int i = 0; i < 3; ++i) SteadyDraw();
  };
  steady_draws();
  EXPECT_FALSE(path().view_report().draw_depth_test);
  EXPECT_TRUE(path().vertex_constants().values.empty());

  game().Set(d3d::kDepthTest);
  SteadyDraw();
  EXPECT_TRUE(path().view_report().draw_depth_test);
  EXPECT_TRUE(path().view_report().draw_depth_write);
  steady_draws();
  game().Set(d3d::kDepthTestWithoutWrite);
  SteadyDraw();
  EXPECT_TRUE(path().view_report().draw_depth_test);
  EXPECT_FALSE(path().view_report().draw_depth_write);

  // The constants of each draw, once they are asked for.
  steady_draws();
  rig_->inputs.keep_vertex_constants = true;
  for (const float scale : {0.25f, 0.5f}) {
    SCOPED_TRACE(scale);
    game().SetVertexConstants(200, {scale, -scale, 0.5f, 0.5f});
    game().Draw(Primitive::kTriangleStrip, 4);
    const VertexConstants& kept = path().vertex_constants();
    const auto found = std::ranges::find(kept.registers, 200);
    ASSERT_NE(found, kept.registers.end());
    EXPECT_EQ(kept.values[found - kept.registers.begin()],
              (FloatConstant{scale, -scale, 0.5f, 0.5f}));
  }
  rig_->inputs.keep_vertex_constants = false;
  SteadyDraw();
  EXPECT_TRUE(path().vertex_constants().values.empty());
}

}  // namespace
}  // namespace kestrane
