#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "common/byte_order.h"

namespace common {

// A file that the build put inside the program (halvorn_embed, in cmake/embed.cmake). A zero byte,
// not counted, follows its bytes.
struct EmbeddedFile {
  std::string_view name;  // Without its folder.
  std::span<const uint8_t> bytes;

  std::string_view text() const { return AsText(bytes); }
};

// Null if no file has that name.
inline const EmbeddedFile* FindEmbeddedFile(std::span<const EmbeddedFile> files,
                                            std::string_view name) {
  for (const EmbeddedFile& file : files) {
    if (file.name == name) return &file;
  }
  return nullptr;
}

}  // namespace common
