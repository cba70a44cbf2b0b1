/*
 * Puts an indexed draw into the registers and guest memory, has Primitives process and upload it,
 * and reads back the indices the GPU would use. Process comes first, then Upload, then
 * IndexBuffer; BeginFrame makes the room for converted indices available again.
 */
#include "kestrane/src/resources/primitives.h"

#include "tests/kestrane/resources/resources_fixture.h"
#include "tests/qorlith-sdk/graphics/indexed_draw.h"

namespace kestrane {
namespace {

using qor::graphics::xenos::IndexFormat;
using qor::graphics::xenos::PrimitiveType;
using Short = std::vector<uint16_t>;

class PrimitivesTest : public ResourcesTest {
 protected:
  void SetUp() override {
    // A fatal failure in the base SetUp merely returns from it; without this check the pointers
    // used below could be null.
    ASSERT_NO_FATAL_FAILURE(ResourcesTest::SetUp());
    primitives_ =
        std::make_unique<Primitives>(*registers_, *guest_memory_, render_device(), queue());
    ASSERT_TRUE(primitives_->Initialize());
  }

  // The indices that the GPU would draw with.
  template <typename Index = uint16_t>
  std::vector<Index> Draw(PrimitiveType type, uint32_t address, const Short& indices) {
    test::SetIndexedDraw(*registers_, *memory_, type, address, indices, kReset);
    const Primitives::ProcessedDraw draw = primitives_->Process().value();
    primitives_->Upload();
    // The first call took everything that was pending, so a second has nothing to do.
    EXPECT_FALSE(primitives_->Upload());
    gpu::BufferRange range = primitives_->IndexBuffer(draw);
    EXPECT_EQ(IndexSize(draw.index_format), sizeof(Index));
    EXPECT_EQ(range.offset % sizeof(Index), 0u);
    // Narrows the range to the indices that this draw uses.
    range.size = draw.host_vertex_count * sizeof(Index);
    const Bytes bytes = ReadBack(range);
    std::vector<Index> result(bytes.size() / sizeof(Index));
    std::memcpy(result.data(), bytes.data(), bytes.size());
    return result;
  }

  static constexpr uint16_t kReset = 0x1234;
  std::unique_ptr<qor::graphics::RegisterFile> registers_ =
      std::make_unique<qor::graphics::RegisterFile>();
  std::unique_ptr<Primitives> primitives_;
};

TEST_F(PrimitivesTest, EverySourceOfIndicesReachesTheGpu) {
  for (const bool threaded : {false, true}) {
    queue().SetThreaded(threaded);
    // Each fan becomes a list with its first vertex last, and the reset index starts a new fan at
    // 5.
    EXPECT_EQ(Draw(PrimitiveType::kTriangleFan, 0x1000, {0, 1, 2, kReset, 5, 6, 7, 8}),
              (Short{1, 2, 0, 6, 7, 5, 7, 8, 5}));
    // Indices widen to 32 bits because 0xFFFF is a real vertex here, while the reset becomes
    // 0xFFFFFFFF.
    EXPECT_EQ(Draw<uint32_t>(PrimitiveType::kTriangleStrip, 0x2006, {1, kReset, 0xFFFF}),
              (std::vector<uint32_t>{1, 0xFFFFFFFF, 0xFFFF}));
    EXPECT_EQ(Draw(PrimitiveType::kTriangleList, 0x3002, {7, 8, 9}), (Short{7, 8, 9}));
    // One point becomes four host vertices, numbered from 0 whatever its own index was.
    EXPECT_EQ(Draw<uint32_t>(PrimitiveType::kPointList, 0x4000, {7}),
              (std::vector<uint32_t>{0, 1, 2, 3}));
    primitives_->BeginFrame();
  }
}

TEST_F(PrimitivesTest, AFullFrameRefusesMoreAndTheNextStartsAfresh) {
  size_t handle = 0;
  const auto request = [&](uint32_t count) {
    return primitives_->RequestHostConvertedIndexBufferForCurrentFrame(IndexFormat::k16Bit, count,
                                                                       false, 0, handle);
  };
  EXPECT_TRUE(request(3));
  // 32 MB hold 16 << 20 indices of two bytes. The first three take 6 bytes, rounded up to 8, so 4
  // fewer than that still fit and 3 fewer do not; the refusal itself uses no room.
  EXPECT_FALSE(request((16 << 20) - 3));
  EXPECT_TRUE(log_.Contains("[kestrane] converted indices: the frame needs more than 32 MB"));
  EXPECT_TRUE(request((16 << 20) - 4));
  EXPECT_EQ(handle, 8u);
  test::SetIndexedDraw(*registers_, *memory_, PrimitiveType::kLineLoop, 0, Short{4, 5});
  EXPECT_FALSE(primitives_->Process());

  primitives_->BeginFrame();
  EXPECT_EQ(Draw(PrimitiveType::kLineLoop, 0, {4, 5}), (Short{4, 5, 4}));
}

}  // namespace
}  // namespace kestrane
