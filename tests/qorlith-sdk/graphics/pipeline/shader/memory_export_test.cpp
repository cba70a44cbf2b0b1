// Memory export, read back from guest memory.

#include <algorithm>

#include "tests/qorlith-sdk/graphics/pipeline/shader/harness.h"

namespace qor::graphics::test {
namespace {

using enum xenos::TextureFormat;
using Words = std::vector<uint32_t>;

// This is 144 MiB into guest memory, so with 128 MiB bindings it lies 16 MiB into the second one.
// An export that ignored the binding would miss it.
constexpr uint32_t kStream = 0x09000000;
// A byte that still reads EE after a run was not written, so partial and stray writes both show.
constexpr uint32_t kOld = 0xEEEEEEEE;
constexpr uint32_t kSigned = 1 << 16;
constexpr uint32_t kInteger = 1 << 17;
constexpr uint32_t kExchange = 1 << 19;

// c0 selects the index for eA's y, and c1 is the stream constant.
const std::string kSetUp = "alloc export = 1; mad eA, r0.x, c0, c1;";

class MemoryExportTest : public testing::Test {
 protected:
  MemoryExportTest() { draw_.system.compute_memexport_vertex_count = 1; }

  // Overwrites c0 and c1. Each field sits in the raw bits of a float: 0x4B000000 is 2^23, where
  // neighbouring floats are 1 apart, so adding n to the float adds n to its low bits. With index 2
  // and r0.x = 3, the mad leaves 5 in eA.y and the other parts of c1 unchanged. The address is
  // kept in words, not bytes.
  void SetStream(xenos::TextureFormat format, uint32_t options, uint32_t index, uint32_t count,
                 uint32_t address = kStream) {
    constexpr uint32_t kMantissaIsInteger = 0x4B000000;
    draw_.vertex_constants[0] = {0, 1, 0, 0};
    draw_.vertex_constants[1] = {
        FromBits(0x40000000 | address >> 2), FromBits(kMantissaIsInteger | index),
        FromBits(kMantissaIsInteger | static_cast<uint32_t>(format) << 8 | options),
        FromBits(kMantissaIsInteger | count)};
  }

  // The first words of the stream after `run`.
  Words Capture(size_t count, auto run) {
    // Guest memory outlives a draw, so the range is filled again before each run.
    const auto stream = GuestMemory().subspan(kStream / 4, count);
    std::ranges::fill(stream, kOld);
    run();
    return {stream.begin(), stream.end()};
  }
  Words Dispatch(size_t count, uint32_t invocations = 1) {
    return Capture(count, [&] { draw_.Dispatch(invocations); });
  }

