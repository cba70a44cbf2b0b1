/*
 * Emits the reads and writes of guest registers, constants and exports that surround each
 * translated operation. DeclareGuestState creates the variables and has to come before anything
 * that loads or stores them. A SourceOperand loads its storage once and applies swizzle and sign
 * changes on request, while StoreResult finds the target, merges computed components, constant
 * ones and those to be kept, and writes them with one store. Targets that were not declared are
 * empty pointers, and writes to them are dropped.
 */
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/operands.h"

#include <algorithm>
#include <array>

namespace qor::graphics::spirv {
namespace {

struct GuestVariable {
  Pointer GuestState::*member;
  const char* name;
  SpirvType type;
};

// Declaring and resetting both walk this table, so a variable added here is also zeroed on reset.
constexpr GuestVariable kGuestVariables[] = {
    {&GuestState::var_predicate, "xe_var_predicate", {Scalar::kBool}},
    {&GuestState::var_loop_count, "xe_var_loop_count", {Scalar::kUint, 4}},
    {&GuestState::var_address_register, "xe_var_address_register", {Scalar::kInt}},
    {&GuestState::var_loop_address, "xe_var_loop_address", {Scalar::kInt, 4}},
    {&GuestState::var_previous_scalar, "xe_var_previous_scalar", {Scalar::kFloat}},
    {&GuestState::var_vfetch_address, "xe_var_vfetch_address", {Scalar::kInt}},
    {&GuestState::var_tfetch_lod, "xe_var_tfetch_lod", {Scalar::kFloat}},
    {&GuestState::var_tfetch_gradients_h, "xe_var_tfetch_gradients_h", {Scalar::kFloat, 3}},
    {&GuestState::var_tfetch_gradients_v, "xe_var_tfetch_gradients_v", {Scalar::kFloat, 3}},
};

// A relative index comes from guest data, so it is kept inside the array.
Operand GetStorageAddressingIndex(Context& context, AddressingMode addressing, uint32_t index,
                                  uint32_t array_length) {
  if (addressing == AddressingMode::Absolute) return index;
  const Value base = addressing == AddressingMode::AddressRegister
                         ? context.guest.var_address_register.Load()
                         : context.guest.var_loop_address.At({0}).Load();
  // With 16 entries, an index of 4 and a base of 20, the sum 24 becomes 15; a base of -9 becomes
  // 0. The clamp is signed because the base may be negative. Absolute indices skip it and must
  // already be in range.
  return Glsl(GLSLstd450SClamp, index != 0 ? base + index : base, 0, array_length - 1);
}

// Empty when the shader has no registers, which it can then name only relatively.
Pointer RegisterAt(Context& context, AddressingMode addressing, uint32_t index) {
  if (!context.guest.var_registers) return {};
  return context.guest.var_registers.At(
      {GetStorageAddressingIndex(context, addressing, index, context.register_count)});
}

Value LoadOperandStorage(Context& context, const DecodedOperand& operand) {
  if (operand.source == OperandSource::Register) {
    const Pointer storage = RegisterAt(context, operand.addressing, operand.index);
    return storage ? storage.Load() : Constant(context.builder, 0.0f, 4);
  }
  const ConstantUsage& constants = context.analysis.constants;
  // Constants lie packed in the buffer, so the guest's index is translated first and the limit is
  // the packed count.
  const Operand index =
      GetStorageAddressingIndex(context, operand.addressing,
                                constants.PackedFloatIndex(operand.index), constants.float_count);
  return context.resources.uniform_float_constants.At({0, index}).Load();
}

void SetBitIn(const Pointer& mask, uint32_t bit) {
  if (mask) mask.Store(mask.Load() | (1u << bit));
}

// Also notes the write, for the targets that keep track of it.
Pointer OpenTarget(Context& context, const DecodedResult& result, bool is_export_address_setup) {
  switch (result.target) {
    case ResultTarget::Register:
      return RegisterAt(context, result.addressing, result.index);
    case ResultTarget::Interpolator:
      return context.exports.interpolators[result.index];
    case ResultTarget::Position:
      return context.exports.position;
    case ResultTarget::PointSizeEdgeKill:
      return context.exports.var_point_size_edge_flag_kill_vertex;
    case ResultTarget::ExportAddress:
      // Outside the setup of an export address the write is dropped, which leaves the current
      // stream as it was.
      return is_export_address_setup ? context.memexport.address : Pointer();
    case ResultTarget::ExportData:
      // The bit is set where the write executes, so a register whose write was jumped over at run
      // time is not exported.
      SetBitIn(context.memexport.data_written, result.index);
      return context.memexport.data[result.index];
    case ResultTarget::Color:
      SetBitIn(context.exports.var_fsi_color_written, result.index);
      return context.exports.color_targets[result.index];
    case ResultTarget::Depth:
      return context.exports.depth;
    default:
      return {};
  }
}

// Puts the operation's value into the components of `mask`. `base` supplies the others; without
// one they are left to be overwritten.
Value PlaceValue(const DecodedResult& result, uint32_t mask, const Value& value, Value base) {
  const uint32_t size = TargetComponentCount(result.target);
  if (value.size() == 1) {
    // A scalar goes to every component, including those that constants replace afterwards.
    if (!base) return Operand(value).As(value.builder(), {Scalar::kFloat, size});
    for (const uint32_t i : SetBits(mask)) base = base.WithComponents(1u << i, value);
    return base;
  }
  // The value holds only the components that the result uses, packed together. If those are x and
  // w, it has two, and w is the second.
  const uint32_t used = UsedResultComponents(result);
  Selectors sources = base ? kIdentitySelectors : Selectors{};
  for (const uint32_t i : SetBits(mask)) {
    const uint32_t component = std::min(RankIn(used, result.components[i]), value.size() - 1);
    // A shuffle numbers the base's components first, so with a base of 4, that second component is
    // 5.
    sources[i] = base ? size + component : component;
  }
  if (base) return Shuffle(base, value, std::span(sources).first(size));
  // Already in place, so no swizzle is emitted. A target with fewer components never gets here, as
  // its last selector is still 0.
  if (value.size() == 4 && sources == kIdentitySelectors) return value;
  return value.Swizzle(std::span(sources).first(size));
}

Value PlaceConstants(SpirvBuilder& builder, const DecodedResult& result, uint32_t mask,
                     const Value& base) {
  const uint32_t size = TargetComponentCount(result.target);
  std::array<float, 4> constants{};
  Selectors sources = kIdentitySelectors;
  for (const uint32_t i : SetBits(mask)) {
    const bool is_one = result.components[i] == kSelectOne;
    constants[i] = is_one;
    // Selects 0.0 or 1.0 from the pair that follows the base in the shuffle. A component that is
    // not kSelectOne counts as zero, which covers results without a value.
    sources[i] = size + is_one;
  }
  if (!base) return ConstantVector(builder, std::span(constants).first(size));
  return Shuffle(base, ConstantVector(builder, std::array{0.0f, 1.0f}),
                 std::span(sources).first(size));
}

// The console clamps the bits as integers: negative sizes go to the minimum, NaN to the maximum.
Value ClampPointSize(Context& context, const Value& size) {
  const auto limit = [&](SystemConstant member) {
    return Bitcast(Scalar::kInt, context.LoadSystem(member));
  };
  // As integers, floats that are not negative keep their order and those with the sign bit set
  // fall below all of them.
  Value bits = Bitcast(Scalar::kInt, size);
  bits = Glsl(GLSLstd450SMax, bits, limit(SystemConstant::kPointVertexDiameterMin));
  bits = Glsl(GLSLstd450SMin, bits, limit(SystemConstant::kPointVertexDiameterMax));
  return Bitcast(Scalar::kFloat, bits);
}

}  // namespace

void DeclareGuestState(Context& context) {
  for (const GuestVariable& variable : kGuestVariables) {
    context.guest.*variable.member =
        context.DeclareLocal(variable.name, Operand(0).As(context.builder, variable.type));
  }
  // Leaves var_registers empty, which RegisterAt checks for.
  if (context.register_count == 0) return;
  context.guest.var_registers = context.DeclareLocalArray(
      "xe_var_registers", context.TypeId(Scalar::kFloat, 4), context.register_count);
}

void ResetGuestState(Context& context) {
  for (const GuestVariable& variable : kGuestVariables) (context.guest.*variable.member).Store(0);
  ClearRegisters(context);
}

void ClearRegisters(Context& context) {
  // Runs zero times without registers, so the empty pointer is not touched.
  for (uint32_t i = 0; i < context.register_count; ++i)
    context.guest.var_registers.At({i}).Store(0.0f);
}

// The load happens here, so the operand keeps the value from before any later store, even one to
// the same register.
SourceOperand::SourceOperand(Context& context, const DecodedOperand& operand)
    : operand_(operand), storage_(LoadOperandStorage(context, operand)) {}

// The result is packed: mask 0b1001 gives two components, the ones that the swizzle selects for x
// and w.
Value SourceOperand::GetModifiedOperandComponents(uint32_t mask) const {
  Value value = storage_;
  if (mask != kMaskXyzw || !operand_.HasIdentitySwizzle()) {
    Selectors components;
    size_t count = 0;
    for (const uint32_t position : SetBits(mask))
      components[count++] = operand_.Component(position);
    value = storage_.Swizzle(std::span(components).first(count));
  }
  // The absolute value comes first, so with both modifiers the result is -|x|.
  if (operand_.is_absolute_value) value = Abs(value);
  return operand_.is_negated ? -value : value;
}

Value SourceOperand::GetAbsoluteOperand(const Value& value) const {
  // Expects a value with the modifiers applied. Only an absolute value that was not negated is
  // sure to need no further work.
  return operand_.is_absolute_value && !operand_.is_negated ? value : Abs(value);
}

SourceOperand SourceOperand::Reswizzled(const Selectors& components) const {
  // The copy shares the loaded value, so nothing is read again.
  SourceOperand other = *this;
  other.operand_.components = components;
  return other;
}

uint32_t IdenticalComponents(const DecodedOperand& a, const DecodedOperand& b) {
  if (a.source != b.source || a.index != b.index || a.addressing != b.addressing ||
      a.is_negated != b.is_negated || a.is_absolute_value != b.is_absolute_value) {
    return 0;
  }
  uint32_t identical = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    // Swizzles xyzw and xxzz agree in x and z, which gives 0b0101. Different modifiers rule out a
    // match altogether.
    if (a.Component(i) == b.Component(i)) identical |= 1u << i;
  }
  return identical;
}

