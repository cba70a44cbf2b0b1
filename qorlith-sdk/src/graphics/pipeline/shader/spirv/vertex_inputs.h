// What a vertex shader finds in its first registers: the guest's vertex index, or a patch's
// coordinates and indices, worked out from what the host gives each HostVertexKind.

#pragma once

#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/context.h"

namespace qor::graphics::spirv {

inline constexpr uint32_t kRectangleVertexCount = 3;

class VertexInputs {
 public:
  // Declares the stage's inputs.
  explicit VertexInputs(Context& context);

  // Into registers that are all zero. A rectangle gets its first vertex.
  void FillRegisters();
  void FillRegistersForRectangleVertex(const Operand& vertex);
  // For the kinds that draw a quad for each guest primitive: which corner this host vertex is.
  Value QuadCorner() const;

 private:
  void FillPatchRegisters();
  void FillComputeRegisters();
  void FillComputePatchRegisters(const Value& invocation, const Value& from_memory);
  Value HostIndex() const;
  Value CloseLineLoop(const Value& index) const;
  Value PlainGuestIndex() const;
  Value ExpandedGuestIndex(const Value& position, const Value& from_memory) const;
  Value IndexValue(const Value& guest_index) const;
  void Store(uint32_t register_index, const Value& components) const;

  Context& context_;
  const HostVertexKind kind_;
  Pointer input_vertex_index_;  // The vertex index or the compute invocation.
  Pointer input_tess_coord_;
  Pointer input_patch_control_point_indices_;
};

}  // namespace qor::graphics::spirv
