// The vector half of ALU instructions. Only the components that the result uses are computed.

#include <array>

#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/alu.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/operands.h"

namespace qor::graphics::spirv {
namespace {

// Translates one vector operation. Most values here are packed: they hold just the components in
// the mask they were read with, in ascending order. If used_ is 0b1010, A() has two components,
// and its component 1 is w. Dot products, Max4 and Kill return a single value instead.
class VectorOperation {
 public:
  VectorOperation(Context& context, const DecodedAlu& alu, uint8_t unsent_exports)
      : context_(context),
        alu_(alu),
        unsent_exports_(unsent_exports),
        used_(UsedResultComponents(alu.vector_result)),
        identical_(IdenticalComponents(alu.vector_operands[0], alu.vector_operands[1])) {
    // A copy is written as "max" of a register with itself, so B is often A again.
    const auto operands = alu.VectorOperands();
    if (!operands.empty()) a_ = SourceOperand(context, operands[0]);
    // Cube works from operand A alone, so B is not read for it.
    if (operands.size() > 1 && alu.vector_opcode != VectorOpcode::kCube) {
      // One shared component is enough to reuse A's source; B's own selectors are then applied to
      // it.
      b_ = identical_ ? a_.Reswizzled(operands[1].components) : SourceOperand(context, operands[1]);
    }
    if (operands.size() > 2) c_ = SourceOperand(context, operands[2]);
  }

  Value Emit() {
    using enum VectorOpcode;
    switch (alu_.vector_opcode) {
      // clang-format off
      case kAdd:        return A() + B();
      case kMul:        return Multiply(used_);
      case kMax:        return Extreme(GuestMax);
      case kMin:        return Extreme(GuestMin);
      case kSeq:        return Select(Equal(A(), B()), 1.0f, 0.0f);
      case kSgt:        return Select(Greater(A(), B()), 1.0f, 0.0f);
      case kSge:        return Select(GreaterEqual(A(), B()), 1.0f, 0.0f);
      case kSne:        return Select(NotEqual(A(), B()), 1.0f, 0.0f);
      case kFrc:        return Fract(A());
      case kTrunc:      return Glsl(GLSLstd450Trunc, A());
      case kFloor:      return Floor(A());
      // The zero-product rule is applied to the product before C is added, so zero times infinity
      // plus C gives C.
      case kMad:        return Multiply(used_) + C();
      case kCndEq:      return Select(Equal(A(), 0.0f), B(), C());
      case kCndGe:      return Select(GreaterEqual(A(), 0.0f), B(), C());
      case kCndGt:      return Select(Greater(A(), 0.0f), B(), C());
      case kDp4:        return Dot(4);
      case kDp3:        return Dot(3);
      // Only two products are summed, and C adds its x component whatever the result uses.
      case kDp2Add:     return Dot(2) + c_.GetModifiedOperandComponents(kMaskX);
      case kCube:       return Cube();
      case kMax4:       return Max4();
      case kSetpEqPush: return PushPredicate(Equal);
      case kSetpNePush: return PushPredicate(NotEqual);
      case kSetpGtPush: return PushPredicate(Greater);
      case kSetpGePush: return PushPredicate(GreaterEqual);
      case kKillEq:     return Kill(Equal);
      case kKillGt:     return Kill(Greater);
      case kKillGe:     return Kill(GreaterEqual);
      case kKillNe:     return Kill(NotEqual);
      case kDst:        return DistanceVector();
      case kMaxA:       return MaxAndSetAddress();
        // clang-format on
    }
    return {};
  }

 private:
  Value A() const { return a_.GetModifiedOperandComponents(used_); }
  Value B() const { return b_.GetModifiedOperandComponents(used_); }
  Value C() const { return c_.GetModifiedOperandComponents(used_); }

  // Where A and B may differ, as a mask over the components of a value that was read with `mask`.
  uint32_t DifferingAmong(uint32_t mask) const {
    uint32_t differing = 0;
    for (const uint32_t i : SetBits(mask & ~identical_)) differing |= 1u << RankIn(mask, i);
    return differing;
  }

  // A square needs no zero-product rule.
  Value Multiply(uint32_t mask) const {
    const Value a = a_.GetModifiedOperandComponents(mask);
    const Value b = b_.GetModifiedOperandComponents(mask);
    const Value product = a * b;
    const uint32_t differing = DifferingAmong(mask);
    if (!differing) return product;
    // Just the components where A and B may differ get the rule; the squares keep the plain
    // product.
    return product.WithComponents(
        differing, ApplyZeroProductRule(product.Components(differing),
                                        a_.GetAbsoluteOperand(a.Components(differing)),
                                        b_.GetAbsoluteOperand(b.Components(differing))));
  }

  // Where A and B are identical the extreme is A itself, so no comparison is emitted, and a plain
  // copy costs nothing. The packed mask for A and the register mask for B pick the same components
  // in the same order.
  Value Extreme(Value (*pick)(const Value&, const Value&)) const {
    const Value a = A();
    const uint32_t differing = DifferingAmong(used_);
    if (!differing) return a;
    return a.WithComponents(differing, pick(a.Components(differing),
                                            b_.GetModifiedOperandComponents(used_ & ~identical_)));
  }

  Value MaxAndSetAddress() const {
    // The address comes from w even if the result does not use w, and is rounded to the nearest
    // integer.
    StoreAddressRegister(context_, a_.GetModifiedOperandComponents(kMaskW) + 0.5f);
    return used_ ? Extreme(GuestMax) : Value();
  }

  // Summed from left to right, as the console does; OpDot promises no order.
  Value Dot(uint32_t count) const {
    // The mask covers the first `count` components, 0b111 for three, and does not depend on used_,
    // because each product counts towards the sum.
    const Value products = Multiply((1u << count) - 1);
    Value sum = products[0];
    for (uint32_t i = 1; i < count; ++i) sum = sum + products[i];
    return sum;
  }