void StoreResult(Context& context, const DecodedResult& result, const Value& value,
                 bool is_export_address_setup) {
  const uint32_t written = UsedWriteMask(result);
  // Returns before OpenTarget, so that an empty write does not mark a register as written.
  if (!written) return;
  const Pointer target = OpenTarget(context, result, is_export_address_setup);
  if (!target) return;

  uint32_t constants = 0;
  for (const uint32_t i : SetBits(written)) {
    // Without a value, even components that would take part of it are treated as constants.
    if (!value || result.components[i] >= kSelectZero) constants |= 1u << i;
  }
  const bool writes_all = written == (1u << TargetComponentCount(result.target)) - 1;
  // The old contents are loaded only if some component keeps them. Otherwise the empty value tells
  // the two Place functions to build a new vector.
  Value combined = writes_all ? Value() : target.Load();
  if (written != constants) {
    // Depth is saturated even if the instruction does not ask for it. Constants need no clamp,
    // being 0 or 1.
    const bool is_clamped = result.is_clamped || result.target == ResultTarget::Depth;
    combined =
        PlaceValue(result, written & ~constants, is_clamped ? Saturate(value) : value, combined);
  }
  if (constants) combined = PlaceConstants(context.builder, result, constants, combined);
  // Done after merging, so that a constant size is clamped as well.
  if (result.target == ResultTarget::PointSizeEdgeKill && (written & kMaskX)) {
    combined = combined.WithComponents(kMaskX, ClampPointSize(context, combined[0]));
  }
  target.Store(combined);
}

}  // namespace qor::graphics::spirv
