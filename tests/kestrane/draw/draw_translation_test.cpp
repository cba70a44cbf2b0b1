/*
 * Sends the rig's game draws through the draw path and compares the colour target, read back as
 * one letter per pixel, with an expected picture. Where several outcomes leave the same empty
 * target, the path's statistics and the log tell them apart. Tests that set rig_->on_draw stand
 * between a recorded command and Execute: they can keep it, alter it, or apply its register writes
 * and change registers behind the game's back, which the path has to be told of. TakePicture
 * clears the targets, so each picture shows only the draws since the last one. The last two tests
 * work on a bare register file.
 */
#include <algorithm>
#include <array>
#include <bit>
#include <random>
#include <utility>

#include "kestrane/src/capture/program_cache.h"
#include "kestrane/src/capture/write_list.h"
#include "kestrane/src/renderer/draw/system_constants.h"
#include "qorlith-sdk/src/memory/guest_memory.h"
#include "tests/kestrane/draw/draw_fixture.h"
#include "tests/support/wait.h"

namespace kestrane {
namespace {

using renderer::Command;

// Four rows of four pixels, top row first; a dot is a pixel that is still zero after the clear.
constexpr char kEmpty[] = ".... .... .... ....";
constexpr char kFull[] = "RRRR RRRR RRRR RRRR";
constexpr char kLeft[] = "RR.. RR.. RR.. RR..";

TEST_F(DrawTest, DrawsEveryPrimitiveTypeWithAndWithoutIndices) {
  constexpr char kCorner[] = "RR.. RR.. .... ....";
  const struct {
    // Pixel centres lie at -0.75, -0.25, 0.25 and 0.75. The listed triangle's slanted edge is y =
    // x + 0.25, so the top row at 0.75 takes the centres with x below 0.5, which are three, and
    // the rows below take two, one and none. No centre lies on the edge.
    Primitive primitive;
    std::vector<Point> points;
    const char* picture;
  } cases[] = {
      {Primitive::kTriangleList, {{-1, 1}, {0.75f, 1}, {-1, -0.75f}}, "RRR. RR.. R... ...."},
      {Primitive::kTriangleStrip, {{-1, 1}, {0, 1}, {-1, 0}, {0, 0}}, kCorner},
      {Primitive::kTriangleFan, {{-1, 1}, {0, 1}, {0, 0}, {-1, 0}}, kCorner},
      {Primitive::kQuadList, {{-1, 1}, {0, 1}, {0, 0}, {-1, 0}}, kCorner},
      {Primitive::kRectangleList, {{-1, 1}, {0, 1}, {-1, 0}}, kCorner},
      {Primitive::kLineList, {{-1, 0.25f}, {1, 0.25f}}, ".... RRRR .... ...."},
      {Primitive::kPointList, {{-0.75f, 0.75f}, {0.25f, -0.25f}}, "R... .... ..R. ...."},
  };
  for (const auto& [primitive, points, picture] : cases) {
    SCOPED_TRACE(static_cast<int>(primitive));
    game().DrawUP(primitive, points);
    EXPECT_EQ(TakePicture(), picture);

    // The buffer is reversed and behind a stray vertex, so the indices have to be read.
    std::vector<Point> stored = {{1, -1}};
    stored.insert(stored.end(), points.rbegin(), points.rend());
    game().SetVertices(game().CreateVertexBuffer(stored));
    std::vector<uint16_t> narrow;
    // For three points this gives 3, 2, 1. As stored[3] is points[0], the indexed draw visits the
    // vertices in the order of the unindexed one and must give the same picture.
    for (size_t i = points.size(); i > 0; --i) narrow.push_back(i);
    const std::vector<uint32_t> wide(narrow.begin(), narrow.end());
    for (const d3d::Elements indices : {d3d::Elements(narrow), d3d::Elements(wide)}) {
      game().SetIndices(game().CreateIndexBuffer(indices));
      game().DrawIndexed(primitive, indices.count);
      EXPECT_EQ(TakePicture(), picture) << "indices of " << indices.stride << " bytes";
    }
  }
}

// An expanded rectangle's vertex shader loads the indices itself, from an address that no listed
// register of the system constants holds.
TEST_F(DrawTest, AnExpandedDrawReadsTheIndicesOfItsOwnBuffer) {
  // Vertices 0 to 2 span the top left quarter as a rectangle, 3 to 5 the bottom right one.
  game().SetVertices(game().CreateVertexBuffer(
      std::vector<Point>{{-1, 1}, {0, 1}, {-1, 0}, {0, 0}, {1, 0}, {0, -1}}));
  // Both index buffers exist before the first draw and are equally long, so a shader that kept the
  // first one's address would draw the top left quarter twice.
  const d3d::IndexBuffer top_left = game().CreateIndexBuffer(std::vector<uint16_t>{0, 1, 2});
  const d3d::IndexBuffer bottom_right = game().CreateIndexBuffer(std::vector<uint16_t>{3, 4, 5});
  for (const auto& [indices, picture] :
       {std::pair(top_left, "RR.. RR.. .... ...."), {bottom_right, ".... .... ..RR ..RR"}}) {
    game().SetIndices(indices);
    game().DrawIndexed(Primitive::kRectangleList, 3);
    EXPECT_EQ(TakePicture(), picture);
  }
}

TEST_F(DrawTest, CountsWhyADrawWasNotMade) {
  // Makes one draw that must leave no pixel, and returns its counts in the order of the Counts
  // triples below.
  const auto outcome = [&](auto draw) {
    draw();
    // Taking the statistics starts them afresh, which is why draw_calls is 1 in each case.
    const DrawStatistics counts = path().TakeStatistics();
    EXPECT_EQ(counts.draw_calls, 1u);
    EXPECT_EQ(TakePicture(), kEmpty);
    return std::array{counts.drawn, counts.without_targets, counts.failed};
  };
  using Counts = std::array<uint32_t, 3>;
  const auto strip = [&] { DrawStrip(); };

  // A draw in copy mode counts as a call, but as neither drawn, without targets nor failed.
  game().Set(reg::ModeControl{.edram_mode = xenos::EdramMode::kCopy});
  EXPECT_EQ(outcome(strip), (Counts{0, 0, 0}));
  game().Set(reg::ModeControl{.edram_mode = xenos::EdramMode::kColorDepth});

  game().Set(0u, reg::RB_COLOR_MASK);
  EXPECT_EQ(outcome(strip), (Counts{0, 1, 0}));
  game().Set(0xFu, reg::RB_COLOR_MASK);

  EXPECT_EQ(outcome([&] { game().DrawUP(Primitive::kNone, kWholeTarget); }), (Counts{0, 0, 1}));

  game().Set(d3d::kDepthTest);
  // Set on the target itself, not through a register. The draw is refused each time, yet the two
  // refusals leave one line in the log.
  rig_->targets[renderer::kDepthSurface]->kind = TargetKind::kShadow;
  EXPECT_EQ(outcome(strip), (Counts{0, 0, 1}));
  EXPECT_EQ(outcome(strip), (Counts{0, 0, 1}));
  EXPECT_EQ(log_.Count("color and depth targets at different scales"), 1);
  game().Set(d3d::kNoDepthTest);

  // Left and right are both 2, so nothing can be covered; that is not counted as a failure.
  game().SetScissor({2, 0, 2, 4});
  EXPECT_EQ(outcome(strip), (Counts{0, 0, 0}));
}

TEST_F(DrawTest, SaysOnceWhereBrokenMicrocodeCameFrom) {
  rig_->on_draw = [&](Command& command) {
    Program cut = *command.pixel_program;
    cut.microcode.resize(cut.microcode.size() / 2);
    // The shortened microcode gets a hash of its own, so that it does not pass for the whole
    // program. Both draws use the same hash, hence two failures but one message.
    cut.hash = 1;
    // The command now points at a local, so Execute has to run before the callback returns.
    command.pixel_program = &cut;
    rig_->Execute(command);
  };
  DrawStrip();
  DrawStrip();
  EXPECT_EQ(path().TakeStatistics().failed, 2u);
  EXPECT_EQ(log_.Count("[kestrane] the pixel program came from IM_LOAD at 0x"), 1) << log_.Text();
}

TEST_F(DrawTest, SkipsDrawsThatMayNotWaitUntilTheyHaveCompiled) {
  test::HeldShaders& shaders = StartHoldingShaders();
  // The inputs belong to the rig that StartHoldingShaders has just made, so setting them any
  // earlier would be lost.
  rig_->inputs.wait_pipelines = false;
  rig_->inputs.steady_pass = true;
  // The first draw's shaders are still being compiled, however soon the workers take them.
  shaders.Hold();
  DrawStrip();
  const DrawStatistics first = path().TakeStatistics();
  shaders.Release();
  EXPECT_EQ(first.waiting_for_shader, 1u);
  EXPECT_EQ(first.steady_draws_skipped, 1u);
  EXPECT_EQ(first.waits.count, 0u);
  EXPECT_EQ(TakePicture(), kEmpty);

  // A skipped draw is not made up for later, so each try draws anew. Taking the statistics in each
  // try keeps the count to that one draw.
  EXPECT_TRUE(test::Eventually([&] {
    DrawStrip();
    return path().TakeStatistics().drawn == 1;
  }));
  EXPECT_EQ(TakePicture(), kFull);
}

// Draws skip what follows only from registers that were not written; between these equal draws
// one register is.
TEST_F(DrawTest, ARegisterWrittenBetweenEqualDrawsChangesTheDraw) {
  const struct {
    const char* name;
    uint32_t index;
    uint32_t value;
  } cases[] = {
      {"blend that keeps the target", reg::RB_BLENDCONTROL0,
       std::bit_cast<uint32_t>(
           d3d::Blend(d3d::xenos::BlendFactor::kZero, d3d::xenos::BlendFactor::kOne))},
      {"no colour written", reg::RB_COLOR_MASK, 0},
      {"a viewport without width", reg::PA_CL_VPORT_XSCALE, 0},
      {"a scissor without width", reg::PA_SC_SCREEN_SCISSOR_BR, 0},
  };
  for (const auto& [name, index, value] : cases) {
    SCOPED_TRACE(name);
    DrawStrip();
    EXPECT_EQ(TakePicture(), kFull);
    // Read after a draw, because the game's register writes travel with the draw's command.
    const uint32_t before = rig_->registers()[index];
    game().Set(value, index);
    DrawStrip();
    EXPECT_EQ(TakePicture(), kEmpty);
    // Going back to the old value is a write too, and the third draw has to notice it.
    game().Set(before, index);
    DrawStrip();
    EXPECT_EQ(TakePicture(), kFull);
  }
}

TEST_F(DrawTest, DrawsATiledPassWholeAndPutsTheRegistersBack) {
  rig_->inputs.tiling = true;
  rig_->on_draw = [&](Command& command) {
    // As for the second of four tiles, each one pixel wide.
    auto& registers = rig_->registers();
    // Taking the writes out of the command keeps Execute from applying the game's values over the
    // tile's, which are set next.
    ApplyRegisterWrites(std::exchange(command.writes, {}), registers.values);
    registers.Set(reg::SurfaceInfo{.pitch = 1, .msaa_samples = xenos::MsaaSamples::k2X});
    registers.Set(reg::WindowOffset{.x = -1});
    registers.Set(reg::WindowScissor{.x = 1}, reg::PA_SC_WINDOW_SCISSOR_TL);
    registers.Set(reg::WindowScissor{.x = 2, .y = 4}, reg::PA_SC_WINDOW_SCISSOR_BR);
    // Execute may change the registers while it draws, but has to leave each as it found it.
    const auto before = std::make_unique<qor::graphics::RegisterFile>(registers);
    // These registers were set without the game, and the path derives again only what depends on
    // groups it is told of.
    path().NoteRegisterWrites(kAllRegisterGroups);
    rig_->Execute(command);
    EXPECT_TRUE(before->values == registers.values);
  };
  DrawStrip(kLeftHalf);
  EXPECT_EQ(TakePicture(), kLeft);
}

// While a tiled pass draws, the window registers are the host's; the draws after it read the
// game's again, even where the game then writes the host's values to them.
TEST_F(DrawTest, DrawsAfterATiledPassReadTheGamesWindowRegisters) {
  auto& registers = rig_->registers();
  std::optional<int32_t> window_x;  // Written before the next draw.
  rig_->on_draw = [&](Command& command) {
    path().NoteRegisterWrites(
        ApplyRegisterWrites(std::exchange(command.writes, {}), registers.values));
    // The exchange below empties window_x, so a value set by the test reaches one draw, and the
    // following draws find the registers unwritten.
    if (window_x) {
      // The tiled pass's scissor, so that only the offset tells the game's window from the host's.
      registers.Set(reg::WindowOffset{.x = *std::exchange(window_x, {})});
      registers.Set(reg::WindowScissor{}, reg::PA_SC_WINDOW_SCISSOR_TL);
      registers.Set(reg::WindowScissor{.x = 8192, .y = 8192}, reg::PA_SC_WINDOW_SCISSOR_BR);
      path().NoteRegisterWrites(RegisterGroupsOf(reg::PA_SC_WINDOW_OFFSET, 3));
    }
    rig_->Execute(command);
  };
  constexpr char kRight[] = "..RR ..RR ..RR ..RR";
  // An offset of 2 moves the whole-target strip two pixels right, which leaves columns 2 and 3
  // covered.
  window_x = 2;
  DrawStrip();
  EXPECT_EQ(TakePicture(), kRight);
  // A tile's offset, written during the pass.
  rig_->inputs.tiling = true;
  window_x = 2;
  DrawStrip();
  EXPECT_EQ(TakePicture(), kFull);
  // Nothing is written before this draw, so the picture is right only if the offset of 2 written
  // during the pass takes effect now.
  rig_->inputs.tiling = false;
  DrawStrip();
  EXPECT_EQ(TakePicture(), kRight);
  window_x = 0;
  DrawStrip();
  EXPECT_EQ(TakePicture(), kFull);
}

TEST_F(DrawTest, ScalesViewportAndScissorAndCentresAWidenedView) {
  Start({.scale = {2, 1}});
  // At twice the width the target has 8 by 4 pixels, and the scissor covers x from 2 to 8 and y
  // from 1 to 3. The left half ends at x = 4, which leaves columns 2 and 3.
  game().SetScissor({1, 1, 4, 3});
  DrawStrip(kLeftHalf);
  EXPECT_EQ(TakePicture(), "........ ..RR.... ..RR.... ........");
  // The view now fills the middle four of the eight columns, so x maps to 2 + x instead of 2x. The
  // left half covers columns 2 and 3, the scissor starts at 3, and one column remains.
  rig_->inputs.widen = true;
  DrawStrip(kLeftHalf);
  EXPECT_EQ(TakePicture(), "........ ...R.... ...R.... ........");
}

TEST_F(DrawTest, TurnsAlphaToCoverageIntoBlendingAsTheOptionSays) {
  const struct {
    const char* option;
    d3d::xenos::MsaaSamples samples;
    bool blended;
  } cases[] = {
      {"auto", d3d::xenos::MsaaSamples::k2X, true},
      {"auto", d3d::xenos::MsaaSamples::k1X, false},
      {"Blend", d3d::xenos::MsaaSamples::k1X, false},
      {"blend", d3d::xenos::MsaaSamples::k1X, true},
      {"dither", d3d::xenos::MsaaSamples::k2X, false},
  };
  for (const auto& [option, samples, blended] : cases) {
    SCOPED_TRACE(option);
    // Set before Start, so that the new run begins with the option.
    const test::ScopedFlag flag("kestrane_alpha_to_coverage", option);
    Start({});
    game().SetTargets(game().CreateRenderTarget({4, 4, samples, 0}));
    game().Set(reg::ColorControl{.alpha_to_mask_enable = 1});
    game().SetPixelConstants(0, {1, 0, 0, 0.4f});
    DrawStrip();
    const uint32_t red = TakePixels()[0] & 0xFF;
    // Blending red at alpha 0.4 over the cleared target gives 0.4 * 255 = 102, or 0x66. The value
    // "Blend" does not act as "blend" does, so case matters.
    EXPECT_EQ(red == 0x66, blended) << red;
    if (!blended) continue;

    // Too faint to be let into the depth buffer.
    game().Set(d3d::kDepthTest);
    DrawStrip();
    EXPECT_EQ(TakePicture(), kEmpty);
  }
}

// The game wrote both draws' vertices to one address, and the second's are there now.
TEST_F(DrawTest, RestoredInlineVerticesDoNotLeakIntoADrawThatWasUploadedAhead) {
  std::vector<Command> commands;
  // Keeps the command instead of executing it, so the test can choose when, and in which variant,
  // it runs.
  rig_->on_draw = [&](Command& command) { commands.push_back(command); };
  const d3d::VertexBuffer buffer = game().CreateVertexBuffer(kWholeTarget);
  game().SetVertices(buffer);
  game().Draw(Primitive::kTriangleStrip, 4);
  Command& command = commands[0];
  rig_->Execute(command);
  EXPECT_EQ(TakePicture(), kFull);

  std::vector<DrawPath::MemoryRange> ranges;
  ASSERT_TRUE(path().AheadRanges(command.vertex_program, rig_->registers(), ranges));
  ASSERT_EQ(ranges.size(), 1u);
  // This copy carries the whole target's vertices with it, taken from guest memory before the
  // upload below replaces them with the left half.
  Command earlier = command;
  const uint8_t* bytes = qor::guest::PhysicalHost(rig_->memory(), ranges[0].start);
  earlier.inline_bytes.assign(bytes, bytes + sizeof kWholeTarget);
  earlier.inline_ranges[earlier.inline_range_count++] = {ranges[0].start, 0, sizeof kWholeTarget};
  game().Upload(buffer, kLeftHalf);

  // What goes up ahead is the left half. The earlier command must still draw from its inline
  // bytes, and the plain command after it from memory.
  path().UploadAhead(ranges, 2);
  rig_->inputs.prepared_ahead = true;
  rig_->Execute(earlier);
  EXPECT_EQ(TakePicture(), kFull);
  rig_->Execute(command);
  EXPECT_EQ(TakePicture(), kLeft);
  EXPECT_EQ(path().TakeStatistics().captured_uploads, 1u);
}

TEST_F(DrawTest, FetchesVerticesFromEveryQuarterOfGuestMemory) {
  // A quarter is 0x08000000 bytes. The first address lies 16 bytes before the end of its quarter,
  // so the 32 bytes of vertices run on into the next.
  for (const uint32_t address : {0x07FFFFF0u, 0x09000000u, 0x11000000u, 0x19000000u}) {
    std::memcpy(qor::guest::PhysicalHost(rig_->memory(), address), kLeftHalf.data(),
                sizeof kLeftHalf);
    rig_->on_draw = [&](Command& command) {
      // The game's own writes go in first, or they would replace the fetch constant set here.
      ApplyRegisterWrites(std::exchange(command.writes, {}), rig_->registers().values);
      rig_->registers().SetFetchConstant(
          95, xenos::VertexFetchConstant{.type = xenos::FetchConstantType::kVertex,
                                         .address_words = address / 4,
                                         .size_words = sizeof kLeftHalf / 4});
      path().NoteRegisterWrites(kAllRegisterGroups);
      rig_->Execute(command);
    };
    DrawStrip();
    EXPECT_EQ(TakePicture(), kLeft) << std::hex << address;
  }
}

// Draws fill them in again only when one of the listed registers has been written.
TEST(SystemConstantsTest, ReadOnlyTheirListedRegisters) {
  const auto registers = std::make_unique<qor::graphics::RegisterFile>();
  const qor::graphics::ProcessedDraw primitive{
      {.index_source = qor::graphics::IndexSource::kGuestMemory, .primitive_reset = true}};
  const auto fill = [&] {
    XeSystemConstants constants{};
    FillSystemConstants(
        {.registers = *registers, .primitive = primitive, .viewport = {.width = 4, .height = 4}},
        constants);
    // As words, which NaNs among random registers leave comparable.
    return std::bit_cast<std::array<uint32_t, sizeof constants / 4>>(constants);
  };
  // Random registers, with and without an alpha test, of points and of other primitives.
  std::mt19937 random(25);
  // Rounds 0 and 2 draw triangles, 1 and 3 points; the alpha test is on in rounds 2 and 3. The
  // fixed seed repeats the same values in each run.
  for (int round = 0; round < 4; ++round) {
    for (uint32_t& value : registers->values) value = random();
    auto initiator = registers->Get<reg::DrawInitiator>();
    initiator.primitive_type =
        round % 2 ? xenos::PrimitiveType::kPointList : xenos::PrimitiveType::kTriangleList;
    registers->Set(initiator);
    auto control = registers->Get<reg::ColorControl>();
    control.alpha_test_enable = round / 2;
    registers->Set(control);

    const auto before = fill();
    for (uint32_t index = 0; index < qor::graphics::RegisterFile::kCount; ++index) {
      if (std::ranges::find(kSystemConstantRegisters, index) != kSystemConstantRegisters.end()) {
        continue;
      }
      // Flips every bit of one unlisted register, so a constant that reads any part of it is
      // likely to differ. The old value goes back before the next register is tried.
      const uint32_t value = std::exchange((*registers)[index], ~(*registers)[index]);
      EXPECT_EQ(fill(), before) << "round " << round << ", register " << std::hex << index;
      (*registers)[index] = value;
    }
  }
}

TEST(DrawIsTranslucentTest, NeedsBlendingOverATestedButUnwrittenDepth) {
  // The first row meets every condition, and each later row breaks one. The mask 0xF0 writes
  // channels of the second target only, so the first target's blending does not count.
  const struct {
    d3d::reg::DepthControl depth;
    d3d::reg::BlendControl blend;
    uint32_t color_mask;
    bool translucent;
  } cases[] = {
      {d3d::kDepthTestWithoutWrite, d3d::kAlphaBlend, 0xF, true},
      {d3d::kDepthTestWithoutWrite, d3d::kAlphaBlend, 0xF0, false},
      {d3d::kDepthTestWithoutWrite, d3d::kOpaque, 0xF, false},
      {d3d::kDepthTest, d3d::kAlphaBlend, 0xF, false},
      {d3d::kNoDepthTest, d3d::kAlphaBlend, 0xF, false},
  };
  const auto registers = std::make_unique<qor::graphics::RegisterFile>();
  registers->Set(reg::ModeControl{.edram_mode = xenos::EdramMode::kColorDepth});
  for (const auto& row : cases) {
    (*registers)[reg::RB_DEPTHCONTROL] = d3d::reg::ToWord(row.depth);
    (*registers)[reg::RB_BLENDCONTROL0] = d3d::reg::ToWord(row.blend);
    (*registers)[reg::RB_COLOR_MASK] = row.color_mask;
    EXPECT_EQ(DrawIsTranslucent(*registers), row.translucent) << &row - cases;
  }
}

}  // namespace
}  // namespace kestrane
