/*
 * Runs the primitive processor on a register file and guest memory, checking which indices and how
 * many host vertices a guest draw turns into. The fixture sets the draw registers, calls Process
 * and reads the chosen indices back, either from the built-in patterns or from a converted buffer.
 * Registers keep their values between draws, so several tests change one register and process the
 * same draw again. A refused draw comes back as an empty optional, with the reason in the captured
 * log. The last test drives the index cache alone, without a processor.
 */
#include "qorlith-sdk/src/graphics/primitive_processor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <utility>

#include "qorlith-sdk/src/graphics/cached_options.h"
#include "qorlith-sdk/src/memory/guest_memory.h"
#include "tests/qorlith-sdk/graphics/indexed_draw.h"
#include "tests/qorlith-sdk/graphics/recording_shared_memory.h"
#include "tests/support/runtime/captured_log.h"
#include "tests/support/runtime/scoped_flag.h"

namespace qor::graphics {
namespace {

using xenos::Endian;
using xenos::IndexFormat;
using xenos::PrimitiveType;
using enum xenos::PrimitiveType;
using Short = std::vector<uint16_t>;
using Long = std::vector<uint32_t>;

constexpr uint32_t kAddress = 0x100000;
constexpr uint32_t kRestart32 = 0xFFFFFFFF;

// Keeps the host's buffers in plain memory.
class Processor : public PrimitiveProcessor {
 public:
  Processor(const RegisterFile& registers, SharedMemory& shared)
      : PrimitiveProcessor(registers, shared.memory(), shared) {}
  using PrimitiveProcessor::InitializeCommon;
  using PrimitiveProcessor::ResetCache;

  bool BuiltinIndexBuffer(size_t size, const std::function<void(void*)>& fill) override {
    builtin.resize(size);
    fill(builtin.data());
    return true;
  }

  // Makes one heap block per conversion and uses its position in `converted` as the handle, so a
  // handle below an earlier size denotes an older buffer. Growing the outer vector moves the inner
  // ones without relocating their bytes, which keeps earlier pointers valid. The extra byte stops
  // data() from being null when the count is zero.
  void* RequestHostConvertedIndexBufferForCurrentFrame(IndexFormat format, uint32_t count, bool,
                                                       uint32_t, size_t& handle) override {
    // Runs before the caller receives its pointer, so a store made by the hook lands while the
    // conversion is still under way.
    if (while_converting) while_converting();
    handle = converted.size();
    return converted.emplace_back(count * xenos::IndexSize(format) + 1).data();
  }

  std::vector<uint8_t> builtin;
  std::vector<std::vector<uint8_t>> converted;
  std::function<void()> while_converting;
};

class PrimitiveProcessorTest : public testing::Test {
 protected:
  // Members are constructed before this body runs, so the refresh already sees the minimum of 4
  // that cache_from_four_ sets.
  PrimitiveProcessorTest() {
    RefreshCvarCache();
    EXPECT_TRUE(processor_.InitializeCommon({.full_32bit_indices = true}));
  }

  std::optional<ProcessedDraw> DrawAutomatic(PrimitiveType type, uint32_t count) {
    registers_->Set(reg::DrawInitiator{
        .primitive_type = type, .source = xenos::SourceSelect::kAutomatic, .index_count = count});
    return processor_.Process();
  }

  template <typename Index>
  ProcessedDraw Draw(PrimitiveType type, const std::vector<Index>& indices,
                     std::optional<uint32_t> reset = {}, Endian endian = {}) {
    test::SetIndexedDraw(*registers_, *memory_, type, kAddress, indices, reset, endian);
    // value() throws if the draw is refused, so draws that are expected to fail go through Process
    // directly.
    return processor_.Process().value();
  }

