// What is known about each of the console's 64 texture formats.

#pragma once

#include <bit>
#include <cstdint>
#include <string_view>

#include "qorlith-sdk/src/graphics/xenos.h"

namespace qor::graphics {

struct GuestFormatInfo {
  enum class Kind : uint32_t {
    kResolvable,  // A resolve or a memory export can write it.
    kUncompressed,
    kCompressed,  // A block covers more than one texel.
  };

  static const GuestFormatInfo& Get(xenos::TextureFormat format);

  // 0 for the two 1-bit formats.
  constexpr uint32_t BytesPerBlock() const {
    return block_width * block_height * bits_per_texel / 8;
  }
  // Rounded down.
  constexpr uint32_t BytesPerBlockLog2() const { return std::bit_width(BytesPerBlock() | 1) - 1; }

  xenos::TextureFormat format;
  std::string_view name;
  Kind kind;
  uint32_t block_width;
  uint32_t block_height;
  uint32_t bits_per_texel;
};

// Formats that differ only in how the GPU filters them have one layout, and so one host texture.
xenos::TextureFormat BaseFormat(xenos::TextureFormat format);

}  // namespace qor::graphics
