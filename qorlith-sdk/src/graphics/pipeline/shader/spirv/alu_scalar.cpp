// The scalar half of ALU instructions.

#include <limits>

#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/alu.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/operands.h"

namespace qor::graphics::spirv {
namespace {

constexpr float kMaxFloat = std::numeric_limits<float>::max();
constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr uint32_t kNegativeZeroBits = 0x80000000;

Value Replace(const Value& value, float from, float to) {
  return Select(Equal(value, from), to, value);
}

// The sign survives: the reciprocal of -0 is -infinity and becomes the lowest finite float.
Value ClampInfinities(const Value& value) {
  return Replace(Replace(value, -kInfinity, -kMaxFloat), kInfinity, kMaxFloat);
}

// As integer bits, because a driver may not tell a float constant -0 from +0.
Value FlushInfinities(const Value& value) {
  // Only +infinity is replaced here. -infinity passes through, and the Select below then swaps it
  // for the bits of -0.
  const Value bits = Bitcast(Scalar::kUint, Replace(value, kInfinity, 0.0f));
  return Bitcast(Scalar::kFloat, Select(Equal(value, -kInfinity), kNegativeZeroBits, bits));
}

// Translates one scalar operation. The constructor emits the operand reads, so it must run after
// the vector half has set a0; Emit then turns the opcode into one value. Predicate, a0 and kill
// effects are emitted on the way, while the result register is left to EmitAlu.
class ScalarOperation {
 public:
  ScalarOperation(Context& context, const DecodedAlu& alu, uint8_t unsent_exports)
      : context_(context), opcode_(alu.scalar_opcode), unsent_exports_(unsent_exports) {
    const auto operands = alu.ScalarOperands();
    // a_ and b_ stay empty here, which suits only operations that use neither, such as kSetpClr
    // and kRetainPrev.
    if (operands.empty()) return;
    source_ = SourceOperand(context, operands[0]);
    a_ = source_.GetModifiedOperandComponents(kMaskX);
    if (operands.size() == 2) {
      b_ = SourceOperand(context, operands[1]).GetModifiedOperandComponents(kMaskX);
    } else {
      // A lone operand supplies both inputs from its first two components. If these name the same
      // component, b_ becomes the very same value as a_, which is what IsOneValue looks for.
      b_ = operands[0].Component(1) == operands[0].Component(0)
               ? a_
               : source_.GetModifiedOperandComponents(kMaskY);
    }
  }

  Value Emit() {
    using enum ScalarOpcode;
    switch (opcode_) {
      // clang-format off
      case kAdds:
      case kAddsc0:
      case kAddsc1:     return a_ + b_;
      case kAddsPrev:   return a_ + Previous();
      case kMuls:
      case kMulsc0:
      case kMulsc1:     return Multiply();
      case kMulsPrev:   return MultiplyBy(Previous());
      case kMulsPrev2:  return MultiplyByPreviousGuarded();
      case kMaxs:       return Max();
      case kMins:       return IsOneValue() ? a_ : GuestMin(a_, b_);
      case kSeqs:       return Select(Equal(a_, 0.0f), 1.0f, 0.0f);
      case kSgts:       return Select(Greater(a_, 0.0f), 1.0f, 0.0f);
      case kSges:       return Select(GreaterEqual(a_, 0.0f), 1.0f, 0.0f);
      case kSnes:       return Select(NotEqual(a_, 0.0f), 1.0f, 0.0f);
      case kFrcs:       return Fract(a_);
      case kTruncs:     return Glsl(GLSLstd450Trunc, a_);
      case kFloors:     return Floor(a_);
      case kExp:        return Glsl(GLSLstd450Exp2, a_);
      // Only the logarithm of zero is clamped; +infinity stays. kMulsPrev2 recognises the clamped
      // value in the previous scalar.
      case kLogc:       return Replace(Glsl(GLSLstd450Log2, a_), -kInfinity, -kMaxFloat);
      case kLog:        return Glsl(GLSLstd450Log2, a_);
      case kRcpc:       return ClampInfinities(Reciprocal(a_));
      case kRcpf:       return FlushInfinities(Reciprocal(a_));
      case kRcp:        return Reciprocal(a_);
      case kRsqc:       return ClampInfinities(Glsl(GLSLstd450InverseSqrt, a_));
      case kRsqf:       return FlushInfinities(Glsl(GLSLstd450InverseSqrt, a_));
      case kRsq:        return Glsl(GLSLstd450InverseSqrt, a_);
      // Adding 0.5 before the floor rounds to the nearest index: 2.7 selects 3 here but 2 with
      // kMaxAsf. The returned maximum does not include the 0.5.
      case kMaxAs:      return MaxAndSetAddress(a_ + 0.5f);
      case kMaxAsf:     return MaxAndSetAddress(a_);
      case kSubs:
      case kSubsc0:
      case kSubsc1:     return a_ - b_;
      case kSubsPrev:   return a_ - Previous();
      case kSetpEq:     return SetPredicate(Equal(a_, 0.0f), 1.0f);
      case kSetpNe:     return SetPredicate(NotEqual(a_, 0.0f), 1.0f);
      case kSetpGt:     return SetPredicate(Greater(a_, 0.0f), 1.0f);
      case kSetpGe:     return SetPredicate(GreaterEqual(a_, 0.0f), 1.0f);
      // An input of 1 sets the predicate and gives 0; 0 clears it and gives 1; another value, say
      // 3, clears it and is returned unchanged.
      case kSetpInv:    return SetPredicate(Equal(a_, 1.0f), Replace(a_, 0.0f, 1.0f));
      case kSetpPop:    return PopPredicate();
      case kSetpClr:    return ClearPredicate();
      // Restores the predicate from a saved depth: 0 means true, and another depth is handed back
      // as it is.
      case kSetpRstr:   return SetPredicate(Equal(a_, 0.0f), a_);
      case kKillsEq:    return Kill(Equal(a_, 0.0f));
      case kKillsGt:    return Kill(Greater(a_, 0.0f));
      case kKillsGe:    return Kill(GreaterEqual(a_, 0.0f));
      case kKillsNe:    return Kill(NotEqual(a_, 0.0f));
      case kKillsOne:   return Kill(Equal(a_, 1.0f));
      case kSqrt:       return Glsl(GLSLstd450Sqrt, a_);
      case kSin:        return Glsl(GLSLstd450Sin, a_);
      case kCos:        return Glsl(GLSLstd450Cos, a_);
      // The empty value tells EmitAlu to leave the previous scalar alone.
      case kRetainPrev: return {};
        // clang-format on
    }
    context_.report_error("Unknown ALU scalar operation", true);
    return {};
  }