  // Widens the indices of a draw to 32 bits. For a converted draw index_buffer is a position in
  // `converted`, otherwise it is a byte offset into `builtin`, so this must not be used on draws
  // that read guest memory directly or have no index buffer. A 16-bit index is copied into the low
  // half of a zeroed value, which relies on a little-endian host.
  Long Indices(const ProcessedDraw& draw) {
    const uint8_t* data = draw.index_source == IndexSource::kConverted
                              ? processor_.converted.at(draw.index_buffer).data()
                              : &processor_.builtin.at(draw.index_buffer);
    const uint32_t size = xenos::IndexSize(draw.index_format);
    Long values(draw.host_vertex_count);
    for (size_t i = 0; i < values.size(); ++i) std::memcpy(&values[i], data + i * size, size);
    return values;
  }

  // The mode stays in the registers, so later draws in the same test are tessellated too.
  void Tessellate(xenos::TessellationMode mode) {
    registers_->Set(reg::OutputPathControl{.path = xenos::OutputPath::kTessellation});
    registers_->Set(reg::TessellationControl{.mode = mode});
  }

  // Writes through the mapped physical window instead of calling OnPhysicalWrite, so the cached
  // data is dropped only if the memory itself notices the store.
  void GuestStore(uint32_t address) {
    ++*memory_->TranslateVirtual(guest::kPhysicalWindow + address);
  }

