/*
 * Turns operations on shader values into SPIR-V, one call at a time. An operator takes its opcode
 * from the component type of its left operand, brings the right operand to that type with
 * `Operand::As`, and wraps the id of the new instruction in a `Value` that the next operation can
 * consume. Float arithmetic goes through the builder's NoContraction calls, GLSL.std.450 functions
 * through `CallGlsl`, and much of the rest through `Emit`. The only shared state is the builder
 * that values and pointers carry, so the order of the C++ calls is the order of the instructions.
 */
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/value.h"

#include <algorithm>
#include <array>
#include <bit>

namespace qor::graphics::spirv {
namespace {

// One operation in its float, signed and unsigned forms. `For` gives the unsigned opcode to
// whatever is neither float nor signed.
struct OpcodeByType {
  spv::Op for_float;
  spv::Op for_int;
  spv::Op for_uint;

  spv::Op For(Scalar scalar) const {
    if (scalar == Scalar::kFloat) return for_float;
    return scalar == Scalar::kInt ? for_int : for_uint;
  }
};

// The type in which a binary operation works.
SpirvType CommonType(const Value& a, const Operand& b) {
  // The left operand decides the component type and the larger operand the size: a scalar float
  // plus a float3 works in float3, with the left side repeated.
  return {a.scalar(), std::max(a.size(), b.type().size)};
}

// `result` is separate from the working type because a comparison reads numbers but yields bools.
// Only the component type can differ; the size is that of the operands.
Value Binary(spv::Op opcode, const Value& a, const Operand& b, Scalar result) {
  const SpirvType type = CommonType(a, b);
  return Emit(opcode, {result, type.size},
              {Operand(a).As(a.builder(), type), b.As(a.builder(), type)});
}

Value Bitwise(spv::Op opcode, const Value& a, const Operand& b) {
  return Binary(opcode, a, b, a.scalar());
}

// Integers need no NoContraction decoration and take the plain path through `Binary`. Floats are
// built by hand so that a driver may not fuse, for example, a multiplication and an addition into
// one step with different rounding.
Value Arithmetic(OpcodeByType opcodes, const Value& a, const Operand& b) {
  if (a.scalar() != Scalar::kFloat) return Bitwise(opcodes.For(a.scalar()), a, b);
  SpirvBuilder& builder = a.builder();
  const SpirvType type = CommonType(a, b);
  // SPIR-V has a vector-by-scalar form for multiplication only, and it wants the vector first. So
  // float3 * 2.0 uses OpVectorTimesScalar, while scalar * float3 repeats the scalar and uses
  // OpFMul.
  const bool is_scaling = opcodes.for_float == spv::OpFMul && a.size() > b.type().size;
  const Value left = Operand(a).As(builder, type);
  // Asking for a single component here keeps `As` from repeating the scalar, which
  // OpVectorTimesScalar would reject.
  const Value right = b.As(builder, is_scaling ? SpirvType{Scalar::kFloat} : type);
  const spv::Op opcode = is_scaling ? spv::OpVectorTimesScalar : opcodes.for_float;
  return {builder,
          builder.CreateNoContractionBinOp(opcode, builder.TypeId(type), left.id(), right.id()),
          type};
}

// Yields one bool per component. To branch on a comparison of vectors, reduce it with `Any` or
// `All` first.
Value Compare(OpcodeByType opcodes, const Value& a, const Operand& b) {
  return Binary(opcodes.For(a.scalar()), a, b, Scalar::kBool);
}

Value Unary(spv::Op opcode, Scalar result, const Value& value) {
  return Emit(opcode, {result, value.size()}, {value});
}

// The coarse opcodes, unlike plain OpDPdx and OpDPdy, need this capability, so it is declared
// where one of them is used.
Value Derivative(spv::Op opcode, const Value& real) {
  real.builder().addCapability(spv::CapabilityDerivativeControl);
  return Unary(opcode, Scalar::kFloat, real);
}

// Takes raw ids, so callers must already have brought the operands to matching types and sizes.
Value CallGlsl(SpirvBuilder& builder, SpirvType type, GLSLstd450 instruction,
               std::initializer_list<spv::Id> operands) {
  return {builder, builder.CreateBuiltinCall(builder.TypeId(type), instruction, operands), type};
}

// `components` must not be empty, since the first one also supplies the component type. A single
// component stays a scalar because SPIR-V has no vectors of one.
template <typename Literal>
Value MakeConstantVector(SpirvBuilder& builder, std::span<const Literal> components) {
  const Value first = Constant(builder, components[0]);
  if (components.size() == 1) return first;
  std::vector<spv::Id> ids;
  for (const Literal component : components) ids.push_back(Constant(builder, component).id());
  const SpirvType type{first.scalar(), static_cast<uint32_t>(ids.size())};
  return {builder, builder.makeCompositeConstant(builder.TypeId(type), ids), type};
}

// A bit field instruction takes one scalar offset and one scalar count for the whole word vector,
// so these are not repeated to the size of the word as other operands are.
Value BitPosition(const Value& word, const Operand& position) {
  return position.As(word.builder(), {Scalar::kUint});
}

}  // namespace

// A scalar ignores the index and emits nothing, as there is no composite to extract from.
Value Value::operator[](uint32_t component) const {
  if (size() == 1) return *this;
  const SpirvType type{scalar()};
  return {*builder_, builder_->createCompositeExtract(id_, builder_->TypeId(type), component),
          type};
}

// A single component needs an extract, because the result of OpVectorShuffle is always a vector.
// Indices below the size select from the first copy of this value.
Value Value::Swizzle(std::span<const uint32_t> components) const {
  if (components.size() == 1) return (*this)[components[0]];
  return Shuffle(*this, *this, components);
}

// Mask bits at or above the size are ignored, and at least one bit below it must be set. For a
// float4, mask 0b1010 gives indices {1, 3}. A mask that covers the whole value returns it without
// an instruction.
Value Value::Components(uint32_t mask) const {
  std::array<uint32_t, 4> components;
  size_t count = 0;
  for (uint32_t i = 0; i < size(); ++i) {
    if (mask & (1u << i)) components[count++] = i;
  }
  return count == size() ? *this : Swizzle(std::span(components).first(count));
}

// `part` holds one component per set bit of `mask`, in ascending order. A part of full size
// replaces the value outright, which also covers the scalar case, where nothing could be inserted.
Value Value::WithComponents(uint32_t mask, const Value& part) const {
  if (part.size() == size()) return part;
  if (part.size() == 1) {
    const spv::Id inserted = builder_->createCompositeInsert(
        part.id(), id_, builder_->TypeId(type_), static_cast<unsigned>(std::countr_zero(mask)));
    return {*builder_, inserted, type_};
  }
  std::array<uint32_t, 4> components;
  uint32_t next_of_part = size();
  // Indices from `size()` up select from `part`. With four components and mask 0b0110 the list is
  // {0, 4, 5, 3}: the outer two are kept and the middle two replaced.
  for (uint32_t i = 0; i < size(); ++i) components[i] = mask & (1u << i) ? next_of_part++ : i;
  return Shuffle(*this, part, std::span(components).first(size()));
}

Value Operand::As(SpirvBuilder& builder, SpirvType type) const {
  if (!value_) {
    // Going through int64_t keeps negative literals defined: -1 becomes 0xFFFFFFFF, whereas
    // converting a negative double straight to uint32_t is undefined in C++. A float literal that
    // meets an integer is truncated, so 1.5 becomes 1.
    const uint32_t bits = type.scalar == Scalar::kFloat
                              ? std::bit_cast<uint32_t>(static_cast<float>(literal_))
                              : static_cast<uint32_t>(static_cast<int64_t>(literal_));
    return {builder, builder.Constant(type, bits), type};
  }
  // Only the size of a value is adapted, never its component type; convert with `Bitcast`,
  // `ToFloat` and the like beforehand. A value that is already large enough passes through
  // unchanged.
  if (value_.size() >= type.size) return value_;
  const SpirvType smeared{scalar_, type.size};
  return {builder, builder.SmearScalar(value_.id(), builder.TypeId(smeared)), smeared};
}

// Follows the pointee type down one level per index, since the access chain must name the type of
// the place it ends at.
Pointer Pointer::At(std::initializer_list<Operand> indices) const {
  spv::Id type = builder_->getDerefTypeId(id_);
  std::vector<spv::Id> operands = {id_};
  for (const Operand& index : indices) {
    const spv::Id index_id = index.As(*builder_, {Scalar::kInt}).id();
    // Members of a struct differ in type, so the index must be a constant that can be read here.
    // Elements of an array or vector share one type, so 0 serves and the index may be computed at
    // run time.
    const bool is_member = builder_->isStructType(type);
    const uint32_t member = is_member ? builder_->getConstantScalar(index_id) : 0;
    type = builder_->getContainedTypeId(type, static_cast<int>(member));
    operands.push_back(index_id);
  }
  const spv::Id pointer_type = builder_->makePointer(builder_->getStorageClass(id_), type);
  return {*builder_, builder_->createOp(spv::OpAccessChain, pointer_type, operands)};
}

// The pointee must be a scalar or vector that a `SpirvType` can describe; descend into structs and
// arrays with `At` first.
Value Pointer::Load() const {
  const spv::Id type = builder_->getDerefTypeId(id_);
  return {*builder_, builder_->Append(spv::OpLoad, type, {id_}).getResultId(),
          builder_->TypeOf(type).value()};
}

// The pointee type shapes the operand, so storing the literal 0 to a float4 writes four times 0.0.
// A value must already have the right component type.
void Pointer::Store(const Operand& value) const {
  const SpirvType type = builder_->TypeOf(builder_->getDerefTypeId(id_)).value();
  builder_->Append(spv::OpStore, spv::NoType, {id_, value.As(*builder_, type).id()});
}

// The builder comes from the first operand, so the list must not be empty and must start with a
// real value. Operands are added in list order, which has to be the order that the opcode expects.
Value Emit(spv::Op opcode, SpirvType type, std::initializer_list<Value> operands) {
  SpirvBuilder& builder = operands.begin()->builder();
  spv::Instruction& instruction = builder.Append(opcode, builder.TypeId(type));
  for (const Value& operand : operands) instruction.addIdOperand(operand.id());
  return {builder, instruction.getResultId(), type};
}

Value Constant(SpirvBuilder& builder, const Operand& literal, uint32_t size) {
  return literal.As(builder, {literal.type().scalar, size});
}

Value ConstantVector(SpirvBuilder& builder, std::span<const float> components) {
  return MakeConstantVector(builder, components);
}

Value ConstantVector(SpirvBuilder& builder, std::span<const uint32_t> components) {
  return MakeConstantVector(builder, components);
}

Value Compose(std::initializer_list<Operand> parts) {
  // The first part that is a value supplies the builder and the component type for the literals:
  // with a float part, a literal 0 becomes 0.0.
  const Value& model =
      std::ranges::find_if(parts, [](const Operand& part) { return !!part.value(); })->value();
  Values values;
  for (const Operand& part : parts) values.push_back(part.As(model.builder(), {model.scalar()}));
  return Compose(values);
}

Value Compose(std::span<const Value> parts) {
  if (parts.size() == 1) return parts[0];
  SpirvBuilder& builder = parts[0].builder();
  // Sizes add up, so a float2 and a float make a float3. The component type is taken from the
  // first part alone, and the others must share it.
  SpirvType type{parts[0].scalar(), 0};
  for (const Value& part : parts) type.size += part.size();
  spv::Instruction& construct = builder.Append(spv::OpCompositeConstruct, builder.TypeId(type));
  for (const Value& part : parts) construct.addIdOperand(part.id());
  return {builder, construct.getResultId(), type};
}

// Both inputs must be vectors of the same component type. The indices become immediates in the
// instruction, so they cannot depend on run-time values.
Value Shuffle(const Value& a, const Value& b, std::span<const uint32_t> components) {
  SpirvBuilder& builder = a.builder();
  const SpirvType type{a.scalar(), static_cast<uint32_t>(components.size())};
  spv::Instruction& shuffle =
      builder.Append(spv::OpVectorShuffle, builder.TypeId(type), {a.id(), b.id()});
  for (const uint32_t component : components) shuffle.addImmediateOperand(component);
  return {builder, shuffle.getResultId(), type};
}

// Keeps the bits and changes how later operations read them: 1.0 becomes 0x3F800000. It emits
// nothing if the type already matches.
Value Bitcast(Scalar scalar, const Value& value) {
  return value.scalar() == scalar ? value : Unary(spv::OpBitcast, scalar, value);
}

Value ToFloat(const Value& integer) {
  const bool is_signed = integer.scalar() == Scalar::kInt;
  return Unary(is_signed ? spv::OpConvertSToF : spv::OpConvertUToF, Scalar::kFloat, integer);
}

// Truncation moves towards zero, so -1.5 gives -1; apply `Floor` first where -2 is wanted. SPIR-V
// leaves the result undefined if it does not fit.
Value ToInt(const Value& real) {
  return Unary(spv::OpConvertFToS, Scalar::kInt, real);
}

Value ToUint(const Value& real) {
  return Unary(spv::OpConvertFToU, Scalar::kUint, real);
}

Value operator+(const Value& a, const Operand& b) {
  return Arithmetic({spv::OpFAdd, spv::OpIAdd, spv::OpIAdd}, a, b);
}

Value operator-(const Value& a, const Operand& b) {
  return Arithmetic({spv::OpFSub, spv::OpISub, spv::OpISub}, a, b);
}

Value operator*(const Value& a, const Operand& b) {
  return Arithmetic({spv::OpFMul, spv::OpIMul, spv::OpIMul}, a, b);
}

Value operator/(const Value& a, const Operand& b) {
  return Arithmetic({spv::OpFDiv, spv::OpSDiv, spv::OpUDiv}, a, b);
}

Value operator%(const Value& a, const Operand& b) {
  return Bitwise(spv::OpUMod, a, b);
}

// A negation flips the sign of zero as well, which 0 - x would not do.
Value operator-(const Value& real) {
  SpirvBuilder& builder = real.builder();
  const spv::Id type = builder.TypeId(real.type());
  return {builder, builder.CreateNoContractionUnaryOp(spv::OpFNegate, type, real.id()),
          real.type()};
}

// Operators need a value on the left, so the literal is first made a constant of the operand's
// type and size.
Value Reciprocal(const Value& real) {
  return Operand(1.0f).Like(real) / real;
}

Value OneMinus(const Value& real) {
  return Operand(1.0f).Like(real) - real;
}

Value Glsl(GLSLstd450 instruction, const Value& a) {
  return GlslAs(a.type(), instruction, a);
}

// The result has the size of `a`, so only `b` is repeated. Unlike in arithmetic, a scalar `a`
// cannot meet a vector `b`.
Value Glsl(GLSLstd450 instruction, const Value& a, const Operand& b) {
  return CallGlsl(a.builder(), a.type(), instruction, {a.id(), b.Like(a).id()});
}

Value Glsl(GLSLstd450 instruction, const Value& a, const Operand& b, const Operand& c) {
  return CallGlsl(a.builder(), a.type(), instruction, {a.id(), b.Like(a).id(), c.Like(a).id()});
}

Value GlslAs(SpirvType type, GLSLstd450 instruction, const Value& a) {
  return CallGlsl(a.builder(), type, instruction, {a.id()});
}

Value Abs(const Value& real) {
  return Glsl(GLSLstd450FAbs, real);
}

Value Floor(const Value& real) {
  return Glsl(GLSLstd450Floor, real);
}

Value Fract(const Value& real) {
  return Glsl(GLSLstd450Fract, real);
}

Value NMin(const Value& a, const Operand& b) {
  return Glsl(GLSLstd450NMin, a, b);
}

Value NMax(const Value& a, const Operand& b) {
  return Glsl(GLSLstd450NMax, a, b);
}

Value NClamp(const Value& real, const Operand& low, const Operand& high) {
  return Glsl(GLSLstd450NClamp, real, low, high);
}

// A NaN becomes 0.0, because the clamp's inner maximum of NaN and 0.0 picks the number.
Value Saturate(const Value& real) {
  return NClamp(real, 0.0f, 1.0f);
}

// Works per component: (NaN, 2.0) becomes (0.0, 2.0). Infinities pass through.
Value NanToZero(const Value& real) {
  return Select(Unary(spv::OpIsNan, Scalar::kBool, real), 0.0f, real);
}

// Component 0 goes to the low 16 bits: (1.0, 0.0) packs to 0x00003C00. `UnpackHalf2x16` uses the
// same order.
Value PackHalf2x16(const Value& pair) {
  return GlslAs({Scalar::kUint}, GLSLstd450PackHalf2x16, pair);
}

Value UnpackHalf2x16(const Value& word) {
  return GlslAs({Scalar::kFloat, 2}, GLSLstd450UnpackHalf2x16, word);
}

Value Ddx(const Value& real) {
  return Derivative(spv::OpDPdxCoarse, real);
}

Value Ddy(const Value& real) {
  return Derivative(spv::OpDPdyCoarse, real);
}

Value operator&(const Value& a, const Operand& b) {
  return Bitwise(spv::OpBitwiseAnd, a, b);
}

Value operator|(const Value& a, const Operand& b) {
  return Bitwise(spv::OpBitwiseOr, a, b);
}

Value operator~(const Value& a) {
  return Unary(spv::OpNot, a.scalar(), a);
}

// A count of 32 or more is undefined in SPIR-V for 32-bit values, here and in the right shift.
Value operator<<(const Value& a, const Operand& count) {
  return Bitwise(spv::OpShiftLeftLogical, a, count);
}

// No sign is carried down: -8 >> 1 gives 0x7FFFFFFC on a signed value. `ExtractBits` is the way to
// get a sign-extended field.
Value operator>>(const Value& a, const Operand& count) {
  return Bitwise(spv::OpShiftRightLogical, a, count);
}

// Offset 8 and count 8 of 0x0000FF00 give 255 for an unsigned word and -1 for a signed one. Offset
// plus count must not exceed the width of the word.
Value ExtractBits(const Value& word, const Operand& offset, const Operand& count) {
  const bool is_signed = word.scalar() == Scalar::kInt;
  return Emit(is_signed ? spv::OpBitFieldSExtract : spv::OpBitFieldUExtract, word.type(),
              {word, BitPosition(word, offset), BitPosition(word, count)});
}

// Replaces `count` bits from `offset` up with the low bits of `bits`: putting 0x5 into 0xFF at
// offset 4, count 4, gives 0x5F.
Value InsertBits(const Value& word, const Operand& bits, const Operand& offset,
                 const Operand& count) {
  return Emit(spv::OpBitFieldInsert, word.type(),
              {word, bits.Like(word), BitPosition(word, offset), BitPosition(word, count)});
}

Value AnyBitSet(const Value& word, const Operand& mask) {
  return NotEqual(word & mask, 0);
}

Value Equal(const Value& a, const Operand& b) {
  return Compare({spv::OpFOrdEqual, spv::OpIEqual, spv::OpIEqual}, a, b);
}

// The unordered float opcode makes this the exact opposite of `Equal`, even for a NaN.
Value NotEqual(const Value& a, const Operand& b) {
  return Compare({spv::OpFUnordNotEqual, spv::OpINotEqual, spv::OpINotEqual}, a, b);
}

// With a NaN on either side the ordered comparisons are all false, so `Not(Less(a, b))` is not the
// same as `GreaterEqual(a, b)`.
Value Less(const Value& a, const Operand& b) {
  return Compare({spv::OpFOrdLessThan, spv::OpSLessThan, spv::OpULessThan}, a, b);
}

Value LessEqual(const Value& a, const Operand& b) {
  return Compare({spv::OpFOrdLessThanEqual, spv::OpSLessThanEqual, spv::OpULessThanEqual}, a, b);
}

Value Greater(const Value& a, const Operand& b) {
  return Compare({spv::OpFOrdGreaterThan, spv::OpSGreaterThan, spv::OpUGreaterThan}, a, b);
}

Value GreaterEqual(const Value& a, const Operand& b) {
  return Compare({spv::OpFOrdGreaterThanEqual, spv::OpSGreaterThanEqual, spv::OpUGreaterThanEqual},
                 a, b);
}

// There is no short circuit: the instructions behind both conditions have already been emitted and
// run regardless.
Value And(const Value& a, const Value& b) {
  return a ? Bitwise(spv::OpLogicalAnd, a, b) : b;
}

Value Or(const Value& a, const Value& b) {
  return a ? Bitwise(spv::OpLogicalOr, a, b) : b;
}

Value Not(const Value& condition) {
  return Unary(spv::OpLogicalNot, Scalar::kBool, condition);
}

// OpAny and OpAll take a vector of bools; a scalar condition is used directly instead.
Value Any(const Value& conditions) {
  return Emit(spv::OpAny, {Scalar::kBool}, {conditions});
}

Value All(const Value& conditions) {
  return Emit(spv::OpAll, {Scalar::kBool}, {conditions});
}

// Picks per component between two results that are both computed, so it does not skip work as a
// branch would.
Value Select(const Value& condition, const Operand& if_true, const Operand& if_false) {
  SpirvBuilder& builder = condition.builder();
  // The result type should come from a value where there is one: in Select(c, 0, x) with a float
  // x, the 0 becomes 0.0. `if_true` decides when `if_false` is a literal.
  const Operand& model = if_false.value() ? if_false : if_true;
  const SpirvType type{model.type().scalar,
                       std::max({condition.size(), if_true.type().size, if_false.type().size})};
  // Before SPIR-V 1.4 the condition must have as many components as the values.
  return Emit(spv::OpSelect, type,
              {Operand(condition).As(builder, type), if_true.As(builder, type),
               if_false.As(builder, type)});
}

}  // namespace qor::graphics::spirv
