/*
 * Runs the highway preview's image loading against sample archives written to a temporary folder.
 * The fixture writes the zones pak with its pab beside it and the highway pak, which the tests
 * then spoil, remove or replace. The first tests call LoadHighwayPreviewImages directly and look
 * at its slots. The later ones drive HighwayPreview: Start, then Upload again and again until
 * uploaded() or failed() turns true, with RecordedTextures counting what is made and released.
 */
#include "launcher/highway/preview_images.h"

#include <gtest/gtest.h>

#include <set>

#include "launcher/highway/highway_preview.h"
#include "standin/authoring/highway/highway_archives.h"
#include "tests/support/files.h"
#include "tests/support/wait.h"

namespace launcher::highway {
namespace {

using authoring::ArchiveFile;
using authoring::DictionaryTexture;

// The handle is the count of textures made so far, so the first is 1, and since made never shrinks
// no handle is used twice. What is left in alive was made but not released.
class RecordedTextures : public TextureMaker {
 public:
  TextureHandle Make(const platform::Image& image) override {
    made.push_back(image);
    alive.insert(made.size());
    return made.size();
  }
  void Release(TextureHandle texture) override { alive.erase(texture); }

  std::vector<platform::Image> made;
  std::set<TextureHandle> alive;
};

class PreviewImagesTest : public testing::Test {
 protected:
  PreviewImagesTest() {
    const authoring::HighwayArchiveFiles files = authoring::HighwayArchives();
    test::WriteFile(zones_, files.zones_pak);
    test::WriteFile(folder_ / "z_in_game.pab.xen", files.zones_pab);
    test::WriteFile(highway_, files.highway_pak);
  }

  // The largest difference of any channel between what the writer drew and what was read.
  static int LargestDifference(const platform::Image& read, const authoring::Rgba8Image& drawn) {
    EXPECT_EQ(read.width, drawn.width);
    EXPECT_EQ(read.height, drawn.height);
    int largest = 0;
    // The size checks above do not stop the function, so the smaller buffer bounds the loop.
    for (size_t at = 0; at + 3 < std::min(read.pixels.size(), drawn.pixels.size()); at += 4) {
      // The colour of a clear texel is free.
      for (size_t c = drawn.pixels[at + 3] == 0 ? 3 : 0; c < 4; ++c) {
        largest = std::max(largest, std::abs(read.pixels[at + c] - drawn.pixels[at + c]));
      }
    }
    return largest;
  }