  test::ScopedFlag cache_from_four_{"primitive_processor_cache_min_indices", "4"};
  test::CapturedLog log_;
  // The shared memory and the processor hold references to the members above them, so this
  // declaration order also ensures that they are destroyed first.
  std::unique_ptr<memory::Memory> memory_ = memory::Memory::Create();
  std::unique_ptr<RegisterFile> registers_ = std::make_unique<RegisterFile>();
  RecordingSharedMemory shared_{*memory_};
  Processor processor_{*registers_, shared_};
};

TEST_F(PrimitiveProcessorTest, AutomaticDrawsUseTheBuiltInPatterns) {
  // The patterns cover up to 65535 guest vertices. Points take 65535 * 5 - 1 indices of 4 bytes,
  // or 1310696 bytes, where the fans begin. Fans add 65533 * 3 indices of 2 bytes, ending at
  // 1703894, and quads add 16383 * 6 of 2 bytes, ending at 1900490.
  EXPECT_EQ(processor_.builtin.size(), 1'900'490u);
  EXPECT_EQ(DrawAutomatic(kTriangleFan, 4)->index_buffer, 1'310'696u);
  EXPECT_EQ(DrawAutomatic(kQuadList, 4)->index_buffer, 1'703'894u);
  EXPECT_EQ(Indices(*DrawAutomatic(kTriangleFan, 4)), (Long{1, 2, 0, 2, 3, 0}));
  // Seven vertices make one whole quad, and the three left over are dropped.
  EXPECT_EQ(Indices(*DrawAutomatic(kQuadList, 7)), (Long{0, 1, 2, 0, 2, 3}));
  // Eight vertices hold two rectangles of three. Each becomes a strip of four host vertices, with
  // a restart between them.
  EXPECT_EQ(Indices(*DrawAutomatic(kRectangleList, 8)), (Long{0, 1, 2, 3, kRestart32, 4, 5, 6, 7}));
  EXPECT_EQ(Indices(*DrawAutomatic(kPointList, 65535)).back(), 65535u * 4 - 1);
  // The last of the 16383 quads starts at vertex 65528 and so ends at 65531.
  EXPECT_EQ(Indices(*DrawAutomatic(kQuadList, 65535)).back(), 65531u);

  const ProcessedDraw loop = *DrawAutomatic(kLineLoop, 5);
  EXPECT_EQ(std::tuple(loop.host_primitive, loop.host_vertex_count, loop.line_loop_closing_index,
                       loop.index_source),
            std::tuple(kLineStrip, 6, 5, IndexSource::kNone));
  // Too few vertices for a primitive still gives a valid result with nothing to draw, not a
  // refusal.
  for (const auto& [type, count] : {std::pair(kTriangleFan, 2), {kLineLoop, 1}, {kPointList, 0}}) {
    EXPECT_EQ(DrawAutomatic(type, count)->host_vertex_count, 0u);
  }
}

// Draws keep the result for automatic indices until one of the listed registers is written.
TEST_F(PrimitiveProcessorTest, AutomaticDrawsReadOnlyTheirListedRegisters) {
  // The fixed seed makes a failure repeatable, and random contents give unlisted registers nonzero
  // values that could show up in a result.
  std::mt19937 random(25);
  for (uint32_t& value : registers_->values) value = random();
  const auto& listed = PrimitiveProcessor::kAutomaticIndexRegisters;
  for (const auto& [type, tessellated] : {std::pair(kTriangleList, false),
                                          {kTriangleFan, false},
                                          {kLineLoop, false},
                                          {kPointList, false},
                                          {kQuadList, true}}) {
    SCOPED_TRACE(static_cast<int>(type));
    registers_->Set(reg::DrawInitiator{
        .primitive_type = type, .source = xenos::SourceSelect::kAutomatic, .index_count = 6});
    // Clears the random or previously set output path, so that only the last case is tessellated.
    registers_->Set(reg::OutputPathControl{});
    if (tessellated) Tessellate(xenos::TessellationMode::kDiscrete);
    const std::optional<ProcessedDraw> before = processor_.Process();
    ASSERT_TRUE(before);
    for (uint32_t index = 0; index < RegisterFile::kCount; ++index) {
      if (std::ranges::find(listed, index) != listed.end()) continue;
      // Flips all bits of one register at a time. The old value goes back afterwards, so a
      // mismatch points to that register alone.
      const uint32_t value = std::exchange((*registers_)[index], ~(*registers_)[index]);
      EXPECT_EQ(processor_.Process(), before) << std::hex << index;
      (*registers_)[index] = value;
    }
  }
}

TEST_F(PrimitiveProcessorTest, GuestIndicesAreRequestedUnlessSkippedOnce) {
  // The skip covers one draw. The second draw reads the same address and finds its page still not
  // uploaded, hence the single run.
  processor_.SkipIndexRequest();
  EXPECT_EQ(Draw(kTriangleList, Short{0, 1, 2}).index_source, IndexSource::kGuestMemory);
  EXPECT_TRUE(shared_.TakeUploads().empty());
  const ProcessedDraw points = Draw(kPointList, Short{0, 1, 2}, {}, Endian::k8in32);
  EXPECT_EQ(std::tuple(points.index_source, points.index_format, points.index_endian,
                       points.guest_index_base),
            std::tuple(IndexSource::kBuiltinGuest, IndexFormat::k32Bit, Endian::k8in16, kAddress));
  EXPECT_EQ(shared_.TakeUploads().size(), 1u);
  EXPECT_TRUE(log_.Contains("32-bit endian swap mode 2 is used for 16-bit indices"));
}

TEST_F(PrimitiveProcessorTest, BadDrawsAreClampedOrRefused) {
  Draw(kTriangleList, Short(100));
  // The initiator still asks for 100 indices, but the buffer now holds 60. At 2 bytes each they
  // take 120 bytes and end exactly at the 512 MiB limit, so the draw is clamped and accepted.
  // Moving the base 2 bytes further makes it fail.
  registers_->Set(reg::DmaSize{.index_count = 60});
  (*registers_)[reg::VGT_DMA_BASE] = 0x20000000 - 120;
  EXPECT_EQ(processor_.Process()->host_vertex_count, 60u);
  (*registers_)[reg::VGT_DMA_BASE] += 2;
  EXPECT_FALSE(processor_.Process());
  registers_->Set(
      reg::DrawInitiator{.primitive_type = kLineList, .source = xenos::SourceSelect::kImmediate});
  EXPECT_FALSE(processor_.Process());
  EXPECT_FALSE(DrawAutomatic(kQuadPatch, 4));
  Tessellate(xenos::TessellationMode::kAdaptive);
  EXPECT_FALSE(DrawAutomatic(kQuadPatch, 4));
  EXPECT_FALSE(DrawAutomatic(kLinePatch, 4));
  for (const char* line :
       {"100 vertices attempted to be drawn with an index buffer only containing 60.",
        "Index buffer at 0x1FFFFF8A, 0x78 bytes required, is out of",
        "Unsupported vertex index source 1.", "Unsupported primitive type 18.",
        "but no index buffer is provided",
        "Unsupported tessellation mode 2 for primitive type 16."}) {
    EXPECT_TRUE(log_.Contains(line)) << line;
  }
}

TEST_F(PrimitiveProcessorTest, ConvertsWhatTheHostCannotDraw) {
  // Differs from 0xFFFF, so a restart has to be rewritten to be understood by the host.
  constexpr uint16_t R = 0x1234;
  // Quads ignore the reset value and treat it as a vertex. Fans and loops start over at it, and
  // pieces too short to draw vanish, such as the lone 9. A guest 0xFFFF that is a real vertex
  // would read as a restart in 16 bits, so those cases are widened to 32 bits.
  const struct {
    PrimitiveType type;
    Short guest;
    Long host;
    bool restarts;
  } kCases[] = {
      {kTriangleFan, {0, 1, 2, R, 5, 6, 7, 8}, {1, 2, 0, 6, 7, 5, 7, 8, 5}, false},
      {kTriangleFan, {R, R, 1, 2, R}, {}, false},
      {kQuadList, {1, 2, R, 4, 5, 6, 7}, {1, 2, R, 1, R, 4}, false},
      {kLineLoop, {4, 5, 6}, {4, 5, 6, 4}, false},
      {kLineLoop, {1, 2, R, 9, R, 3, 4}, {1, 2, 1, 0xFFFF, 3, 4, 3}, true},
      {kLineLoop, {1, 0xFFFF, R, 3, 4}, {1, 0xFFFF, 1, kRestart32, 3, 4, 3}, true},
      {kTriangleStrip, {1, R, 2}, {1, 0xFFFF, 2}, true},
      {kTriangleStrip, {1, R, 0xFFFF}, {1, kRestart32, 0xFFFF}, true},
      {kTriangleStrip, {1, 2, 0xFFFF}, {1, 2, 0xFFFF}, false},
  };
  for (const auto& [type, guest, host, restarts] : kCases) {
    SCOPED_TRACE(testing::PrintToString(guest));
    const ProcessedDraw draw = Draw(type, guest, R);
    EXPECT_EQ(Indices(draw), host);
    EXPECT_EQ(draw.primitive_reset, restarts);
    EXPECT_EQ(draw.index_format == IndexFormat::k32Bit, std::ranges::count(guest, 0xFFFF) != 0);
  }
}

TEST_F(PrimitiveProcessorTest, StripsThatNeedNoReplacementStayInGuestMemory) {
  // 0x1234 does not occur among the indices, so nothing needs replacing. 0x12345 cannot equal a
  // 16-bit index, and its low half matches 0x2345 here to catch a comparison that truncates it.
  for (const auto& [reset, restarts] :
       {std::pair(0xFFFFu, true), {0x1234, true}, {0x12345, false}}) {
    const ProcessedDraw draw = Draw(kTriangleStrip, Short{1, 2, 0x2345}, reset);
    EXPECT_EQ(draw.index_source, IndexSource::kGuestMemory);
    EXPECT_EQ(draw.primitive_reset, restarts);
  }
}

TEST_F(PrimitiveProcessorTest, WideIndicesMatchTheResetIn24BitsOfGuestOrder) {
  // Swapped, the second index is 0x99123456, whose low 24 bits equal the reset 0x123456. The first
  // becomes 0x77000001, which counts as 1. With full 32-bit support the output keeps guest byte
  // order with that extra byte cleared.
  const Long big_endian = {0x01000077, 0x56341299, 0x02000000};
  ProcessedDraw draw = Draw(kLineStrip, big_endian, 0x123456, Endian::k8in32);
  EXPECT_EQ(Indices(draw), (Long{0x01000000, kRestart32, 0x02000000}));
  EXPECT_EQ(draw.index_endian, Endian::k8in32);

  // Three indices are below the caching minimum of 4, so the same draw is converted afresh under
  // the new setting, now into host byte order.
  ASSERT_TRUE(processor_.InitializeCommon({.full_32bit_indices = false}));
  EXPECT_EQ(Indices(Draw(kLineStrip, big_endian, 0x123456, Endian::k8in32)),
            (Long{1, kRestart32, 2}));
  EXPECT_EQ(Indices(Draw(kTriangleFan, big_endian, {}, Endian::k8in32)), (Long{0x123456, 2, 1}));
  Tessellate(xenos::TessellationMode::kDiscrete);
  draw = Draw(kTrianglePatch, big_endian, {}, Endian::k8in32);
  EXPECT_EQ(Indices(draw), (Long{1, 0x123456, 2}));
  EXPECT_EQ(std::pair(draw.vertex_kind, draw.index_endian),
            std::pair(HostVertexKind::kTrianglePatchWhole, Endian::kNone));
}

TEST_F(PrimitiveProcessorTest, AConversionIsReusedUntilSomethingChanges) {
  // Processes the unchanged registers again. A handle below the old buffer count means that no new
  // conversion was handed out.
  const auto reused = [&] {
    const size_t before = processor_.converted.size();
    return processor_.Process().value().index_buffer < before;
  };
  Draw(kTriangleFan, Short{0, 1, 2, 3}, 9);
  EXPECT_TRUE(reused());
  (*registers_)[reg::VGT_MULTI_PRIM_IB_RESET_INDX] = 3;
  EXPECT_FALSE(reused());
  GuestStore(kAddress);
  EXPECT_FALSE(reused());
  EXPECT_TRUE(reused());

  processor_.ResetCache();
  // A store during the conversion may leave it with stale indices, so the result must not be kept.
  // The hook is cleared before the next draw, which therefore converts again only because nothing
  // was cached.
  processor_.while_converting = [&] { GuestStore(kAddress); };
  EXPECT_FALSE(reused());
  processor_.while_converting = {};
  EXPECT_FALSE(reused());

  Draw(kTriangleFan, Short{0, 1, 2});
  EXPECT_FALSE(reused()) << "too short to be cached";
}

TEST_F(PrimitiveProcessorTest, TheCacheDropsWhatAWriteTouchesInEitherBucket) {
  constexpr uint32_t kBucket = 256 << 10;
  // Eight 2-byte indices cover 8 bytes on each side of the bucket edge, so the entry must be found
  // from writes to either bucket.
  const IndexCacheKey straddling{.base = kBucket - 8, .count = 8};
  IndexCache cache(*memory_);
  for (const uint32_t written : {kBucket - 8, kBucket + 7}) {
    ASSERT_FALSE(cache.Lookup(straddling));
    // Commit takes no key: it completes the entry of the Lookup that just missed, so the two calls
    // must stay paired.
    cache.Commit({});
    EXPECT_EQ(cache.OnPhysicalWrite(kBucket + 8, 1, true), kNothingDropped);
    EXPECT_TRUE(cache.Lookup(straddling));
    EXPECT_EQ(cache.OnPhysicalWrite(written, 1, true), std::pair(written, 1u));
  }
  ASSERT_FALSE(cache.Lookup(straddling));
  cache.Commit({});
  // Without the exact flag a write drops its whole bucket, even though this byte lies outside the
  // entry. The entry must also leave the first bucket, which the next line confirms.
  EXPECT_EQ(cache.OnPhysicalWrite(2 * kBucket - 1, 1, false), std::pair(kBucket, kBucket));
  EXPECT_EQ(cache.OnPhysicalWrite(0, 1, false), kNothingDropped);
}

}  // namespace
}  // namespace qor::graphics