  GuestDraw draw_;
};

// Most graphics cards take all of guest memory as one buffer; the other tests split it in four.
TEST_F(MemoryExportTest, FetchesAndExportsReachTheSameWordsInOneBindingOrTwo) {
  constexpr uint32_t kMebibyte = 1 << 20;
  // At 100 MiB the address is within the 128 MiB that shaders see of a single binding. At 320 MiB
  // it is 64 MiB into the second binding of 256 MiB.
  const struct {
    uint32_t storage_range;
    uint32_t address;
  } cases[] = {{UINT32_MAX, 100 * kMebibyte}, {256 * kMebibyte, 320 * kMebibyte}};
  draw_.vertex_source =
      "vfetch_full r1, r0.x, vf95, DataFormat=FMT_8_8_8_8, Offset=1;" + kSetUp + "mov eM0, r1.wzyx";
  for (const auto& [storage_range, address] : cases) {
    draw_.features.max_storage_buffer_range = storage_range;
    draw_.SetVertexBuffer(0, address);
    const auto words = GuestMemory().subspan(address / 4, 3);
    std::ranges::copy(Words{kOld, 0x11223344, kOld}, words.begin());
    SetStream(k_8_8_8_8, 0, 2, 3, address);
    draw_.Dispatch(1);
    // The second export fetches the same word and writes its top byte, 0x11, as element 1 of a
    // byte stream, so only bits 8 to 15 of word 0 change.
    SetStream(k_8, 0, 1, 2, address);
    draw_.Dispatch(1);
    EXPECT_EQ(Words(words.begin(), words.end()), (Words{0xEEEE11EE, 0x11223344, 0x44332211}))
        << storage_range;
  }
}

TEST_F(MemoryExportTest, EachFormatWritesItsElementAndNothingElse) {
  // The w of 2 is clamped to 1 by the normalized formats but kept by the float ones. A 0.5 rounds
  // up, as in 0.5 * 255 = 127.5, stored as 0x80.
  constexpr Float4 kColor = {1, 0.5f, 0, 2};
  // The low bits of `options` pick the byte order: 2 reverses the bytes within 4, 4 within 8 and 5
  // within 16. For 16-bit formats element 1 is the upper half of word 0. Integers round halves
  // away from zero (-2.5 gives 0xFD, which is -3) and NaN gives 0. The DXT1 case writes nothing.
  const struct {
    xenos::TextureFormat format;
    uint32_t options;
    Float4 data;
    Words expected;  // For element 1.
  } cases[] = {
      {k_8_8_8_8, 0, kColor, {kOld, 0xFF0080FF, kOld}},
      {k_8_8_8_8_A, kExchange | 2, kColor, {kOld, 0x0080FFFF}},
      {k_8_8_8_8, kSigned | kInteger, {-2.5f, 2.5f, kNan, 100}, {kOld, 0x640003FD}},
      {k_8, kSigned, {-1}, {0xEEEE81EE, kOld}},
      {k_1_5_5_5, 0, kColor, {0x821FEEEE, kOld}},
      {k_5_6_5, 0, kColor, {0x041FEEEE}},
      {k_6_5_5, 0, {0, 0, 1}, {0xFC00EEEE}},
      {k_8_8, 0, kColor, {0x80FFEEEE}},
      {k_4_4_4_4, 0, kColor, {0xF08FEEEE}},
      {k_2_10_10_10, 0, kColor, {kOld, 0xC00803FF}},
      {k_10_11_11, 0, kColor, {kOld, 0x002007FF}},
      {k_11_11_10, 0, kColor, {kOld, 0x001003FF}},
      {k_16, 0, kColor, {0xFFFFEEEE, kOld}},
      {k_16_16, kSigned, {-1, 0.5f}, {kOld, 0x40008001}},
      {k_16_16_16_16, 0, kColor, {kOld, kOld, 0x8000FFFF, 0xFFFF0000, kOld}},
      {k_16_FLOAT, 0, kColor, {0x3C00EEEE, kOld}},
      {k_16_16_FLOAT, 0, kColor, {kOld, 0x38003C00, kOld}},
      {k_16_16_16_16_FLOAT, 0, kColor, {kOld, kOld, 0x38003C00, 0x40000000, kOld}},
      {k_32_FLOAT, 0, {kNan}, {kOld, 0x7FC00000, kOld}},
      {k_32_32_FLOAT, 4, kColor, {kOld, kOld, 0x0000003F, 0x0000803F, kOld}},
      {k_32_32_32_32_FLOAT, 5, kColor, {kOld, kOld, kOld, kOld, 0x40, 0, 0x3F, 0x803F, kOld}},
      {k_DXT1, 0, kColor, Words(12, kOld)},
  };
  // One invocation for each case, because compiling the shader is what takes time.
  constexpr uint32_t kWordsPerCase = 16;
  constexpr uint32_t kFirstStream = 10, kFirstData = 100;
  // The index in r0.x goes to a0, which then picks the case's stream from c10 on and its data from
  // c100 on. With c0 all ones and c1 all zeros, the mad passes r1 to eA unchanged.
  draw_.vertex_source = R"(
      maxas r0._, r0.x; mov r1, c[10+a0]
      alloc export = 1; mad eA, r1, c0, c1; mov eM0, c[100+a0])";
  for (uint32_t i = 0; i < std::size(cases); ++i) {
    SetStream(cases[i].format, cases[i].options, 1, 2);
    Float4& stream = draw_.vertex_constants[kFirstStream + i] = draw_.vertex_constants[1];
    // The address counts words and is held in the float's bits, so adding to those bits moves case
    // i on by i * 16 words.
    stream[0] = FromBits(std::bit_cast<uint32_t>(stream[0]) + i * kWordsPerCase);
    draw_.vertex_constants[kFirstData + i] = cases[i].data;
  }
  // This has to follow the loop, because SetStream writes c0 and c1 for each case.
  draw_.vertex_constants[0] = Splat(1);
  draw_.vertex_constants[1] = Splat(0);
  draw_.system.compute_memexport_vertex_count = std::size(cases);
  const Words written = Dispatch(std::size(cases) * kWordsPerCase, std::size(cases));
  for (uint32_t i = 0; i < std::size(cases); ++i) {
    const auto first = written.begin() + i * kWordsPerCase;
    EXPECT_EQ(Words(first, first + cases[i].expected.size()), cases[i].expected) << "case " << i;
  }
}

TEST_F(MemoryExportTest, OnlyWrittenSlotsInsideAValidStreamReachMemory) {
  draw_.vertex_source =
      kSetUp + "mov eM0, c2.x; mov eM1, c2.y; mov eM2, c2.z; cexec b0; mov eM4, c2";
  draw_.vertex_constants[2] = {1, 2, 3, 4};
  // The stream ends at 12, so eM0 and eM1 land on bytes 10 and 11, while eM2 would be byte 12 and
  // is dropped.
  SetStream(k_8, kInteger, 10, 12);
  EXPECT_EQ(Dispatch(4), (Words{kOld, kOld, 0x0201EEEE, kOld}));
  // From byte 0 all three fit. Byte 3 stays old because eM3 is not written, and byte 4 because b0
  // is false and the cexec with eM4 is skipped.
  SetStream(k_8, kInteger, 0, 12);
  EXPECT_EQ(Dispatch(2), (Words{0xEE030201, kOld}));
  // A plain 12.0 lacks the 0x4B000000 pattern in its bits, so the stream is not valid and nothing
  // is written.
  draw_.vertex_constants[1][3] = 12;
  EXPECT_EQ(Dispatch(2), (Words{kOld, kOld}));
}

TEST_F(MemoryExportTest, AnAllocSendsOneStreamAndStartsTheNext) {
  draw_.vertex_source = kSetUp + "mov eM0, c2.x; mov eM1, c2.y;" +
                        "alloc export = 1; mad eA, c2.z, c0, c1; mov eM0, c2.w;" +
                        "alloc export = 1; mov eM0, c2.x";
  draw_.vertex_constants[2] = {1, 2, 4, 9};
  // The first stream writes 1 and 2 to bytes 0 and 1, and the second starts at index 4 and writes
  // 9 there. The last alloc sets no eA, so its eM0 goes nowhere; had the old address been kept,
  // byte 4 would hold 1.
  SetStream(k_8, kInteger, 0, 12);
  EXPECT_EQ(Dispatch(2), (Words{0xEEEE0201, 0xEEEEEE09}));
}

TEST_F(MemoryExportTest, ComputeRunsOnceForEachIndexThatIsNoReset) {
  draw_.vertex_source = kSetUp + "mov eM0, r0.x";
  SetStream(k_8, kInteger, 0, 8);
  draw_.system.compute_memexport_vertex_count = 3;
  draw_.system.flags |= SystemFlag::kExpandedIndexFromMemory | SystemFlag::kComputeResetIndexCheck;
  draw_.system.vertex_index_load_address = 0x100;
  draw_.system.vertex_index_reset = 2;
  // Byte address 0x100 is word 0x40. The 16-bit indices are read low half first as 5, 2, 1, 3: 2
  // is the reset index, and 3 is past the count of 3 although a fourth invocation runs. That
  // leaves byte 5 with 5 and byte 1 with 1.
  GuestMemory()[0x40] = 0x00020005;
  GuestMemory()[0x41] = 0x00030001;
  EXPECT_EQ(Dispatch(2, 4), (Words{0xEEEE01EE, 0xEEEE05EE}));
}

TEST_F(MemoryExportTest, ComputeGivesEachPatchCornerItsCoordinatesAndIndices) {
  // Each corner writes (u, v, first index, last index) to the element 2 * v + u.
  draw_.vertex_source = R"(
      dp2add r2.x, r0, c2, c2.z; mov r0.w, r1.z
      alloc export = 1; mad eA, r2.x, c0, c1; mov eM0, r0)";
  // The dp2add gives u * 1 + v * 2 + 0, the element of each corner.
  draw_.vertex_constants[2] = {1, 2, 0};
  SetStream(k_8_8_8_8, kInteger, 0, 4);
  draw_.system.compute_memexport_vertex_count = 4;
  draw_.system.vertex_base_index = 0x10;
  draw_.system.flags |= SystemFlag::kComputeQuadPatches;
  EXPECT_EQ(Dispatch(4, 4), (Words{0x13100000, 0x13100001, 0x13100100, 0x13100101}));
  // The quad flag stays set here, yet triangle corners come out. The third byte is now the third
  // coordinate instead of an index, and is 1 at the corner where u and v are 0. Three corners
  // leave element 3 old.
  draw_.system.flags |= SystemFlag::kComputeTrianglePatches;
  EXPECT_EQ(Dispatch(4, 3), (Words{0x12010000, 0x12000001, 0x12000100, kOld}));
}

TEST_F(MemoryExportTest, AKilledPixelExportsOnlyWhatItWroteBefore) {
  SetStream(k_8, kInteger, 0, 4);
  // SetStream built the stream in the vertex constants, so it is copied to the pixel shader's c1
  // first. The next line then brings back the quad's corners that it overwrote. A zero c0 keeps
  // the index at 0 whatever is in r0.x.
  draw_.pixel_constants = {{}, draw_.vertex_constants[1], {1, 2}};
  draw_.vertex_constants = GuestDraw().vertex_constants;
  draw_.pixel_source = kSetUp + "mov eM0, c2.x; kills_one r0._, c2.x; mov eM1, c2.y";
  const auto run = [&] { return Capture(1, [&] { draw_.Draw(); }); };
  EXPECT_EQ(run(), Words{0xEEEEEE01});
  draw_.features.demote_to_helper_invocation = false;
  EXPECT_EQ(run(), Words{0xEEEEEE01});
  // Without stores in pixel shaders, even the export before the kill is left out.
  draw_.features.fragment_stores_and_atomics = false;
  EXPECT_EQ(run(), Words{kOld});
}

}  // namespace
}  // namespace qor::graphics::test
