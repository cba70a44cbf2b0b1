// The guest memory that a shader's memory exports may write.

#pragma once

#include <cstdint>
#include <vector>

#include "qorlith-sdk/src/graphics/register_file.h"

namespace qor::graphics {
struct UcodeAnalysis;
}

namespace qor::graphics::draw_util {

struct MemExportRange {
  uint32_t base_words = 0;  // The address in 32-bit words.
  uint32_t size_bytes = 0;

  bool operator==(const MemExportRange&) const = default;
};

// Adds the streams of a shader. Streams with one base share a range.
void AddMemExportRanges(const RegisterFile& registers, xenos::ShaderType type,
                        const UcodeAnalysis& shader, std::vector<MemExportRange>& ranges);

}  // namespace qor::graphics::draw_util
