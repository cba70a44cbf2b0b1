// Run-time branches in the shader, with C++ callables that emit the parts.
//
//   If(is_killed, [&] { ... });
//   Value color = IfElse(is_gamma, [&] { return Encode(linear); }, [&] { return linear; });
//
// A part returns nothing, a Value or Values, and what the parts return is merged.

#pragma once

#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/value.h"

namespace qor::graphics::spirv {

// For conditions that are the same throughout a draw, or parts that are costly.
inline constexpr SpirvBranchHint kDontFlatten = {spv::SelectionControlDontFlattenMask};
inline constexpr SpirvBranchHint kLikely = {spv::SelectionControlDontFlattenMask, 2, 1};

Value Merge(const SpirvIfBlock& block, const Value& then_value, const Value& else_value);
Values Merge(const SpirvIfBlock& block, const Values& then_values, const Values& else_values);

void If(const Value& condition, auto then_part, SpirvBranchHint hint = kDontFlatten) {
  SpirvIfBlock block(condition.builder(), condition.id(), hint);
  then_part();
  block.EndIf();
}

// What `then_part` returns where the condition holds, else `otherwise`.
template <typename Result>
Result IfOr(const Value& condition, auto then_part, const Result& otherwise,
            SpirvBranchHint hint = kDontFlatten) {
  SpirvIfBlock block(condition.builder(), condition.id(), hint);
  const Result result = then_part();
  block.EndIf();
  return Merge(block, result, otherwise);
}

auto IfElse(const Value& condition, auto then_part, auto else_part,
            SpirvBranchHint hint = kDontFlatten) {
  SpirvIfBlock block(condition.builder(), condition.id(), hint);
  if constexpr (std::is_void_v<decltype(then_part())>) {
    then_part();
    block.BeginElse();
    else_part();
    block.EndIf();
  } else {
    const auto then_result = then_part();
    block.BeginElse();
    const auto else_result = else_part();
    block.EndIf();
    return Merge(block, then_result, else_result);
  }
}

//   Switch cases(selector);
//   cases.Case({1, 2}, [&] { return a; });
//   cases.Default([&] { return b; });
//   Value result = cases.End()[0];
class Switch {
 public:
  explicit Switch(const Value& selector);

  // Literals are integers or enumerators.
  template <typename Literal>
  void Case(std::span<const Literal> literals, auto part) {
    block_.BeginCase(static_cast<uint32_t>(literals[0]));
    for (const Literal literal : literals.subspan(1)) {
      block_.AddCaseLiteral(static_cast<uint32_t>(literal));
    }
    EmitPart(part);
  }
  template <typename Literal>
  void Case(std::initializer_list<Literal> literals, auto part) {
    Case(std::span<const Literal>(literals), part);
  }
  void Default(auto part) {
    block_.BeginDefault();
    EmitPart(part);
  }

  // Without a default part, `unmatched` holds the results for a selector that no case names.
  Values End(Values unmatched = {});

 private:
  struct Arm {
    spv::Id last_block;
    Values results;
  };

  void EmitPart(auto part) {
    if constexpr (std::is_void_v<decltype(part())>) {
      part();
    } else {
      Values results{part()};
      arms_.push_back({builder_.getBuildPoint()->getId(), std::move(results)});
    }
  }

  SpirvBuilder& builder_;
  SpirvSwitchBlock block_;
  std::vector<Arm> arms_;
};

}  // namespace qor::graphics::spirv
