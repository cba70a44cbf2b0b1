// The guest's registers and constants as instructions read and write them.

#pragma once

#include <bit>
#include <cstdint>

#include "qorlith-sdk/src/graphics/pipeline/shader/decoder.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/context.h"

namespace qor::graphics::spirv {

// Fills `context.guest`. All but the registers start at zero.
void DeclareGuestState(Context& context);
// Everything back to zero, for another run of the guest program.
void ResetGuestState(Context& context);
void ClearRegisters(Context& context);

// A register or float constant, loaded once and then read in any swizzle.
class SourceOperand {
 public:
  SourceOperand() = default;
  SourceOperand(Context& context, const DecodedOperand& operand);

  // One component for each swizzle position of the mask, negated and made absolute as asked.
  Value GetModifiedOperandComponents(uint32_t mask) const;
  // The absolute value of something that GetModifiedOperandComponents gave.
  Value GetAbsoluteOperand(const Value& value) const;
  // The same storage, swizzled in another way.
  SourceOperand Reswizzled(const Selectors& components) const;

 private:
  DecodedOperand operand_;
  Value storage_;
};

// The swizzle positions at which two operands are certain to have the same value.
uint32_t IdenticalComponents(const DecodedOperand& a, const DecodedOperand& b);

// `value` has one component for each of UsedResultComponents(result), or is a scalar that stands
// for all of them. Without a value, those components become 0. The export address is written only
// by the instruction that sets it up from a stream constant.
void StoreResult(Context& context, const DecodedResult& result, const Value& value,
                 bool is_export_address_setup = false);

// The set bits of a mask, lowest first, for a range-based for.
class SetBits {
 public:
  explicit SetBits(uint32_t mask) : mask_(mask) {}
  SetBits begin() const { return *this; }
  SetBits end() const { return SetBits(0); }
  uint32_t operator*() const { return std::countr_zero(mask_); }
  void operator++() { mask_ &= mask_ - 1; }
  bool operator==(const SetBits&) const = default;

 private:
  uint32_t mask_;
};

// How many bits of `mask` lie below `bit`: its place among the components of that mask.
inline uint32_t RankIn(uint32_t mask, uint32_t bit) {
  return std::popcount(mask & ((1u << bit) - 1));
}

// A value with `component(i)` for each i of the mask, so that no other component is computed.
Value ComposeComponents(uint32_t mask, auto component) {
  Values parts;
  for (const uint32_t i : SetBits(mask)) parts.push_back(component(i));
  return Compose(parts);
}

}  // namespace qor::graphics::spirv
