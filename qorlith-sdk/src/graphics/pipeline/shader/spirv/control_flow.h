// The guest's control flow, which jumps anywhere, in the structured form that SPIR-V demands:
//
//   for (address = 0;; address = next) {
//     switch (address) {
//       case 0: ...; if (jump taken) { next = 7; continue; }  // Falls through.
//       case 7: ...
//     }
//     break;
//   }
//
// Within a case, execs and predicated instructions become ifs, and neighbours with the same
// condition share one. Calls and returns are not translated.

#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "qorlith-sdk/src/graphics/pipeline/shader/decoder.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/context.h"

namespace qor::graphics::spirv {

class ControlFlow {
 public:
  explicit ControlFlow(Context& context) : context_(context), builder_(context.builder) {}

  void OpenMainLoop();
  // What is emitted between these two runs after the guest program and may restart it with JumpTo.
  void EndProgram();
  void CloseMainLoop();
  // Ends the current block.
  void JumpTo(uint32_t cf_index);

  void ProcessLabel(uint32_t cf_index);
  void BeginExec(const DecodedExec& exec);
  void EndExec(const DecodedExec& exec);
  void BeginLoop(const DecodedLoopStart& loop);
  void EndLoop(const DecodedLoopEnd& loop);
  void ProcessJump(const DecodedJump& jump);

  // Before each ALU or fetch instruction; leaves the builder in an open block.
  void UpdateInstructionPredication(bool is_predicated, bool condition);
  // After an instruction that changed the predicate: no open if on its old value may be reused.
  void OnPredicateWritten();
  // Leaves the builder in an open block that runs whatever the conditions so far.
  void CloseOpenConditionals();

 private:
  struct Condition {
    ExecKind kind;
    uint32_t bool_index;
    bool value;

    bool operator==(const Condition&) const = default;
  };
  struct OpenIf {
    Condition condition;
    spv::Block* merge_block;
  };

  void AddCase(uint32_t cf_index);
  void OpenExecConditional(ExecKind kind, uint32_t bool_index, bool value);
  bool IsExecGuardedBy(const Condition& condition) const;
  OpenIf BeginIf(const Condition& condition, SpirvBranchHint hint);
  void Close(std::optional<OpenIf>& open_if);
  spv::Id MergeJumpTargets();

  Context& context_;
  SpirvBuilder& builder_;

  spv::Block* loop_header_ = nullptr;
  spv::Block* loop_continue_ = nullptr;
  spv::Block* loop_merge_ = nullptr;
  // Where the guest program goes when it ends: the merge block of the switch, or else of the loop.
  spv::Block* exit_ = nullptr;

  // These exist only where there is a switch, and gain operands until the loop is closed.
  spv::Instruction* address_phi_ = nullptr;
  spv::Instruction* switch_ = nullptr;
  std::vector<std::pair<uint32_t, spv::Block*>> jumps_;

  std::optional<OpenIf> exec_if_;
  std::optional<OpenIf> instruction_if_;
  bool predicate_written_ = false;  // Since exec_if_ was opened.
};

}  // namespace qor::graphics::spirv
