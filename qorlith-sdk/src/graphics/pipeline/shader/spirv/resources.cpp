/*
 * Declares the uniform blocks and storage buffers that a translated shader reads and writes, and
 * emits the accesses to constants and shared memory. DeclareResources must run first, as the load
 * and store functions index the variables it leaves in the context. The block layouts come from
 * tables of members, whose order gives the member indices used in those accesses. Shared memory is
 * either one buffer or an array of them, depending on the device's storage buffer range, and the
 * load and store functions hide which.
 */
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/resources.h"

#include <bit>
#include <cstddef>
#include <span>

namespace qor::graphics::spirv {
namespace {

// Bytes from one element to the next in the arrays of a uniform block, which is one four-component
// vector.
constexpr uint32_t kVectorStride = 16;

// One member of a uniform block, with its place in the C++ structure that the block mirrors.
struct BlockMember {
  const char* name;
  size_t offset;
  SpirvType type;
  // Zero means no array at all; one still makes an array, with a single element.
  uint32_t array_length = 0;
};

constexpr SpirvType kInt = {Scalar::kInt};
constexpr SpirvType kUint = {Scalar::kUint};
constexpr SpirvType kUint2 = {Scalar::kUint, 2};
constexpr SpirvType kUint4 = {Scalar::kUint, 4};
constexpr SpirvType kFloat = {Scalar::kFloat};
constexpr SpirvType kFloat2 = {Scalar::kFloat, 2};
constexpr SpirvType kFloat3 = {Scalar::kFloat, 3};
constexpr SpirvType kFloat4 = {Scalar::kFloat, 4};

// In the order of SystemConstant.
#define MEMBER(name, ...) \
  { #name, offsetof(XeSystemConstants, name), __VA_ARGS__ }
// A row's position is its member index in the block, so swapping two rows would make loads read
// the wrong constant. The offsets come from the C++ structure, so its padding needs no mention
// here.
constexpr BlockMember kSystemConstantMembers[] = {
    MEMBER(flags, kUint),
    MEMBER(vertex_index_load_address, kUint),
    MEMBER(vertex_index_endian, kUint),
    MEMBER(line_loop_closing_index, kUint),
    MEMBER(vertex_base_index, kInt),
    MEMBER(vertex_index_reset, kUint),
    MEMBER(compute_memexport_vertex_count, kUint),
    MEMBER(user_clip_planes, kFloat4, kMaxUserClipPlanes),
    MEMBER(vertex_index_min, kUint),
    MEMBER(vertex_index_max, kUint),
    MEMBER(ndc_scale, kFloat3),
    MEMBER(point_vertex_diameter_min, kFloat),
    MEMBER(ndc_offset, kFloat3),
    MEMBER(point_vertex_diameter_max, kFloat),
    MEMBER(point_constant_diameter, kFloat2),
    MEMBER(point_screen_diameter_to_ndc_radius, kFloat2),
    MEMBER(textures_resolution_scaled, kUint),
    MEMBER(texture_swizzled_signs, kUint4, 2),
    MEMBER(texture_swizzles, kUint4, 4),
    MEMBER(alpha_test_reference, kFloat),
    MEMBER(alpha_to_mask, kUint),
    MEMBER(edram_32bpp_tile_pitch_dwords_scaled, kUint),
    MEMBER(edram_depth_base_dwords_scaled, kUint),
    MEMBER(color_exp_bias, kFloat4),
    MEMBER(edram_poly_offset_front_scale, kFloat),
    MEMBER(edram_poly_offset_back_scale, kFloat),
    MEMBER(edram_poly_offset_front_offset, kFloat),
    MEMBER(edram_poly_offset_back_offset, kFloat),
    MEMBER(edram_stencil_front, kUint2),
    MEMBER(edram_stencil_back, kUint2),
    MEMBER(edram_rt_base_dwords_scaled, kUint4),
    MEMBER(edram_rt_format_flags, kUint4),
    MEMBER(edram_rt_blend_factors_ops, kUint4),
    MEMBER(edram_rt_keep_mask, kUint4, 2),
    MEMBER(edram_rt_clamp, kFloat4, 4),
    MEMBER(edram_blend_constant, kFloat4),
    MEMBER(texture_resolution_scale, kFloat4),
    MEMBER(pixel_position_scale_reciprocal, kFloat2),
};
#undef MEMBER
// Catches a row that was added or left out, but not two rows in the wrong order.
static_assert(std::size(kSystemConstantMembers) ==
              static_cast<size_t>(SystemConstant::kPixelPositionScaleReciprocal) + 1);

// Member indices into the block, so they must match the order of kBoolLoopMembers.
enum BoolLoopMember : uint32_t { kBoolConstants, kLoopConstants };

constexpr BlockMember kBoolLoopMembers[] = {
    {"bool_constants", offsetof(XeBoolLoopConstants, bool_constants), kUint4,
     sizeof(XeBoolLoopConstants::bool_constants) / kVectorStride},
    {"loop_constants", offsetof(XeBoolLoopConstants, loop_constants), kUint4,
     sizeof(XeBoolLoopConstants::loop_constants) / kVectorStride},
};

constexpr BlockMember kFetchMembers[] = {
    {"fetch_constants", 0, kUint4, sizeof(XeFetchConstants) / kVectorStride},
};

Pointer DeclareBuffer(Context& context, spv::StorageClass storage, spv::Id type, const char* name,
                      DescriptorSlot slot) {
  const Pointer variable = context.DeclareResource(storage, type, name, slot.set);
  context.Decorate(variable, spv::DecorationBinding, static_cast<int>(slot.binding));
  return variable;
}

// Builds the structure from the table and declares one variable of it. SPIR-V does not work out a
// layout by itself, so each member needs its offset and each array its stride.
Pointer DeclareUniformBlock(Context& context, const char* type_name, const char* variable_name,
                            std::span<const BlockMember> members, DescriptorSlot slot) {
  SpirvBuilder& builder = context.builder;
  std::vector<spv::Id> types;
  for (const BlockMember& member : members) {
    const spv::Id type = builder.TypeId(member.type);
    types.push_back(
        member.array_length ? builder.ArrayType(type, member.array_length, kVectorStride) : type);
  }
  const spv::Id block = builder.makeStructType(types, type_name);
  for (uint32_t i = 0; i < members.size(); ++i) {
    builder.addMemberName(block, static_cast<int>(i), members[i].name);
    builder.addMemberDecoration(block, i, spv::DecorationOffset,
                                static_cast<int>(members[i].offset));
  }
  builder.addDecoration(block, spv::DecorationBlock);
  return DeclareBuffer(context, spv::StorageClassUniform, block, variable_name, slot);
}

// SPIR-V 1.3 made the StorageBuffer class core. Before that a storage buffer is a Uniform variable
// whose block is marked BufferBlock, so the class and the decoration must be chosen by the same
// test.
bool HasStorageBufferClass(const Context& context) {
  return context.features.spirv_version >= kSpirv1_3;
}

spv::StorageClass StorageBufferClass(const Context& context) {
  return HasStorageBufferClass(context) ? spv::StorageClassStorageBuffer : spv::StorageClassUniform;
}

// A storage block that is one array of words.
spv::Id WordBufferType(Context& context, const char* type_name, const char* member_name) {
  SpirvBuilder& builder = context.builder;
  const spv::Id words = builder.makeRuntimeArray(builder.TypeId(kUint));
  // Storage buffers may pack their elements tightly, so words are 4 bytes apart here, not 16 as in
  // the uniform blocks.
  builder.addDecoration(words, spv::DecorationArrayStride, sizeof(uint32_t));
  const spv::Id block = builder.makeStructType({words}, type_name);
  builder.addMemberName(block, 0, member_name);
  builder.addMemberDecoration(block, 0, spv::DecorationOffset, 0);
  builder.addMemberDecoration(block, 0, spv::DecorationRestrict);
  builder.addDecoration(
      block, HasStorageBufferClass(context) ? spv::DecorationBlock : spv::DecorationBufferBlock);
  return block;
}

// Must be a power of two, since SwitchOverBindings splits addresses with a mask and a shift.
uint32_t BindingCount(const Context& context) {
  return SharedMemoryBindingCount(context.features.max_storage_buffer_range);
}

Pointer DeclareSharedMemory(Context& context) {
  spv::Id type = WordBufferType(context, "XeSharedMemory", "shared_memory");
  if (!context.MayWriteMemory()) {
    // Storing through a member marked so is not valid, so this has to follow MayWriteMemory.
    context.builder.addMemberDecoration(type, 0, spv::DecorationNonWritable);
  }
  // A single buffer is not wrapped in an array, so its access chains start at the block member,
  // while those of several start with the binding.
  if (BindingCount(context) > 1) type = context.builder.ArrayType(type, BindingCount(context));
  return DeclareBuffer(context, StorageBufferClass(context), type, "xe_shared_memory",
                       kSharedMemorySlot);
}

// An array of buffers may not be indexed by a value that varies, so each gets a case of its own.
Values SwitchOverBindings(Context& context, const Value& address, auto access, Values unmatched) {
  // Splits a word address into a binding and a word in it. If a binding held 0x2000000 words, the
  // shift would be 25, and address 0x2000005 would be word 5 of binding 1.
  const uint32_t words_per_binding =
      xenos::kPhysicalMemorySize / sizeof(uint32_t) / BindingCount(context);
  const Value inner = address & (words_per_binding - 1);
  Switch bindings(address >> std::countr_zero(words_per_binding));
  for (uint32_t binding = 0; binding < BindingCount(context); ++binding) {
    bindings.Case({binding}, [&] {
      return access(context.resources.buffer_shared_memory.At({binding, 0, inner}));
    });
  }
  // An address past the last binding matches no case and gives the unmatched values.
  return bindings.End(std::move(unmatched));
}

}  // namespace

void DeclareResources(Context& context) {
  ResourceVariables& resources = context.resources;
  std::span<const BlockMember> system_members = kSystemConstantMembers;
  // Cuts the list before kTextureResolutionScale, so members that depend on this option must stay
  // at the end of the table, and no code may load them without it.
  if (!context.options.render_scale_in_constants) {
    system_members =
        system_members.first(static_cast<size_t>(SystemConstant::kTextureResolutionScale));
  }
  resources.uniform_system_constants =
      DeclareUniformBlock(context, "XeSystemConstants", "xe_uniform_system_constants",
                          system_members, kSystemConstantsSlot);
  // A depth-only shader gets the system constants alone; the other variables stay unset and must
  // not be used.
  if (context.depth_only) return;

  // Without float constants there is no block: a length of zero would declare a lone vector, not
  // an empty array.
  if (const uint32_t count = context.analysis.constants.float_count) {
    const BlockMember members[] = {{"float_constants", 0, kFloat4, count}};
    resources.uniform_float_constants = DeclareUniformBlock(
        context, "XeFloatConstants", "xe_uniform_float_constants", members,
        context.is_pixel_shader ? kPixelFloatConstantsSlot : kVertexFloatConstantsSlot);
  }
  resources.uniform_bool_loop_constants =
      DeclareUniformBlock(context, "XeBoolLoopConstants", "xe_uniform_bool_loop_constants",
                          kBoolLoopMembers, kBoolLoopConstantsSlot);
  resources.uniform_fetch_constants =
      DeclareUniformBlock(context, "XeFetchConstants", "xe_uniform_fetch_constants", kFetchMembers,
                          kFetchConstantsSlot);
  resources.buffer_shared_memory = DeclareSharedMemory(context);
}

Pointer DeclareEdram(Context& context) {
  const spv::Id type = WordBufferType(context, "XeEdram", "edram");
  // Makes the writes of one invocation visible to others that reach the same words later under the
  // interlock.
  context.builder.addMemberDecoration(type, 0, spv::DecorationCoherent);
  return DeclareBuffer(context, StorageBufferClass(context), type, "xe_edram", kEdramSlot);
}

Value LoadBoolConstant(const Context& context, uint32_t index) {
  // The bits are packed into words and the words into vectors of four. Constant 133 is bit 5 of
  // word 4, which is component 0 of vector 1.
  const uint32_t word = index / 32;
  const Pointer bits =
      context.resources.uniform_bool_loop_constants.At({kBoolConstants, word / 4, word % 4});
  return AnyBitSet(bits.Load(), 1u << (index % 32));
}

Value LoadLoopConstant(const Context& context, uint32_t index) {
  // Four constants share a vector, so constant 6 is component 2 of vector 1. The packed word is
  // returned whole.
  return context.resources.uniform_bool_loop_constants.At({kLoopConstants, index / 4, index % 4})
      .Load();
}

Value LoadSharedMemoryDword(Context& context, const Value& address) {
  // The address counts words, not bytes. With one binding it is used as it is, without the switch.
  if (BindingCount(context) == 1)
    return context.resources.buffer_shared_memory.At({0, address}).Load();
  // An address that lies in none of the bindings reads as 0.
  return SwitchOverBindings(context, address, [](const Pointer& word) { return word.Load(); },
                            {Constant(context.builder, 0u)})[0];
}

// Without a mask the whole word is replaced. With one, only its set bits change: storing
// 0xAABBCCDD under 0x0000FFFF over 0x11223344 first leaves 0x11220000, then gives 0x1122CCDD.
void StoreSharedMemoryDword(Context& context, const Value& value, const Value& address,
                            const Value& mask) {
  SpirvBuilder& builder = context.builder;
  // The atomics return the old word, which is not needed. They have no memory semantics, so they
  // do not order any other access.
  const auto atomic = [&](spv::Op opcode, const Pointer& word, const Value& operand) {
    builder.Append(opcode, builder.TypeId(kUint),
                   {word.id(), builder.Constant(kUint, spv::ScopeDevice),
                    builder.Constant(kUint, spv::MemorySemanticsMaskNone), operand.id()});
  };
  const auto store = [&](const Pointer& word) {
    if (!mask) return word.Store(value);
    // Clearing and setting bits atomically keeps what other invocations write to the rest of the
    // word; a plain load, change and store could lose it.
    atomic(spv::OpAtomicAnd, word, ~mask);
    atomic(spv::OpAtomicOr, word, value & mask);
  };
  if (BindingCount(context) == 1)
    return store(context.resources.buffer_shared_memory.At({0, address}));
  // Nothing is returned, so the unmatched list is empty, and an address outside the bindings
  // stores nothing.
  SwitchOverBindings(context, address, store, {});
}

}  // namespace qor::graphics::spirv
