// glslang's module builder, plus what the translator needs and it lacks: arithmetic that drivers
// may not fuse, and helpers for structured control flow. Most emitters use it through value.h.

#pragma once

#include <glslang/SPIRV/SpvBuilder.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qor::graphics {

enum class SpirvScalar : uint8_t { kBool, kInt, kUint, kFloat };

// A 32-bit scalar, or a vector of two to four.
struct SpirvType {
  SpirvScalar scalar = SpirvScalar::kFloat;
  uint32_t size = 1;
};

// What the driver is told about a branch. Weights of 0 and 0 say nothing.
struct SpirvBranchHint {
  spv::SelectionControlMask control = spv::SelectionControlMaskNone;
  uint32_t then_weight = 0;
  uint32_t else_weight = 0;
};

class SpirvBuilder : public spv::Builder {
 public:
  // Starts a module that has GLSL.std.450 and every SpirvType.
  explicit SpirvBuilder(uint32_t spirv_version);

  spv::Id ext_glsl_std_450() const { return ext_glsl_std_450_; }
  spv::Id TypeId(SpirvType type) const {
    return types_[static_cast<size_t>(type.scalar)][type.size - 1];
  }
  // Empty for a type that is neither a scalar nor a vector.
  std::optional<SpirvType> TypeOf(spv::Id type_id) const;
  // The constant that has `bits` in every component.
  spv::Id Constant(SpirvType type, uint32_t bits);
  // A stride of 0 gives an array without a layout.
  spv::Id ArrayType(spv::Id element, uint32_t length, uint32_t stride = 0);

  // Appends an instruction, which has a result unless `type` is spv::NoType.
  spv::Instruction& Append(spv::Op opcode, spv::Id type, std::initializer_list<spv::Id> ids = {});
  spv::Id CreateQuadOp(spv::Op opcode, spv::Id type, spv::Id a, spv::Id b, spv::Id c, spv::Id d);
  spv::Id CreateNoContractionUnaryOp(spv::Op opcode, spv::Id type, spv::Id operand);
  spv::Id CreateNoContractionBinOp(spv::Op opcode, spv::Id type, spv::Id a, spv::Id b);
  // An instruction of GLSL.std.450.
  spv::Id CreateBuiltinCall(spv::Id type, uint32_t instruction,
                            std::initializer_list<spv::Id> operands);
  spv::Id SmearScalar(spv::Id scalar, spv::Id type);

  // Blocks are written in the order in which control reaches them, whenever they were made.
  spv::Block& NewBlock();
  bool IsBuildPointOpen() const { return !getBuildPoint()->isTerminated(); }
  // Code after a jump goes into a block that nothing reaches, which Finish drops.
  void EnsureBuildPointOpen();
  // Falls through from the current block, unless it has ended, and goes on in `block`.
  void ContinueIn(spv::Block& block);
  // Ends the current block as the header of a selection.
  void CreateSelection(spv::Id condition, spv::Block& then_block, spv::Block& else_block,
                       spv::Block& merge_block, SpirvBranchHint hint);

  std::vector<uint32_t> Finish();

  using spv::Builder::createSelectionMerge;

 private:
  spv::Id ext_glsl_std_450_;
  std::array<std::array<spv::Id, 4>, 4> types_;
  // By type id and bits; the base searches its constants one by one.
  std::unordered_map<uint64_t, spv::Id> constants_;
};

// An if, optionally with an else. The then part starts at construction.
class SpirvIfBlock {
 public:
  SpirvIfBlock(SpirvBuilder& builder, spv::Id condition, SpirvBranchHint hint = {});

  void BeginElse();
  void EndIf();
  // Right after EndIf. Without an else part, `else_value` is a value from before the if.
  spv::Id MergePhi(spv::Id then_value, spv::Id else_value) const;

 private:
  void ClosePart();

  SpirvBuilder& builder_;
  const spv::Id condition_;
  const SpirvBranchHint hint_;
  spv::Block& header_block_;
  spv::Block& then_block_;
  spv::Block& merge_block_;
  spv::Block* else_block_ = nullptr;
  spv::Id then_end_id_;
  spv::Id else_end_id_;
};

// A switch whose cases do not fall through, optionally with a default.
class SpirvSwitchBlock {
 public:
  SpirvSwitchBlock(SpirvBuilder& builder, spv::Id selector, spv::SelectionControlMask control);

  void BeginDefault();
  void BeginCase(uint32_t literal);
  // One more literal for the case that was begun last.
  void AddCaseLiteral(uint32_t literal);
  void EndCase();
  void EndSwitch();

  // Where control comes from when no case matches and there is no default.
  spv::Id header_id() const { return header_block_.getId(); }

 private:
  spv::Block& BeginPart();

  SpirvBuilder& builder_;
  const spv::Id selector_;
  const spv::SelectionControlMask selection_control_;
  spv::Block& header_block_;
  spv::Block& merge_block_;
  spv::Block* default_block_ = nullptr;
  std::vector<std::pair<uint32_t, spv::Id>> cases_;
  bool is_part_open_ = false;
};

}  // namespace qor::graphics
