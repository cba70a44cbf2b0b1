/*
 * Emits the code that turns the host's vertex index, compute invocation or tessellation
 * coordinates into the values a guest vertex shader expects in registers 0 and 1. The constructor
 * declares the inputs that the host vertex kind offers, and FillRegisters picks the path for that
 * kind. An index passes through line loop closing, an optional load from guest memory with an
 * endian swap, then base, mask and clamp, before Store writes it as a float. C++ branches are
 * settled during translation, while Select, IfOr and IfElse become choices in the running shader.
 */
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/vertex_inputs.h"

#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/number_formats.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/operands.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/resources.h"

namespace qor::graphics::spirv {
namespace {

using enum HostVertexKind;

constexpr uint32_t kGuestIndexMask = 0xFFFFFF;
constexpr uint32_t kMaxDispatchSize = 65535;
// The low two bits of the host index number the corner and the rest the guest primitive: 14
// (0b1110) is corner 2 of primitive 3.
constexpr uint32_t kQuadCornerBits = 2;

Value AsFloat(const Value& condition) {
  return Select(condition, 1.0f, 0.0f);
}

}  // namespace

VertexInputs::VertexInputs(Context& context)
    : context_(context), kind_(context.vertex.host_vertex_kind) {
  const auto input = [&](Scalar scalar, uint32_t size, const char* name, spv::BuiltIn built_in) {
    return context.DeclareBuiltIn(spv::StorageClassInput, context.TypeId(scalar, size), name,
                                  built_in);
  };
  if (kind_ == kExportCompute) {
    input_vertex_index_ =
        input(Scalar::kUint, 3, "gl_GlobalInvocationID", spv::BuiltInGlobalInvocationId);
  } else if (IsTessellated(kind_)) {
    input(Scalar::kInt, 1, "gl_PrimitiveID", spv::BuiltInPrimitiveId);
    input_tess_coord_ = input(Scalar::kFloat, 3, "gl_TessCoord", spv::BuiltInTessCoord);
    input_patch_control_point_indices_ =
        context.DeclareStageVariable(spv::StorageClassInput, context.TypeId(Scalar::kFloat, 4),
                                     "xe_in_patch_control_point_indices");
    // The stage before must write its per-patch output at this same location.
    context.Decorate(input_patch_control_point_indices_, spv::DecorationLocation, 0);
    context.Decorate(input_patch_control_point_indices_, spv::DecorationPatch);
  } else {
    input_vertex_index_ = input(Scalar::kInt, 1, "gl_VertexIndex", spv::BuiltInVertexIndex);
  }
}

void VertexInputs::FillRegisters() {
  if (context_.register_count == 0) return;
  if (IsTessellated(kind_)) return FillPatchRegisters();
  if (kind_ == kExportCompute) return FillComputeRegisters();
  if (kind_ == kRectangleQuads) return FillRegistersForRectangleVertex(0);
  if (kind_ != kPointQuads) return Store(0, IndexValue(PlainGuestIndex()));

  // The closing index is compared with the whole host index, so this comes before the corner bits
  // are shifted out.
  const Value point = CloseLineLoop(HostIndex()) >> kQuadCornerBits;
  const Value from_memory = context_.HasFlag(SystemFlag::kExpandedIndexFromMemory);
  Store(0, IndexValue(ExpandedGuestIndex(point, from_memory)));
}

void VertexInputs::FillRegistersForRectangleVertex(const Operand& vertex) {
  if (context_.register_count == 0) return;
  const Value rectangle = CloseLineLoop(HostIndex()) >> kQuadCornerBits;
  const Value from_memory = context_.HasFlag(SystemFlag::kExpandedIndexFromMemory);
  // Vertex 1 of rectangle 2 is at position 2 * 3 + 1 = 7.
  Store(0, IndexValue(ExpandedGuestIndex(rectangle * kRectangleVertexCount + vertex, from_memory)));
}

Value VertexInputs::QuadCorner() const {
  return ExtractBits(HostIndex(), 0, kQuadCornerBits);
}

void VertexInputs::FillPatchRegisters() {
  // Line patches get nothing here, so their registers keep the zeros they were cleared to.
  if (kind_ == kLinePatch1 || kind_ == kLinePatch2) return;
  const Value coordinates = input_tess_coord_.Load();
  const Value indices = input_patch_control_point_indices_.Load();
  if (kind_ == kQuadPatchWhole) return Store(0, Compose({indices[0], coordinates.First(2)}));
  if (kind_ == kQuadPatchPoints) {
    Store(0, Compose({coordinates.First(2), indices[0]}));
    Store(1, indices.Swizzle({1, 2, 3}));
  } else {
    // The coordinates go in reversed, so the corner where the host's x is 1 has its 1 in the
    // register's z. FillComputePatchRegisters keeps the same order.
    Store(0, coordinates.Swizzle({2, 1, 0}));
    Store(1, indices.First(kind_ == kTrianglePatchPoints ? 3 : 1));
  }
}

void VertexInputs::FillComputeRegisters() {
  // The dispatch is a box of invocations, whose last row runs past the vertices.
  const Value id = input_vertex_index_.Load();
  // With a local size of 1, the IDs count whole workgroups, in rows of 65535: (4, 1, 0) is 65539.
  const Value linear_id =
      id[0] + id[1] * kMaxDispatchSize + id[2] * (kMaxDispatchSize * kMaxDispatchSize);
  const Value is_vertex =
      Less(linear_id, context_.LoadSystem(SystemConstant::kComputeMemexportVertexCount));
  context_.RequireForExport(is_vertex);
  // Surplus invocations still run the program, with their exports disabled. As vertex 0 they load
  // an index that the draw really has.
  const Value invocation = Select(is_vertex, linear_id, 0);

  const Value from_memory = And(context_.HasFlag(SystemFlag::kExpandedIndexFromMemory),
                                Not(context_.HasFlag(SystemFlag::kComputeNoIndexLoad)));
  const Value index = ExpandedGuestIndex(CloseLineLoop(invocation), from_memory);
  if (context_.analysis.ExportsMemory()) {
    // A 32-bit index is compared by its low 24 bits, so 0xFFFFFFFF matches a reset index of
    // 0xFFFFFF. The base index is not added yet.
    const Value compared =
        Select(context_.HasFlag(SystemFlag::kExpandedIndex32Bit), index & kGuestIndexMask, index);
    const Value is_reset = Equal(compared, context_.LoadSystem(SystemConstant::kVertexIndexReset));
    context_.RequireForExport(
        Not(And(context_.HasFlag(SystemFlag::kComputeResetIndexCheck), is_reset)));
  }

  const auto fill_for_vertex = [&] {
    const Value value = IndexValue(index);
    // Store drops a write to register 1 if the shader has only one register, so the index must go
    // to register 0 whatever the flag says.
    if (context_.register_count == 1) return Store(0, value);
    IfElse(
        context_.HasFlag(SystemFlag::kComputeIndexInR1), [&] { Store(1, value); },
        [&] { Store(0, value); });
  };
  // The patch type is a flag known only when the shader runs, so both paths are emitted.
  IfElse(
      context_.HasFlag(SystemFlag::kComputeTrianglePatches | SystemFlag::kComputeQuadPatches),
      [&] { FillComputePatchRegisters(invocation, from_memory); }, fill_for_vertex);
}

// Each invocation is one corner of a patch that is not subdivided.
void VertexInputs::FillComputePatchRegisters(const Value& invocation, const Value& from_memory) {
  const Value is_triangle = context_.HasFlag(SystemFlag::kComputeTrianglePatches);
  // For triangles, invocation 7 is corner 1 of the patch that starts at 6 and has vertices 6, 7
  // and 8.
  const Value corner = invocation % Select(is_triangle, 3u, 4u);
  const Value first = invocation - corner;
  const auto index = [&](uint32_t vertex) {
    return IndexValue(ExpandedGuestIndex(first + vertex, from_memory));
  };
  const Value indices = Compose({index(0), index(1), index(2)});
  const auto triangle = [&] {
    // Corner 0 gives (0, 0, 1), corner 1 (0, 1, 0) and corner 2 (1, 0, 0).
    Store(0, AsFloat(Compose({Equal(corner, 2), Equal(corner, 1), Equal(corner, 0)})));
    Store(1, indices);
  };
  const auto quad = [&] {
    // Corners 0 to 3 go around the quad: (0, 0), (1, 0), (1, 1), (0, 1).
    Store(0, Compose({AsFloat(Or(Equal(corner, 1), Equal(corner, 2))),
                      AsFloat(GreaterEqual(corner, 2)), indices[0]}));
    // The fourth index is worked out only here, because a triangle patch has no such vertex.
    Store(1, Compose({indices.Swizzle({1, 2}), index(3)}));
  };
  IfElse(is_triangle, triangle, quad);
}

Value VertexInputs::HostIndex() const {
  return Bitcast(Scalar::kUint, input_vertex_index_.Load());
}

Value VertexInputs::CloseLineLoop(const Value& index) const {
  // With a closing index of 5, host index 5 returns to vertex 0 and 4 stays 4.
  return Select(Equal(index, context_.LoadSystem(SystemConstant::kLineLoopClosingIndex)), 0, index);
}

// The host reads the guest's index buffer as it lies, so even its own index needs the swap.
Value VertexInputs::PlainGuestIndex() const {
  Value index = CloseLineLoop(HostIndex());
  // Without this feature the host may support only 24-bit indices, and an unswapped one can need
  // all 32: 1 in the other byte order is 0x01000000. The host index is then a position in the
  // guest's buffer, and the shader loads the dword there itself.
  if (!context_.features.full_draw_index_uint32) {
    const auto load = [&] {
      const Value buffer = context_.LoadSystem(SystemConstant::kVertexIndexLoadAddress) >> 2;
      return LoadSharedMemoryDword(context_, buffer + index);
    };
    index = IfOr(context_.HasFlag(SystemFlag::kIndexFromMemory), load, index);
  }
  return EndianSwap32(index, context_.LoadSystem(SystemConstant::kVertexIndexEndian));
}

Value VertexInputs::ExpandedGuestIndex(const Value& position, const Value& from_memory) const {
  const auto load = [&] {
    const Value is_32_bit = context_.HasFlag(SystemFlag::kExpandedIndex32Bit);
    const Value byte_address = context_.LoadSystem(SystemConstant::kVertexIndexLoadAddress) +
                               position * Select(is_32_bit, 4u, 2u);
    const Value word = LoadSharedMemoryDword(context_, byte_address >> 2);
    // A 16-bit index at byte address 0x1006 is in the dword at 0x1004, at bit (0x1006 & 2) * 8 =
    // 16.
    const Value index = Select(is_32_bit, word, ExtractBits(word, (byte_address & 2) * 8, 16));
    return EndianSwap32(index, context_.LoadSystem(SystemConstant::kVertexIndexEndian));
  };
  return IfOr(from_memory, load, position);
}

Value VertexInputs::IndexValue(const Value& guest_index) const {
  // The sum wraps at 24 bits before the clamp: index 0xFFFFFF with base 2 becomes 1. A float holds
  // every 24-bit integer exactly, so the conversion loses nothing. The minimum must not exceed the
  // maximum, or UClamp is undefined.
  const Value based = guest_index + context_.LoadSystem(SystemConstant::kVertexBaseIndex);
  return ToFloat(Glsl(GLSLstd450UClamp, based & kGuestIndexMask,
                      context_.LoadSystem(SystemConstant::kVertexIndexMin),
                      context_.LoadSystem(SystemConstant::kVertexIndexMax)));
}

// From x on, if the shader has that register.
void VertexInputs::Store(uint32_t register_index, const Value& components) const {
  if (register_index >= context_.register_count) return;
  // Replaces the whole register, with zeros after the given components: a lone index i becomes (i,
  // 0, 0, 0).
  context_.guest.var_registers.At({register_index})
      .Store(Compose({components, Constant(context_.builder, 0.0f, 4 - components.size())}));
}

}  // namespace qor::graphics::spirv