  // The face's (t, s), twice the major axis, and the face's number. Operand A is (z, z, x, y).
  Value Cube() const {
    // Reading x, z and w of the swizzled operand packs them as z, x, y, which explains the indices
    // below.
    const Value direction = a_.GetModifiedOperandComponents(kMaskX | kMaskZ | kMaskW);
    const Value x = direction[1];
    const Value y = direction[2];
    const Value z = direction[0];
    const auto face = [&](const Value& t, const Value& s, const Value& major, const Value& number) {
      const std::array parts = {t, s, major, number};
      // Here i is a component of the result, not a packed position. The direction (-2, 1, 0.5)
      // lies on the negative x face and gives (-1, 0.5, -4, 1): the major axis keeps its sign.
      return ComposeComponents(used_, [&](uint32_t i) { return i == 2 ? major * 2.0f : parts[i]; });
    };
    const auto x_face = [&] {
      const Value negative = Less(x, 0.0f);
      return face(-y, Select(negative, z, -z), x, Select(negative, 1.0f, 0.0f));
    };
    const auto y_face = [&] {
      const Value negative = Less(y, 0.0f);
      return face(Select(negative, -z, z), x, y, Select(negative, 3.0f, 2.0f));
    };
    const auto z_face = [&] {
      const Value negative = Less(z, 0.0f);
      return face(-y, Select(negative, -x, x), z, Select(negative, 5.0f, 4.0f));
    };
    const Value abs_x = a_.GetAbsoluteOperand(x);
    const Value abs_y = a_.GetAbsoluteOperand(y);
    const Value abs_z = a_.GetAbsoluteOperand(z);
    // The comparisons settle ties in favour of z, then y, then x, so (1, 1, 1) is on the z face.
    const auto x_or_y_face = [&] { return IfElse(GreaterEqual(abs_y, abs_x), y_face, x_face, {}); };
    return IfElse(And(GreaterEqual(abs_z, abs_x), GreaterEqual(abs_z, abs_y)), z_face, x_or_y_face,
                  {});
  }

  Value Max4() const {
    // Gathers the distinct components that the swizzle names: xxyw gives 0b1011, so three
    // candidates are compared and not four. They are then read through the identity swizzle, as
    // the mask already refers to register components.
    uint32_t named = 0;
    for (const uint32_t component : alu_.vector_operands[0].components) named |= 1u << component;
    const Value candidates = a_.Reswizzled(kIdentitySelectors).GetModifiedOperandComponents(named);
    Value maximum = candidates[0];
    for (uint32_t i = 1; i < candidates.size(); ++i) maximum = NMax(maximum, candidates[i]);
    return maximum;
  }

  // A counts how many levels deep the predicate has been false; 0 means that it is true.
  Value PushPredicate(Comparison compare) const {
    // The predicate is decided by w and the returned depth by x, so the predicate is stored even
    // when no result is used.
    context_.guest.var_predicate.Store(And(Equal(a_.GetModifiedOperandComponents(kMaskW), 0.0f),
                                           compare(b_.GetModifiedOperandComponents(kMaskW), 0.0f)));
    if (!used_) return {};
    const Value depth = a_.GetModifiedOperandComponents(kMaskX);
    // Depth 0 with a passing comparison gives -1 + 1 = 0, still true. Depth 0 with a failing one
    // gives 1, and depth 2 gives 3 whatever the comparison says.
    return Select(And(Equal(depth, 0.0f), compare(b_.GetModifiedOperandComponents(kMaskX), 0.0f)),
                  -1.0f, depth) +
           1.0f;
  }

  Value Kill(Comparison compare) const {
    // One passing component of the four is enough, and all four are compared even if the result
    // uses none.
    EmitPixelKill(context_,
                  Any(compare(a_.GetModifiedOperandComponents(kMaskXyzw),
                              b_.GetModifiedOperandComponents(kMaskXyzw))),
                  unsent_exports_);
    return Constant(context_.builder, 0.0f);
  }

  // The result is (1, a.y * b.y, a.z, b.w); only y is a product and so follows the zero-product
  // rule.
  Value DistanceVector() const {
    return ComposeComponents(used_, [&](uint32_t i) {
      if (i == 0) return Constant(context_.builder, 1.0f);
      if (i == 1) return Multiply(kMaskY);
      return i == 2 ? a_.GetModifiedOperandComponents(kMaskZ)
                    : b_.GetModifiedOperandComponents(kMaskW);
    });
  }

  Context& context_;
  const DecodedAlu& alu_;
  const uint8_t unsent_exports_;
  // The components of the result that are needed; it may be 0 for an operation kept for its side
  // effect.
  const uint32_t used_;
  const uint32_t identical_;
  SourceOperand a_;
  SourceOperand b_;
  SourceOperand c_;
};

}  // namespace

Value EmitVectorOperation(Context& context, const DecodedAlu& alu, uint8_t unsent_exports) {
  // An unused result normally drops the whole operation, operand reads included. Kills, predicate
  // pushes and a0 writes have to be emitted regardless.
  const bool has_side_effect = OpcodeInfo(alu.vector_opcode).side_effect != AluSideEffect::kNone;
  if (!UsedResultComponents(alu.vector_result) && !has_side_effect) return {};
  // Stops unknown opcodes before any operand is read, so Emit's switch does not see them.
  if (alu.vector_opcode > VectorOpcode::kMaxA) {
    context.report_error("Unknown ALU vector operation", true);
    return {};
  }
  return VectorOperation(context, alu, unsent_exports).Emit();
}

}  // namespace qor::graphics::spirv
