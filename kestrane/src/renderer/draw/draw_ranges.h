// The guest memory from which the draw in a register file takes its vertices and indices.
#pragma once

#include <cstdint>
#include <optional>

#include "kestrane/src/renderer/draw/set_bits.h"
#include "qorlith-sdk/src/graphics/pages.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/shader.h"
#include "qorlith-sdk/src/graphics/register_file.h"

namespace kestrane {

// Calls `visit(slot)` for each vertex fetch constant that the shader reads.
template <typename Visit>
void ForEachVertexFetchSlot(const qor::graphics::Shader& shader, Visit visit) {
  const auto& bitmap = shader.analysis().constants.vertex_fetch_bitmap;
  for (uint32_t word = 0; word < bitmap.size(); ++word) {
    ForEachSetBit(bitmap[word], [&](uint32_t bit) { visit(word * 32 + bit); });
  }
}

// Calls `visit(MemoryRange)` for each vertex buffer that the shader fetches from. The game may name
// ranges that are empty or leave physical memory.
template <typename Visit>
void ForEachVertexBuffer(const qor::graphics::Shader& shader,
                         const qor::graphics::RegisterFile& registers, Visit visit) {
  ForEachVertexFetchSlot(shader, [&](uint32_t slot) {
    const auto fetch = registers.VertexFetch(slot);
    if (fetch.type != qor::graphics::xenos::FetchConstantType::kVertex) return;
    visit(qor::graphics::MemoryRange{fetch.Address(), fetch.SizeBytes()});
  });
}

// Nothing unless the indices are in memory.
inline std::optional<qor::graphics::MemoryRange> IndexBufferRange(
    const qor::graphics::RegisterFile& registers) {
  namespace reg = qor::graphics::reg;
  const auto initiator = registers.Get<reg::DrawInitiator>();
  if (initiator.source != qor::graphics::xenos::SourceSelect::kMemory) return std::nullopt;
  const uint32_t size = qor::graphics::xenos::IndexSize(initiator.index_format);
  return {{registers[reg::VGT_DMA_BASE] & ~(size - 1), initiator.index_count * size}};
}

}  // namespace kestrane