 private:
  // Compares ids at translation time. Different ids may still hold equal numbers at run time, so
  // false proves nothing.
  bool IsOneValue() const { return a_.id() == b_.id(); }
  Value Previous() const { return context_.guest.var_previous_scalar.Load(); }
  Value Max() const { return IsOneValue() ? a_ : GuestMax(a_, b_); }

  // B has the modifiers of A, even where it is another operand.
  Value Multiply() const {
    // Both factors are zero together, so zero never meets an infinity or a NaN, and even -0
    // squared is +0.
    if (IsOneValue()) return a_ * a_;
    return ApplyZeroProductRule(a_ * b_, source_.GetAbsoluteOperand(a_),
                                source_.GetAbsoluteOperand(b_));
  }

  Value MultiplyBy(const Value& factor) const {
    // The factor is not an operand of this instruction, so its magnitude is taken with a plain
    // Abs.
    return ApplyZeroProductRule(a_ * factor, source_.GetAbsoluteOperand(a_), Abs(factor));
  }

  // The step of a specular power that must yield "no light" for unusable inputs.
  Value MultiplyByPreviousGuarded() const {
    const Value previous = Previous();
    // The second test also rejects infinities and NaN. With a previous scalar of -2 and both
    // inputs 3 the result is -6; with b_ at 0 it is -kMaxFloat.
    Value is_usable = And(NotEqual(previous, -kMaxFloat), LessEqual(Abs(previous), kMaxFloat));
    is_usable = And(is_usable, And(Greater(b_, 0.0f), LessEqual(b_, kMaxFloat)));
    return IfOr(is_usable, [&] { return MultiplyBy(previous); },
                Constant(context_.builder, -kMaxFloat), {});
  }

  Value MaxAndSetAddress(const Value& index) const {
    StoreAddressRegister(context_, index);
    return Max();
  }

  // The result is 0 where the predicate is true.
  Value SetPredicate(const Value& predicate, const Operand& result_if_false) const {
    context_.guest.var_predicate.Store(predicate);
    return Select(predicate, 0.0f, result_if_false);
  }

  Value PopPredicate() const {
    // Depth 3 becomes 2 and the predicate stays false; depth 1 becomes 0 and the predicate turns
    // true. An input of 0 gives -1, which also counts as true, with the result 0.
    const Value depth = a_ - 1.0f;
    return SetPredicate(LessEqual(depth, 0.0f), depth);
  }

  Value ClearPredicate() const {
    context_.guest.var_predicate.Store(false);
    // A depth that pops cannot bring down to 0: subtracting 1 from the largest float rounds back
    // to the same float.
    return Constant(context_.builder, kMaxFloat);
  }

  Value Kill(const Value& condition) const {
    EmitPixelKill(context_, condition, unsent_exports_);
    // The result is 0 whether or not the pixel is killed, and in a vertex shader too.
    return Constant(context_.builder, 0.0f);
  }

  Context& context_;
  const ScalarOpcode opcode_;
  const uint8_t unsent_exports_;
  SourceOperand source_;
  Value a_;
  Value b_;
};

}  // namespace

Value EmitScalarOperation(Context& context, const DecodedAlu& alu, uint8_t unsent_exports) {
  return ScalarOperation(context, alu, unsent_exports).Emit();
}

}  // namespace qor::graphics::spirv
