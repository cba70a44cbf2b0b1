// Decides how the host draws each guest draw: with which primitive type, how many vertices, and
// which indices. Types that the host lacks are converted, and points and rectangles can be expanded
// to strips by the vertex shader. A derived class supplies the host's index buffers.
//
// All calls come from the thread that executes draws.

#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>

#include "qor/memory/memory.h"
#include "qorlith-sdk/src/graphics/builtin_indices.h"
#include "qorlith-sdk/src/graphics/index_cache.h"
#include "qorlith-sdk/src/graphics/index_conversion.h"
#include "qorlith-sdk/src/graphics/processed_draw.h"
#include "qorlith-sdk/src/graphics/register_file.h"
#include "qorlith-sdk/src/graphics/shared_memory.h"

namespace qor::graphics {

class PrimitiveProcessor : public ConvertedIndexAllocator {
 public:
  using ProcessedDraw = graphics::ProcessedDraw;

  // What the host can draw unaided.
  struct HostSupport {
    bool full_32bit_indices = false;
    bool triangle_fans = false;
    bool line_loops = false;
    bool quad_lists = false;
    bool point_lists = false;
    bool rectangle_lists = false;
  };

  virtual ~PrimitiveProcessor() = default;

  // The draw in the register file; nothing (with a log line) when it cannot be drawn. Converted
  // indices last until the derived class starts the next frame.
  [[nodiscard]] std::optional<ProcessedDraw> Process();
  // The registers that Process reads for a draw with automatic indices; its answer for such a
  // draw depends on nothing else.
  static constexpr std::array<uint32_t, 4> kAutomaticIndexRegisters = {
      reg::VGT_DRAW_INITIATOR, reg::VGT_DMA_SIZE, reg::VGT_HOS_CNTL, reg::VGT_OUTPUT_PATH_CNTL};

  // The next Process does not request the guest's indices from the shared memory: the caller puts
  // them there itself.
  void SkipIndexRequest() { skip_index_request_ = true; }

 protected:
  PrimitiveProcessor(const RegisterFile& registers, memory::Memory& memory,
                     SharedMemory& shared_memory);

  // The derived class calls it once, before it creates anything of its own.
  [[nodiscard]] bool InitializeCommon(HostSupport support);
  // Creates the built-in index buffer from a zeroed block of `size` bytes that `fill` has written.
  virtual bool BuiltinIndexBuffer(size_t size, const std::function<void(void*)>& fill) = 0;

  // Forgets the converted indices; due whenever their handles die.
  void ResetCache() { cache_.Reset(); }
  void ShutdownCache() { cache_.Shutdown(); }

 private:
  bool ChooseHostPrimitive(ProcessedDraw& draw) const;
  bool UseAutomaticIndices(ProcessedDraw& draw) const;
  void UseExpansionStrips(ProcessedDraw& draw, IndexSource source) const;
  bool UseIndexBuffer(ProcessedDraw& draw, bool request_indices);
  std::optional<IndexCacheKey> DescribeIndexBuffer(const ProcessedDraw& draw) const;
  bool ConvertAsNeeded(ProcessedDraw& draw, IndexCacheKey buffer);
  bool Convert(ProcessedDraw& draw, const IndexCacheKey& key);

  const RegisterFile& registers_;
  memory::Memory& memory_;
  SharedMemory& shared_memory_;
  HostSupport support_;
  BuiltinIndices builtin_;
  bool skip_index_request_ = false;
  IndexConverter converter_{*this};
  IndexCache cache_;
};

}  // namespace qor::graphics