  // Declared before the two paths, which are built from it: members are initialised in this order,
  // before the constructor body writes the files.
  test::TempFolder folder_;
  const platform::Path zones_ = folder_ / "z_in_game.pak.xen";
  const platform::Path highway_ = folder_ / "highway_skulllogo.pak.xen";
};

TEST_F(PreviewImagesTest, ReadsTheSampleDiscsArtwork) {
  const PreviewImages loaded = LoadHighwayPreviewImages(zones_, highway_);
  EXPECT_TRUE(loaded.found);
  const std::vector<DictionaryTexture> drawn = authoring::HighwayTextures();
  for (size_t slot = 0; slot < drawn.size(); ++slot) {
    const bool block = drawn[slot].layout.format >= authoring::TexelFormat::kDxt1;
    // Block coding keeps colours within a palette step; alpha and the other formats are exact.
    EXPECT_LE(LargestDifference(loaded.images[slot], drawn[slot].image), block ? 40 : 0)
        << "slot " << slot;
  }
  for (size_t slot = drawn.size(); slot < kPreviewSlotCount; ++slot) {
    EXPECT_FALSE(loaded.images[slot].IsWhole());
  }
}

TEST_F(PreviewImagesTest, NeedsBothArchives) {
  ASSERT_FALSE(platform::Remove(highway_));
  const PreviewImages loaded = LoadHighwayPreviewImages(zones_, highway_);
  EXPECT_FALSE(loaded.found);
  for (const platform::Image& image : loaded.images) EXPECT_FALSE(image.IsWhole());
  EXPECT_FALSE(LoadHighwayPreviewImages(folder_ / "none.pak.xen", {}).found);
}

TEST_F(PreviewImagesTest, OneArchiveCanHoldEverything) {
  std::vector<DictionaryTexture> textures = authoring::HighwayTextures();
  // A see-through surface comes out opaque.
  for (size_t alpha = 3; alpha < textures[0].image.pixels.size(); alpha += 4) {
    textures[0].image.pixels[alpha] = 10;
  }
  textures[0].layout = {};
  const DictionaryTexture trail = textures.back();
  textures.pop_back();
  // The file with key 0x1111 is no dictionary and must be passed over to reach the next one.
  const std::vector<ArchiveFile> files = {
      {0x1111, {1, 2, 3}},
      {authoring::kZonesDictionaryKey, authoring::TextureDictionary(textures)}};
  test::WriteFile(zones_, authoring::ZlibFile(authoring::DecodedArchive(files)));
  ASSERT_FALSE(platform::Remove(folder_ / "z_in_game.pab.xen"));

  // The trail is in no dictionary: it alone is missing.
  PreviewImages loaded = LoadHighwayPreviewImages(zones_, {});
  EXPECT_FALSE(loaded.found);
  EXPECT_FALSE(loaded.images[kSustainTrailSlot].IsWhole());
  EXPECT_TRUE(loaded.images[kGemHighlightSlot].IsWhole());
  // Asserted first, because an empty image would let the loop below pass without a single check.
  ASSERT_TRUE(loaded.images[kSurfaceSlot].IsWhole());
  for (size_t a = 3; a < loaded.images[kSurfaceSlot].pixels.size(); a += 4) {
    ASSERT_EQ(loaded.images[kSurfaceSlot].pixels[a], 255);
  }
}

TEST_F(PreviewImagesTest, UploadsOnceTheLoaderHasEnded) {
  RecordedTextures textures;
  {
    // The inner scope destroys preview before the last check, which expects its textures to be
    // released by then.
    HighwayPreview preview(textures);
    preview.Upload();
    EXPECT_TRUE(textures.made.empty());
    preview.Start(zones_, highway_);
    ASSERT_TRUE(test::Eventually([&] {
      preview.Upload();
      return preview.uploaded();
    }));
    EXPECT_EQ(textures.made.size(), 9u);
    EXPECT_FALSE(preview.failed());
    // The fret ring and the gems are trimmed to what shows; the gems share one box.
    const HighwayTexture& fret = preview.slot(kFretButtonsSlot);
    // The edges are fractions of the image: an untrimmed one ends at 1, as the surface does below.
    EXPECT_GT(fret.left, 0.05f);
    EXPECT_LT(fret.right, 0.95f);
    for (const size_t gem : {kGemFaceSlot, kGemHighlightSlot}) {
      EXPECT_EQ(preview.slot(gem).left, preview.slot(kGemBaseSlot).left);
      EXPECT_EQ(preview.slot(gem).bottom, preview.slot(kGemBaseSlot).bottom);
    }
    EXPECT_EQ(preview.slot(kSurfaceSlot).right, 1);
  }
  EXPECT_TRUE(textures.alive.empty());
}

TEST_F(PreviewImagesTest, FailsOnHostileArchives) {
  // Returns true if no texture was made; that the preview fails at all is checked inside. The
  // highway archive stays good, so one bad archive must stop the whole upload.
  const auto Fails = [&](const std::vector<uint8_t>& zones_file) {
    test::WriteFile(zones_, zones_file);
    RecordedTextures textures;
    HighwayPreview preview(textures);
    preview.Start(zones_, highway_);
    EXPECT_TRUE(test::Eventually([&] {
      preview.Upload();
      return preview.failed();
    }));
    return textures.made.empty();
  };
  std::vector<uint8_t> big_chunk = authoring::ChunkedFile(std::vector<uint8_t>(100), 100);
  // Bytes 20 to 23 are a big-endian size, here one byte more than 64 MiB.
  big_chunk[20] = 0x04, big_chunk[23] = 0x01;  // 0x4000001 bytes.
  EXPECT_TRUE(Fails(big_chunk));

  std::vector<uint8_t> far = authoring::DecodedArchive(
      std::vector<ArchiveFile>{{authoring::kZonesDictionaryKey, std::vector<uint8_t>(64)}});
  // The offset becomes 0xFFFFFFF0. Adding the file's 64 bytes in 32 bits would wrap to 48, which
  // could pass as inside the archive.
  far[4] = far[5] = far[6] = 0xFF, far[7] = 0xF0;  // An offset near 4 GiB.
  EXPECT_TRUE(Fails(authoring::ZlibFile(far)));

  std::vector<DictionaryTexture> textures = authoring::HighwayTextures();
  // With a single texture gone the loader can still return others, as in
  // OneArchiveCanHoldEverything, but the preview must refuse the set.
  textures.erase(textures.begin() + kGemBaseSlot);
  EXPECT_TRUE(Fails(authoring::ZlibFile(authoring::DecodedArchive(std::vector<ArchiveFile>{
      {authoring::kZonesDictionaryKey, authoring::TextureDictionary(textures)}}))));
}

}  // namespace
}  // namespace launcher::highway
