/*
 * Copies a vector of 16-bit or 32-bit indices into guest memory and programs the draw, DMA, raster
 * and reset registers to match, so that a test can prepare an indexed draw in one call.
 */
#pragma once

#include <cstring>
#include <optional>
#include <vector>

#include "qor/memory/memory.h"
#include "qorlith-sdk/src/graphics/register_file.h"
#include "qorlith-sdk/src/memory/guest_memory.h"

namespace test {

// Stores the indices at a physical address as the guest would, and sets up a draw of them.
template <typename Index>
void SetIndexedDraw(qor::graphics::RegisterFile& registers, qor::memory::Memory& memory,
                    qor::graphics::xenos::PrimitiveType type, uint32_t address,
                    const std::vector<Index>& indices, std::optional<uint32_t> reset_index = {},
                    qor::graphics::xenos::Endian endian = {}) {
  namespace reg = qor::graphics::reg;
  using qor::graphics::xenos::IndexFormat;
  // The bytes go in exactly as the host holds them. `endian` merely lands in a register, so a
  // caller who passes a swapping mode must swap the indices beforehand.
  std::memcpy(memory.TranslateVirtual(qor::guest::kPhysicalWindow + address), indices.data(),
              indices.size() * sizeof(Index));
  const auto count = static_cast<uint32_t>(indices.size());
  registers.Set(reg::DrawInitiator{
      .primitive_type = type,
      .index_format = sizeof(Index) == 2 ? IndexFormat::k16Bit : IndexFormat::k32Bit,
      .index_count = count});
  // The register takes the physical address, without the window's base that the copy above added.
  registers[reg::VGT_DMA_BASE] = address;
  registers.Set(reg::DmaSize{.index_count = count, .endian = endian});
  registers.Set(reg::RasterMode{.primitive_reset_enable = reset_index.has_value()});
  registers[reg::VGT_MULTI_PRIM_IB_RESET_INDX] = reset_index.value_or(0);
}

}  // namespace test
