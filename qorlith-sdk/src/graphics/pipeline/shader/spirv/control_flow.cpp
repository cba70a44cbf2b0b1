/*
 * Turns the guest's jumps and loops into one host loop around a switch on the address to run next.
 * A jump branches to the continue block, where a phi picks its target, and the loop header passes
 * that to the switch on the next pass. OpenMainLoop comes first, labels and instructions follow in
 * program order, then EndProgram and CloseMainLoop. At most two conditionals are open at a time,
 * one for an exec and, inside it, one for predicated instructions. Both must be closed before a
 * new case starts, because a case cannot begin inside an if.
 */
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/control_flow.h"

#include <unordered_set>

#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/resources.h"

namespace qor::graphics::spirv {
namespace {

// The bytes of a loop constant.
constexpr uint32_t kLoopCountBit = 0;
// A constant of 0x00010203 gives a count of 3, a start of 2 and a step of 1.
constexpr uint32_t kLoopStartBit = 8;
constexpr uint32_t kLoopStepBit = 16;
constexpr uint32_t kLoopFieldWidth = 8;

// Weights are relative: 2 to 1 tells the driver to expect the then side about twice in three
// times.
constexpr SpirvBranchHint kUsuallyTaken = {spv::SelectionControlMaskNone, 2, 1};
constexpr SpirvBranchHint kRarelyTaken = {spv::SelectionControlMaskNone, 1, 2};

void Push(const Pointer& stack, const Value& top) {
  // The stack (a, b, c, d) becomes (top, a, b, c), so a fifth nested level loses the outermost
  // value.
  stack.Store(Compose({top, stack.Load().First(3)}));
}

void Pop(const Pointer& stack) {
  // The stack (a, b, c, d) becomes (b, c, d, 0).
  stack.Store(Compose({stack.Load().Swizzle({1, 2, 3}), 0}));
}

}  // namespace

void ControlFlow::OpenMainLoop() {
  // A rectangle runs the program three times, so its end must not be the loop's.
  const bool has_switch =
      !context_.analysis.labels.empty() || context_.IsVertexKind(HostVertexKind::kRectangleQuads);
  loop_header_ = &builder_.NewBlock();
  loop_continue_ = &builder_.NewBlock();
  loop_merge_ = &builder_.NewBlock();
  exit_ = has_switch ? &builder_.NewBlock() : loop_merge_;

  // Taken before the build point moves, since the phi must name the block that enters the loop.
  const spv::Id entry = builder_.getBuildPoint()->getId();
  builder_.ContinueIn(*loop_header_);
  if (has_switch) {
    // The phi has to be the first instruction of the header. It gets only the entry pair here,
    // with address 0; CloseMainLoop adds the pair for the back edge when the jumps are known.
    address_phi_ = &builder_.Append(spv::OpPhi, context_.TypeId(Scalar::kInt),
                                    {Constant(builder_, 0).id(), entry});
  }
  builder_.createLoopMerge(loop_merge_, loop_continue_, spv::LoopControlDontUnrollMask, {});
  builder_.ContinueIn(builder_.NewBlock());
  if (!has_switch) return;

  // An address without a case, such as a target past the program, ends the shader.
  builder_.createSelectionMerge(exit_, spv::SelectionControlDontFlattenMask);
  // Starts with just the default target. AddCase appends to this instruction later, while the
  // labels are being processed.
  switch_ =
      &builder_.Append(spv::OpSwitch, spv::NoType, {address_phi_->getResultId(), exit_->getId()});
  exit_->addPredecessor(switch_->getBlock());
  AddCase(0);
}

void ControlFlow::EndProgram() {
  CloseOpenConditionals();
  // Without a switch, exit_ is the merge block of the loop, and the code stays in the loop body
  // until CloseMainLoop leaves it.
  if (switch_) builder_.ContinueIn(*exit_);
}

void ControlFlow::CloseMainLoop() {
  // Reaching this point means that the program has ended, so control leaves the loop; only jumps
  // arrive at the continue block.
  builder_.createBranch(loop_merge_);
  builder_.setBuildPoint(loop_continue_);
  if (address_phi_) {
    address_phi_->addIdOperand(MergeJumpTargets());
    address_phi_->addIdOperand(loop_continue_->getId());
  }
  builder_.createBranch(loop_header_);
  builder_.setBuildPoint(loop_merge_);
}

void ControlFlow::JumpTo(uint32_t cf_index) {
  // The block is recorded along with the target because the phi in the continue block needs both.
  jumps_.emplace_back(cf_index, builder_.getBuildPoint());
  builder_.createBranch(loop_continue_);
}

void ControlFlow::ProcessLabel(uint32_t cf_index) {
  // OpenMainLoop has already made the case for address 0, and a switch may not repeat a literal.
  if (cf_index == 0) return;
  CloseOpenConditionals();
  AddCase(cf_index);
}

void ControlFlow::BeginExec(const DecodedExec& exec) {
  OpenExecConditional(exec.kind, exec.bool_index, exec.condition);
}

void ControlFlow::EndExec(const DecodedExec& exec) {
  if (!exec.is_end) return;
  // Only the inner conditional is closed. The exit stays inside that of the exec, so the program
  // ends only if the exec's condition holds.
  Close(instruction_if_);
  if (builder_.IsBuildPointOpen()) builder_.createBranch(exit_);
}

void ControlFlow::BeginLoop(const DecodedLoopStart& loop) {
  CloseOpenConditionals();
  const Value constant = LoadLoopConstant(context_, loop.loop_constant);
  const Value count = ExtractBits(constant, kLoopCountBit, kLoopFieldWidth);
  // A skipped loop never reaches its end, which pops the stacks, so it must not push them.
  If(
      Equal(count, 0), [&] { JumpTo(loop.skip_address); }, kRarelyTaken);

  const GuestState& guest = context_.guest;
  Push(guest.var_loop_count, count);
  // A repeating loop takes over the address of the loop around it, read from the top before the
  // push moves it down.
  Push(guest.var_loop_address,
       loop.is_repeat
           ? guest.var_loop_address.At({0}).Load()
           : Bitcast(Scalar::kInt, ExtractBits(constant, kLoopStartBit, kLoopFieldWidth)));
}

void ControlFlow::EndLoop(const DecodedLoopEnd& loop) {
  CloseOpenConditionals();
  const GuestState& guest = context_.guest;
  const Pointer count = guest.var_loop_count.At({0});
  // The body has already run once: a count of 1 leaves 0 and ends the loop, while 3 allows two
  // more passes.
  const Value remaining = count.Load() - 1;
  Value goes_on = NotEqual(remaining, 0);
  if (loop.is_predicated_break) {
    const Value predicate = guest.var_predicate.Load();
    // The loop breaks when the predicate equals predicate_condition, so it goes on for the
    // opposite value.
    goes_on = And(goes_on, loop.predicate_condition ? Not(predicate) : predicate);
  }
  const auto iterate = [&] {
    const Value constant = Bitcast(Scalar::kInt, LoadLoopConstant(context_, loop.loop_constant));
    const Pointer index = guest.var_loop_address.At({0});
    // Stored only on the way back to the body. When the loop ends, the pops below discard both
    // entries.
    count.Store(remaining);
    index.Store(index.Load() + ExtractBits(constant, kLoopStepBit, kLoopFieldWidth));
    JumpTo(loop.body_address);
  };
  If(goes_on, iterate, kUsuallyTaken);
  Pop(guest.var_loop_count);
  Pop(guest.var_loop_address);
}

void ControlFlow::ProcessJump(const DecodedJump& jump) {
  OpenExecConditional(jump.kind, jump.bool_index, jump.condition);
  // The jump must depend on its own condition alone, not on the predicate of the instructions
  // before it.
  Close(instruction_if_);
  if (builder_.IsBuildPointOpen()) JumpTo(jump.target);
}

void ControlFlow::UpdateInstructionPredication(bool is_predicated, bool condition) {
  const Condition wanted{ExecKind::Predicate, 0, condition};
  // Neighbouring instructions with the same predicate condition share one if.
  if (instruction_if_ && !(is_predicated && instruction_if_->condition == wanted)) {
    Close(instruction_if_);
  }
  builder_.EnsureBuildPointOpen();
  // No inner if is needed where the exec already tests the same predicate value, unless the
  // predicate has been written since.
  if (is_predicated && !instruction_if_ && !IsExecGuardedBy(wanted)) {
    instruction_if_ = BeginIf(wanted, {});
  }
}

void ControlFlow::OnPredicateWritten() {
  predicate_written_ = true;
  // The open if tested the old value, so the next predicated instruction has to load the predicate
  // again.
  Close(instruction_if_);
}

void ControlFlow::CloseOpenConditionals() {
  // The inner if goes first: its merge block has to branch on into that of the exec.
  Close(instruction_if_);
  Close(exec_if_);
  predicate_written_ = false;
  builder_.EnsureBuildPointOpen();
}

void ControlFlow::AddCase(uint32_t cf_index) {
  spv::Block& block = builder_.NewBlock();
  switch_->addImmediateOperand(cf_index);
  switch_->addIdOperand(block.getId());
  block.addPredecessor(switch_->getBlock());
  // If the code before the label is still open, it falls through into the new case. SPIR-V allows
  // that only into the next case in the switch's list, so cases must be added in the order in
  // which their code is emitted.
  builder_.ContinueIn(block);
}

void ControlFlow::OpenExecConditional(ExecKind kind, uint32_t bool_index, bool value) {
  if (kind == ExecKind::Unconditional) {
    // A predicated run of instructions may go on into the next unconditional exec.
    if (exec_if_) CloseOpenConditionals();
    return;
  }
  const Condition condition{kind, bool_index, value};
  // Consecutive execs with the same condition go on in the if that is already open.
  if (IsExecGuardedBy(condition)) return;
  CloseOpenConditionals();
  exec_if_ = BeginIf(condition, kDontFlatten);
}

bool ControlFlow::IsExecGuardedBy(const Condition& condition) const {
  const bool is_stale = condition.kind == ExecKind::Predicate && predicate_written_;
  return exec_if_ && exec_if_->condition == condition && !is_stale;
}

ControlFlow::OpenIf ControlFlow::BeginIf(const Condition& condition, SpirvBranchHint hint) {
  const Value tested = condition.kind == ExecKind::Predicate
                           ? context_.guest.var_predicate.Load()
                           : LoadBoolConstant(context_, condition.bool_index);
  spv::Block& body = builder_.NewBlock();
  spv::Block& merge = builder_.NewBlock();
  // For a condition of false the targets are swapped instead of negating the test, and the merge
  // block stands in for the missing else.
  builder_.CreateSelection(tested.id(), condition.value ? body : merge,
                           condition.value ? merge : body, merge, hint);
  builder_.setBuildPoint(&body);
  return {condition, &merge};
}

void ControlFlow::Close(std::optional<OpenIf>& open_if) {
  if (open_if) builder_.ContinueIn(*open_if->merge_block);
  open_if.reset();
}

// The next address. Blocks that nothing reaches are not written, so the phi must not name them.
spv::Id ControlFlow::MergeJumpTargets() {
  std::unordered_set<const spv::Block*> reachable;
  spv::inReadableOrder(loop_header_, [&](spv::Block* block, spv::ReachReason why, spv::Block*) {
    if (why == spv::ReachViaControlFlow) reachable.insert(block);
  });
  std::erase_if(jumps_, [&](const auto& jump) { return !reachable.contains(jump.second); });
  // With no live jump the back edge still needs a value for the header's phi. No case has the
  // address -1, so it would lead to the exit.
  if (jumps_.empty()) return Constant(builder_, -1).id();

  spv::Instruction& phi = builder_.Append(spv::OpPhi, context_.TypeId(Scalar::kInt));
  for (const auto& [cf_index, block] : jumps_) {
    phi.addIdOperand(Constant(builder_, static_cast<int32_t>(cf_index)).id());
    phi.addIdOperand(block->getId());
  }
  return phi.getResultId();
}

}  // namespace qor::graphics::spirv
