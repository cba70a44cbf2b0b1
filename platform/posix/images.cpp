/*
 * Turns the bytes of a picture file into pixels by way of stb, and pixels back into a PNG.
 * Decoding first reads the size that the header claims, so an oversized picture is turned down
 * before stb allocates its pixels. It then decodes the whole picture and copies or resamples the
 * wanted part into a new image. Failures come back as an empty optional.
 */
#include "platform/images.h"

#include <stb_image.h>
#include <stb_image_resize.h>
#include <stb_image_write.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace platform {
namespace {

// stb holds the whole picture in memory, however small the result, and a file of a few bytes can
// claim any size.
constexpr int64_t kMaxSourcePixels = int64_t{128} << 20;

struct StbFree {
  void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

// `source_row_bytes` is the row length of the whole picture, not of the part, so a part is read in
// place without being cut out first.
bool Resample(const uint8_t* source, int source_row_bytes, Size source_size, Resampling resampling,
              Image& target) {
  constexpr int kAlphaChannel = 3;
  const stbir_filter filter =
      resampling == Resampling::kCubic ? STBIR_FILTER_CATMULLROM : STBIR_FILTER_TRIANGLE;
  // With no flags set, stb takes the alpha as not premultiplied and weights the colours by it, so
  // clear pixels do not tint the edges beside them.
  return stbir_resize_uint8_generic(source, source_size.width, source_size.height, source_row_bytes,
                                    target.pixels.data(), target.width, target.height,
                                    target.row_bytes(), Image::kBytesPerPixel, kAlphaChannel,
                                    /*flags=*/0, STBIR_EDGE_CLAMP, filter, STBIR_COLORSPACE_LINEAR,
                                    /*alloc_context=*/nullptr);
}

}  // namespace

std::optional<Size> ReadImageSize(std::span<const uint8_t> file) {
  Size size;
  // stb takes the length as an int, so a longer file has to be refused before the cast.
  if (file.empty() || file.size() > INT_MAX ||
      !stbi_info_from_memory(file.data(), static_cast<int>(file.size()), &size.width, &size.height,
                             nullptr)) {
    return std::nullopt;
  }
  size.height = std::abs(size.height);  // Negative in a BMP whose rows run from the top.
  if (size.width <= 0 || size.height <= 0) return std::nullopt;
  return size;
}

std::optional<Image> DecodeImage(std::span<const uint8_t> file, PixelRect source, Size size,
                                 Resampling resampling) {
  const std::optional<Size> claimed = ReadImageSize(file);
  // Widened before multiplying, as two large ints would overflow. 16384 x 8192 is exactly the
  // limit and passes; one more row fails.
  if (!claimed || int64_t{claimed->width} * claimed->height > kMaxSourcePixels) return std::nullopt;

  Size whole;
  const std::unique_ptr<stbi_uc, StbFree> pixels(
      stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &whole.width, &whole.height,
                            nullptr, Image::kBytesPerPixel));
  // The limit was checked against the claimed size, so a decode that yields another size is
  // refused.
  if (!pixels || whole != *claimed) return std::nullopt;

  const int row_bytes = whole.width * Image::kBytesPerPixel;
  // `source` must lie inside the picture, as nothing here clips it. At 4 bytes a pixel and a width
  // of 10, the corner (2, 3) is at byte 3 * 40 + 8 = 128.
  const uint8_t* corner = pixels.get() + source.y * row_bytes + source.x * Image::kBytesPerPixel;
  Image image = Image::Blank(size.width, size.height);
  if (size == source.size) {
    for (int y = 0; y < size.height; ++y) {
      std::copy_n(corner + y * row_bytes, image.row_bytes(), &image.pixels[y * image.row_bytes()]);
    }
  } else if (!Resample(corner, row_bytes, source.size, resampling, image)) {
    return std::nullopt;
  }
  return image;
}

std::optional<std::vector<uint8_t>> EncodePng(const Image& image) {
  if (!image.IsWhole()) return std::nullopt;
  std::vector<uint8_t> file;
  // stb calls this before the write function returns, so the pointer to the local `file` stays
  // valid.
  const auto append = [](void* context, void* data, int size) {
    auto& bytes = *static_cast<std::vector<uint8_t>*>(context);
    bytes.insert(bytes.end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  };
  if (!stbi_write_png_to_func(append, &file, image.width, image.height, Image::kBytesPerPixel,
                              image.pixels.data(), image.row_bytes())) {
    return std::nullopt;
  }
  return file;
}

}  // namespace platform
