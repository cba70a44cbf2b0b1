// Shader values as C++ expressions: every operation here appends its instruction at the builder's
// position, so that emitters read like the shader they produce.
//
//   Value product = Select(Equal(NMin(Abs(a), Abs(b)), 0.0f), 0.0f, a * b);
//
// The opcode follows the type of the left operand. A literal takes the type of the value that it
// meets, and a scalar is repeated to meet a vector. Float arithmetic is always NoContraction.

#pragma once

#include <glslang/SPIRV/GLSL.std.450.h>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <type_traits>
#include <vector>

#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/builder.h"

namespace qor::graphics::spirv {

using Scalar = SpirvScalar;

class Operand;

// The result of an instruction. A default one is no value and tests false.
class Value {
 public:
  Value() = default;
  Value(SpirvBuilder& builder, spv::Id id, SpirvType type)
      : builder_(&builder), id_(id), type_(type) {}

  explicit operator bool() const { return builder_ != nullptr; }
  SpirvBuilder& builder() const { return *builder_; }
  spv::Id id() const { return id_; }
  SpirvType type() const { return type_; }
  Scalar scalar() const { return type_.scalar; }
  uint32_t size() const { return type_.size; }

  // A scalar is its own component 0.
  Value operator[](uint32_t component) const;
  Value Swizzle(std::span<const uint32_t> components) const;
  Value Swizzle(std::initializer_list<uint32_t> components) const {
    return Swizzle(std::span(components));
  }
  // The components of a mask, in ascending order, and the way to put such a part back.
  Value Components(uint32_t mask) const;
  Value WithComponents(uint32_t mask, const Value& part) const;
  Value First(uint32_t count) const { return Components((1u << count) - 1); }

 private:
  SpirvBuilder* builder_ = nullptr;
  spv::Id id_ = spv::NoResult;
  SpirvType type_;
};

using Values = std::vector<Value>;

// An argument that is a value or a literal.
class Operand {
 public:
  Operand(const Value& value) : value_(value), scalar_(value.scalar()) {}
  Operand(bool literal) : literal_(literal), scalar_(Scalar::kBool) {}
  Operand(int32_t literal) : literal_(literal), scalar_(Scalar::kInt) {}
  Operand(uint32_t literal) : literal_(literal), scalar_(Scalar::kUint) {}
  Operand(float literal) : literal_(literal), scalar_(Scalar::kFloat) {}
  template <typename Enum>
  requires std::is_enum_v<Enum> Operand(Enum literal) : Operand(static_cast<uint32_t>(literal)) {}

  const Value& value() const { return value_; }
  SpirvType type() const { return {scalar_, value_.size()}; }
  // A literal becomes a constant of `type`; a scalar value is repeated to its size.
  Value As(SpirvBuilder& builder, SpirvType type) const;
  Value Like(const Value& model) const { return As(model.builder(), model.type()); }

 private:
  Value value_;
  double literal_ = 0;  // Holds every 32-bit integer and float exactly.
  Scalar scalar_;
};

// A variable or a place inside one. A default one is no variable and tests false.
class Pointer {
 public:
  Pointer() = default;
  Pointer(SpirvBuilder& builder, spv::Id id) : builder_(&builder), id_(id) {}

  explicit operator bool() const { return builder_ != nullptr; }
  spv::Id id() const { return id_; }

  // A member, element or component; members need literals.
  Pointer At(std::initializer_list<Operand> indices) const;
  Value Load() const;
  void Store(const Operand& value) const;

 private:
  SpirvBuilder* builder_ = nullptr;
  spv::Id id_ = spv::NoResult;
};

// Any instruction whose operands are all values.
Value Emit(spv::Op opcode, SpirvType type, std::initializer_list<Value> operands);

// --- Making and converting ---

Value Constant(SpirvBuilder& builder, const Operand& literal, uint32_t size = 1);
Value ConstantVector(SpirvBuilder& builder, std::span<const float> components);
Value ConstantVector(SpirvBuilder& builder, std::span<const uint32_t> components);
// Joins scalars and vectors; one part is returned as it is. At least one must be no literal.
Value Compose(std::initializer_list<Operand> parts);
Value Compose(std::span<const Value> parts);
// Components count through `a` and on into `b`.
Value Shuffle(const Value& a, const Value& b, std::span<const uint32_t> components);

Value Bitcast(Scalar scalar, const Value& value);
// Between floats and integers, by value; floats are truncated.
Value ToFloat(const Value& integer);
Value ToInt(const Value& real);
Value ToUint(const Value& real);

// --- Arithmetic ---

Value operator+(const Value& a, const Operand& b);
Value operator-(const Value& a, const Operand& b);
Value operator*(const Value& a, const Operand& b);
Value operator/(const Value& a, const Operand& b);  // Floats or unsigned.
Value operator%(const Value& a, const Operand& b);  // Unsigned.
Value operator-(const Value& real);
Value Reciprocal(const Value& real);
Value OneMinus(const Value& real);

// An instruction of GLSL.std.450 whose result has the type of its first operand.
Value Glsl(GLSLstd450 instruction, const Value& a);
Value Glsl(GLSLstd450 instruction, const Value& a, const Operand& b);
Value Glsl(GLSLstd450 instruction, const Value& a, const Operand& b, const Operand& c);
// One whose result has another type.
Value GlslAs(SpirvType type, GLSLstd450 instruction, const Value& a);

Value Abs(const Value& real);
Value Floor(const Value& real);
Value Fract(const Value& real);
// These three prefer a number to a NaN.
Value NMin(const Value& a, const Operand& b);
Value NMax(const Value& a, const Operand& b);
Value NClamp(const Value& real, const Operand& low, const Operand& high);
Value Saturate(const Value& real);
Value NanToZero(const Value& real);
Value PackHalf2x16(const Value& pair);
Value UnpackHalf2x16(const Value& word);
// Coarse screen-space derivatives.
Value Ddx(const Value& real);
Value Ddy(const Value& real);

// --- Bits ---

Value operator&(const Value& a, const Operand& b);
Value operator|(const Value& a, const Operand& b);
Value operator~(const Value& a);
Value operator<<(const Value& a, const Operand& count);
Value operator>>(const Value& a, const Operand& count);  // Always logical.
// Sign-extends when `word` is signed.
Value ExtractBits(const Value& word, const Operand& offset, const Operand& count);
Value InsertBits(const Value& word, const Operand& bits, const Operand& offset,
                 const Operand& count);
Value AnyBitSet(const Value& word, const Operand& mask);

// --- Conditions ---

// As in C++, only NotEqual holds for a NaN.
Value Equal(const Value& a, const Operand& b);
Value NotEqual(const Value& a, const Operand& b);
Value Less(const Value& a, const Operand& b);
Value LessEqual(const Value& a, const Operand& b);
Value Greater(const Value& a, const Operand& b);
Value GreaterEqual(const Value& a, const Operand& b);
using Comparison = Value (*)(const Value&, const Operand&);

// `a` may be no value, to start a chain.
Value And(const Value& a, const Value& b);
Value Or(const Value& a, const Value& b);
Value Not(const Value& condition);
Value Any(const Value& conditions);
Value All(const Value& conditions);

Value Select(const Value& condition, const Operand& if_true, const Operand& if_false);

}  // namespace qor::graphics::spirv
