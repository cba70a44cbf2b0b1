/*
 * Joins the results of run-time branches with phis in the merge block, so Merge and End must run
 * before other instructions go into that block.
 */
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/branches.h"

namespace qor::graphics::spirv {

Value Merge(const SpirvIfBlock& block, const Value& then_value, const Value& else_value) {
  return {then_value.builder(), block.MergePhi(then_value.id(), else_value.id()),
          then_value.type()};
}

Values Merge(const SpirvIfBlock& block, const Values& then_values, const Values& else_values) {
  Values merged;
  // The count comes from the then side, so both sides must return equally many values.
  for (size_t i = 0; i < then_values.size(); ++i) {
    merged.push_back(Merge(block, then_values[i], else_values[i]));
  }
  return merged;
}

Switch::Switch(const Value& selector)
    : builder_(selector.builder()), block_(builder_, selector.id(), kDontFlatten.control) {}

Values Switch::End(Values unmatched) {
  block_.EndSwitch();
  // Without a default, the header itself leads to the merge block and needs its own phi entry: two
  // value-returning cases plus `unmatched` give three pairs.
  if (!unmatched.empty()) arms_.push_back({block_.header_id(), std::move(unmatched)});
  Values merged;
  for (size_t i = 0; !arms_.empty() && i < arms_[0].results.size(); ++i) {
    const SpirvType type = arms_[0].results[i].type();
    spv::Instruction& phi = builder_.Append(spv::OpPhi, builder_.TypeId(type));
    for (const Arm& arm : arms_) {
      phi.addIdOperand(arm.results[i].id());
      phi.addIdOperand(arm.last_block);
    }
    merged.emplace_back(builder_, phi.getResultId(), type);
  }
  return merged;
}

}  // namespace qor::graphics::spirv
