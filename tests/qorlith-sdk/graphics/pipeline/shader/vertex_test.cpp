// Vertex fetches, vertex indices, and the way from a guest position to covered pixels.

#include <algorithm>

#include "tests/qorlith-sdk/graphics/pipeline/shader/harness.h"

namespace qor::graphics::test {
namespace {

using xenos::Endian;

// Runs whole draws to see what vertex shaders make of guest memory, indices and positions. The
// fetch tests fetch inside a pixel shader instead, because its colour brings the values back. The
// stage tests read the picture as rows of text and judge by which pixels were covered. Guest
// memory is reached through a shared accessor and not through the draw, so each test writes the
// words it needs before it draws.
constexpr uint32_t kBuffer = 0x1000;

// The address is in bytes but must be a multiple of 4, since it is divided into a word index.
// Nothing checks that the words fit.
void WriteGuest(uint32_t byte_address, const std::vector<uint32_t>& words) {
  std::ranges::copy(words, GuestMemory().begin() + byte_address / 4);
}

// r1 after the fetches, which have the index in r0.x. A pixel gives back exact bits.
Float4 Fetch(GuestDraw& draw, const std::string& fetches, float index = 0) {
  // r1 starts as 99, so a component that the fetch leaves alone can be told from one that it sets
  // to 0.
  draw.pixel_source = "mov r0, c0; mov r1, c1;" + fetches + "; mov oC0, r1";
  draw.pixel_constants = {Splat(index), Splat(99)};
  return draw.Color();
}

// A row of text for each row of pixels, with "#" where something was drawn.
std::string Coverage(const Picture& picture) {
  // Rows are joined by single spaces with none at the end, so front() and back() are the first and
  // last pixels, and the last row of a 4 by 4 picture starts at 15.
  std::string rows;
  for (size_t i = 0; i < picture.colors.size(); ++i) {
    if (i != 0 && i % picture.width == 0) rows += ' ';
    rows += picture.colors[i] == kUntouched ? '.' : '#';
  }
  return rows;
}

// Pixel centres lie at -0.75, -0.25, 0.25 and 0.75 on both axes, which is how the expected
// coverage below can be worked out.
GuestDraw FourByFour() {
  GuestDraw draw;
  draw.width = draw.height = 4;
  return draw;
}

TEST(VertexFetchTest, EveryFormatIsUnpacked) {
  // The first component takes the lowest bits, so the format names read from the top down:
  // 10_11_11 has 11 bits for X and 10 for Z. Normalized -128 and -127 both give -1. The nozero
  // mode maps v to (2v + 1) / 255, so 0 becomes 1 / 255. Components that a format lacks are 0, and
  // 32_32_FLOAT must ignore its third word.
  const struct {
    std::string format;
    std::vector<uint32_t> words;
    Float4 expected;
  } cases[] = {
      {"8_8_8_8", {0x3300FF80}, {128 / 255.0f, 1, 0, 0.2f}},
      {"8_8_8_8, Signed=true", {0x007F8180}, {-1, -1, 1, 0}},
      {"8_8_8_8, Signed=true, SignedMode=nozero", {0x007FFF80}, {-1, -1 / 255.0f, 1, 1 / 255.0f}},
      {"2_10_10_10", {0xC00003FF | 341 << 10}, {1, 1 / 3.0f, 0, 1}},
      {"2_10_10_10, Signed=true, NumFormat=integer",
       {0x800003FF | 5 << 10 | 6 << 20},
       {-1, 5, 6, -2}},
      {"10_11_11, NumFormat=integer", {2047 | 1025 << 11 | 513u << 22}, {2047, 1025, 513, 0}},
      {"11_11_10, NumFormat=integer", {1023 | 1025 << 10 | 1026u << 21}, {1023, 1025, 1026, 0}},
      {"16_16, NumFormat=integer, ExpAdjust=2", {0x00050003}, {12, 20, 0, 0}},
      {"16_16_16_16, Signed=true", {0x80007FFF, 0x00008001}, {1, -1, -1, 0}},
      {"16_16_FLOAT", {0xC0003C00}, {1, -2, 0, 0}},
      {"16_16_16_16_FLOAT", {0xC0003C00, 0x42003800}, {1, -2, 0.5f, 3}},
      {"32", {0x80000000}, {0.5f, 0, 0, 0}},
      {"32_32, Signed=true", {0x80000000, 0x40000000}, {-1, 0.5f, 0, 0}},
      {"32_32_32_32, Signed=true, NumFormat=integer", {1, 0xFFFFFFFE, 3, 4}, {1, -2, 3, 4}},
      {"32_FLOAT, ExpAdjust=-3", {0x41000000}, {1, 0, 0, 0}},
      {"32_32_FLOAT", {0x3F800000, 0x40000000, 0x40400000}, {1, 2, 0, 0}},
      {"32_32_32_FLOAT", {0x3F800000, 0x40000000, 0x40400000, 0x40800000}, {1, 2, 3, 0}},
      {"32_32_32_32_FLOAT", {0x3F800000, 0x40000000, 0x40400000, 0x40800000}, {1, 2, 3, 4}},
  };
  GuestDraw draw;
  // Buffers are numbered from the other end here: vf95 is slot 0, vf0 is slot 95 and vf91 is slot
  // 4.
  draw.SetVertexBuffer(0, kBuffer);
  for (const auto& test : cases) {
    WriteGuest(kBuffer, test.words);
    const Float4 value = Fetch(draw, "vfetch_full r1, r0.x, vf95, DataFormat=FMT_" + test.format);
    EXPECT_TRUE(Matches(value, test.expected, 2e-7f)) << test.format;
  }
}

TEST(VertexFetchTest, ByteOrderIsUndone) {
  // With no swap, X is the lowest byte, 0x44. 8in32 reverses all four bytes and brings 0x11 there.
  const std::pair<Endian, Float4> cases[] = {
      {Endian::kNone, {0x44, 0x33, 0x22, 0x11}},
      {Endian::k8in16, {0x33, 0x44, 0x11, 0x22}},
      {Endian::k8in32, {0x11, 0x22, 0x33, 0x44}},
      {Endian::k16in32, {0x22, 0x11, 0x44, 0x33}},
  };
  WriteGuest(kBuffer, {0x11223344});
  for (const auto& [endian, bytes] : cases) {
    GuestDraw draw;
    draw.SetVertexBuffer(95, kBuffer, endian);
    EXPECT_EQ(Fetch(draw, "vfetch_full r1, r0.x, vf0, DataFormat=FMT_8_8_8_8, NumFormat=integer"),
              bytes);
  }
}

TEST(VertexFetchTest, IndicesOffsetsAndSwizzlesPickTheRightWords) {
  // The elements lie across the end of the third 128 MiB range.
  constexpr uint32_t kHighBuffer = 0x18000000 - 7 * 4;
  // Words 0 to 6 lie below the boundary and the rest above it, so the element made of words 6 and
  // 7 is split between two ranges.
  WriteGuest(kHighBuffer, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0x000B000A, 0x000D000C});
  const std::string pair = ", DataFormat=FMT_32_32, NumFormat=integer";
  const std::string full = "vfetch_full r1.xy, r0.x, vf91" + pair;
  // Index 2.5 is cut to 2 and reads words 4 and 5, or rounds to 3 and reads 6 and 7. Without a
  // stride the index has no effect. A mini fetch starts from the address of the full fetch before
  // it: index 1 at stride 3 is word 3, and offset -2 leads back to word 1. That address is needed
  // even when the full fetch writes only constants.
  const struct {
    std::string source;
    float index;
    Float4 expected;
  } cases[] = {
      {full + ", Stride=2", 2.5f, {4, 5, 99, 99}},
      {full + ", Stride=2, RoundIndex=true", 2.5f, {6, 7, 99, 99}},
      {full + ", Stride=2, RoundIndex=true", -0.5f, {0, 1, 99, 99}},
      {full + ", Offset=1", 3, {1, 2, 99, 99}},
      {full + ", Stride=3; vfetch_mini r1.__yx, Offset=-2" + pair, 1, {3, 4, 2, 1}},
      {"vfetch_full r1.10, r0.x, vf91, Stride=4; vfetch_mini r1.___x, Offset=1" + pair,
       2,
       {1, 0, 99, 9}},
      {"vfetch_full r1.w_1z, r0.x, vf91, DataFormat=FMT_16_16_16_16, NumFormat=integer, Stride=1",
       10,
       {13, 99, 1, 12}},
  };
  GuestDraw draw;
  draw.SetVertexBuffer(4, kHighBuffer);
  for (const auto& test : cases) {
    EXPECT_EQ(Fetch(draw, test.source, test.index), test.expected) << test.source;
  }
}

TEST(VertexStageTest, IndicesAreLoadedSwappedBasedAndClamped) {
  // Only guest vertices 20 to 23 have a position.
  GuestDraw draw = FourByFour();
  // Moves the last 20 constants to the front, so the positions that began at c0 now begin at c20.
  std::rotate(draw.vertex_constants.begin(), draw.vertex_constants.end() - 20,
              draw.vertex_constants.end());
  draw.features.full_draw_index_uint32 = false;
  draw.system.flags |= SystemFlag::kIndexFromMemory;
  draw.system.vertex_index_load_address = kBuffer;
  draw.system.vertex_index_endian = static_cast<uint32_t>(Endian::k8in32);
  draw.system.vertex_base_index = -10;
  draw.system.vertex_index_min = 20;
  draw.system.vertex_index_max = 23;
  // Swapped, these are 11, 31, 32 and 90. The second has 0xFF in its top byte, which must be
  // dropped because the host is limited to 24-bit indices. The base of -10 gives 1, 21, 22 and 80,
  // and clamping gives 20 to 23.
  WriteGuest(kBuffer, {11 << 24, 31 << 24 | 0xFF, 32 << 24, 90 << 24});
  EXPECT_EQ(Coverage(draw.Draw()), "#### #### #### ####");

  // The vertex at the closing index repeats the first one, so the last corner is lost and the
  // bottom row stays empty.
  draw.system.line_loop_closing_index = 3;
  EXPECT_EQ(Coverage(draw.Draw()).substr(15), "....");
}

TEST(VertexStageTest, PositionsAreScaledClippedAndKilled) {
  GuestDraw scaled = FourByFour();
  // X ends up from 0 to 1 and Y from -0.5 to 0, which holds the centres of columns 2 and 3 in row
  // 1. Depth is 0.5 + 0.25 = 0.75, read at pixel 6, row 1, column 2.
  scaled.system.ndc_scale = {0.5f, 0.25f, 1};
  scaled.system.ndc_offset = {0.5f, -0.25f, 0.25f};
  // The guest has divided by W = 2 itself, and gives the reciprocal.
  scaled.system.flags ^= SystemFlag::kPositionWAsWritten | SystemFlag::kPositionXyTimesW |
                         SystemFlag::kPositionZTimesW;
  scaled.SetDepth(0.5f);
  for (size_t i = 0; i < 4; ++i) scaled.vertex_constants[i][3] = 0.5f;
  const Picture picture = scaled.Draw();
  EXPECT_EQ(Coverage(picture), ".... ..## .... ....");
  EXPECT_EQ(picture.depths[6], 0.75f);

  GuestDraw clipped = FourByFour();
  clipped.vertex.user_clip_plane_count = 2;
  // The first plane keeps X from -0.5 up and drops the left column. The second keeps Y up to 0 and
  // drops the lower two rows.
  clipped.system.user_clip_planes[0] = {1, 0, 0, 0.5f};
  clipped.system.user_clip_planes[1] = {0, -1, 0, 0};
  EXPECT_EQ(Coverage(clipped.Draw()), ".### .### .... ....");

  GuestDraw killed = FourByFour();
  killed.vertex_source += "; mov oPts.z, c[16+a0]";
  // A negative zero must not count as a kill. The 1 in c19 kills the fourth vertex, and its
  // triangle goes with it.
  killed.vertex_constants[16] = Splat(-0.0f);
  killed.vertex_constants[19] = Splat(1);
  const std::string rows = Coverage(killed.Draw());
  EXPECT_EQ(rows.front(), '#');
  EXPECT_EQ(rows.back(), '.');
}

TEST(VertexStageTest, CullDistancesRemoveOnlyTrianglesThatAreWhollyOutside) {
  GuestDraw draw = FourByFour();
  draw.vertex.user_clip_plane_count = 1;
  draw.vertex.user_clip_plane_cull = true;
  draw.vertex.vertex_kill_cull_distance = true;
  const auto corners = [&] {
    const std::string rows = Coverage(draw.Draw());
    return std::string{rows.front(), rows.back()};
  };
  // The first triangle has all its vertices outside and disappears. The second has one inside and
  // must stay whole, because culling does not cut.
  draw.system.user_clip_planes[0] = {1, 1, 0, -1};  // Only the last vertex is inside.
  EXPECT_EQ(corners(), ".#");

  draw.system.user_clip_planes[0] = {0, 0, 0, 1};
  draw.vertex_source += "; mov oPts.z, c[16+a0]";
  // All vertices are now inside the plane, but the last three are killed. The second triangle
  // loses all its vertices and goes, while the first is kept by vertex 0.
  std::fill_n(&draw.vertex_constants[17], 3, Splat(1));
  EXPECT_EQ(corners(), "#.");
}

TEST(VertexStageTest, ARectangleGainsItsFourthCornerWhicheverVertexComesFirst) {
  GuestDraw draw = FourByFour();
  draw.vertex.host_vertex_kind = HostVertexKind::kRectangleQuads;
  // Every run of the program must start from clean registers.
  draw.vertex_source =
      "maxas r0._, r0.x; add r1, r1, c[8+a0]; cexece !b0; mov oPos, c[0+a0]; mov o0, r1";
  for (int turn = 0; turn < 3; ++turn) {
    const Picture picture = draw.Draw();
    EXPECT_EQ(Coverage(picture), "#### #### #### ####");
    EXPECT_TRUE(Matches(picture.At(3, 3), {0.875f, 0.875f, 0, 1}, 1e-6f));
    // Positions and the values at c8 turn together, so over three turns each of the three given
    // vertices comes first once. The missing corner must be found from the shape and not from the
    // order.
    for (const auto first : {draw.vertex_constants.begin(), draw.vertex_constants.begin() + 8}) {
      std::rotate(first, first + 1, first + 3);
    }
  }
}

TEST(VertexStageTest, APointCoversItsDiameter) {
  GuestDraw draw = FourByFour();
  draw.vertex = {.output_point_size = true, .host_vertex_kind = HostVertexKind::kPointQuads};
  draw.pixel = {.param_gen_enabled = true, .param_gen_point = true};
  draw.system.point_screen_diameter_to_ndc_radius = {0.25f, 0.25f};
  // Diameters times 0.25 give radii of 1 and 0.5: the full width and the middle two rows.
  draw.system.point_constant_diameter = {4, 2};
  draw.vertex_source = "maxas r0._, r0.x; mov oPos, c[0+a0]";
  // W is 2, so the size has to be multiplied by W to come through the division unchanged.
  draw.vertex_constants[5] = {0, 0, 0, 2};
  // The point is the second of a buffer of 16-bit indices.
  draw.system.flags |= SystemFlag::kExpandedIndexFromMemory;
  draw.system.vertex_index_load_address = kBuffer + 2;
  draw.system.vertex_index_endian = static_cast<uint32_t>(Endian::k8in16);
  // The upper half holds 0x0500, which the swap turns into 5, the vertex whose position was set
  // above.
  WriteGuest(kBuffer, {0x05000100});
  const Picture picture = draw.Draw();
  EXPECT_EQ(Coverage(picture), ".... #### #### ....");
  // The minus on Y marks a point. Column 3 is at 3.5 / 4 = 0.875 across it, and row 1, the first
  // of its two rows, at 0.5 / 2 = 0.25 down.
  EXPECT_TRUE(Matches(picture.At(3, 1), {3, -1, 0.875f, 0.25f}, 1e-6f));

  draw.vertex_source += "; mov oPts.x, c20";
  draw.system.point_vertex_diameter_min = 2;
  draw.system.point_vertex_diameter_max = 4;
  // A size from the shader replaces the constant one and is clamped: -1 becomes the minimum of 2.
  // NaN must end at the maximum of 4, so the order of the comparisons in the clamp matters.
  draw.vertex_constants[20] = Splat(-1);
  EXPECT_EQ(Coverage(draw.Draw()), ".... .##. .##. ....");
  draw.vertex_constants[20] = Splat(kNan);
  EXPECT_EQ(Coverage(draw.Draw()), "#### #### #### ####");
}

}  // namespace
}  // namespace qor::graphics::test
