// How the host issues one guest draw: the answer of PrimitiveProcessor::Process.

#pragma once

#include <cstddef>
#include <cstdint>

#include "qorlith-sdk/src/graphics/host_vertex_kind.h"
#include "qorlith-sdk/src/graphics/xenos.h"

namespace qor::graphics {

enum class IndexSource : uint32_t {
  kNone,          // Vertices are numbered from 0.
  kGuestMemory,   // The guest's own buffer, at guest_index_base in the GPU's copy of guest memory.
  kConverted,     // This frame's converted indices; index_buffer is their handle.
  kBuiltinAuto,   // The built-in buffer; index_buffer is a byte offset into it.
  kBuiltinGuest,  // Likewise, and the vertex shader loads the guest's indices itself.
};

// The part of a draw that depends on the values of its indices, and so the part that is cached.
struct HostIndices {
  uint32_t host_vertex_count = 0;  // 0: nothing to draw.
  IndexSource index_source = IndexSource::kNone;
  xenos::IndexFormat index_format = xenos::IndexFormat::k16Bit;
  xenos::Endian index_endian = xenos::Endian::kNone;  // The swap left to the vertex shader.
  bool primitive_reset = false;                       // The all-ones index restarts the strip.
  size_t index_buffer = SIZE_MAX;

  bool operator==(const HostIndices&) const = default;
};

struct ProcessedDraw : HostIndices {
  xenos::PrimitiveType guest_primitive = {};
  xenos::PrimitiveType host_primitive = {};
  HostVertexKind vertex_kind = {};
  xenos::TessellationMode tessellation_mode = {};
  uint32_t guest_vertex_count = 0;
  // For a line loop without indices: the vertex that the shader must take for vertex 0; else 0.
  uint32_t line_loop_closing_index = 0;
  uint32_t guest_index_base = 0;

  bool operator==(const ProcessedDraw&) const = default;
};

}  // namespace qor::graphics
