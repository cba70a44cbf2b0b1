/*
 * Extends glslang's builder with cached types and constants, direct appending of instructions, and
 * structured selections. The if and switch blocks leave their header without a terminator while
 * the parts are emitted, and write the merge instruction and the branch at the end, once it is
 * known whether there is an else or a default. They all move the builder's one build point, so a
 * nested block must be ended before the one around it. Append records no control-flow edges: code
 * that appends a branch with it adds the predecessors itself, because reachability is worked out
 * from them.
 */
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/builder.h"

#include <glslang/SPIRV/GLSL.std.450.h>

#include <bit>
#include <memory>

namespace qor::graphics {

SpirvBuilder::SpirvBuilder(uint32_t spirv_version) : spv::Builder(spirv_version, 0, nullptr) {
  // The renderer's rewrites look for the uses of a variable word by word. Starting the ids above
  // the extended instruction numbers keeps those from being mistaken for one.
  getUniqueIds(GLSLstd450Count);
  ext_glsl_std_450_ = import("GLSL.std.450");
  setMemoryModel(spv::AddressingModelLogical, spv::MemoryModelGLSL450);

  makeVoidType();
  // The order must be that of the SpirvScalar enumerators, which index types_ together with size -
  // 1: a uvec3 is types_[2][2].
  const std::array scalars = {makeBoolType(), makeIntType(32), makeUintType(32), makeFloatType(32)};
  for (size_t scalar = 0; scalar < scalars.size(); ++scalar) {
    types_[scalar][0] = scalars[scalar];
    for (int size = 2; size <= 4; ++size) {
      types_[scalar][size - 1] = makeVectorType(scalars[scalar], size);
    }
  }
}

std::optional<SpirvType> SpirvBuilder::TypeOf(spv::Id type_id) const {
  for (uint32_t scalar = 0; scalar < types_.size(); ++scalar) {
    for (uint32_t size = 1; size <= 4; ++size) {
      const SpirvType type{static_cast<SpirvScalar>(scalar), size};
      if (TypeId(type) == type_id) return type;
    }
  }
  return std::nullopt;
}

spv::Id SpirvBuilder::Constant(SpirvType type, uint32_t bits) {
  // The type id fills the high half of the key, so 1.0 and the integer 0x3F800000 stay apart. A
  // new entry starts as 0, which is spv::NoResult. The reference is kept across the recursive call
  // below, which may insert: an unordered_map does not move its elements when it grows.
  spv::Id& id = constants_[uint64_t{TypeId(type)} << 32 | bits];
  if (id != spv::NoResult) return id;
  if (type.size > 1) return id = SmearScalar(Constant({type.scalar}, bits), TypeId(type));
  if (type.scalar == SpirvScalar::kBool) return id = makeBoolConstant(bits != 0);
  if (type.scalar == SpirvScalar::kFloat) return id = makeFloatConstant(std::bit_cast<float>(bits));
  return id = makeIntConstant(TypeId(type), bits, false);
}

spv::Id SpirvBuilder::ArrayType(spv::Id element, uint32_t length, uint32_t stride) {
  // Given a stride of 0, the base may hand back an earlier array that has a layout.
  constexpr int kAlwaysNew = 1;
  // Two calls with the same arguments therefore give two distinct types. Variables that must share
  // a type need the id from a single call.
  const spv::Id type = makeArrayType(element, makeUintConstant(length), kAlwaysNew);
  if (stride != 0) addDecoration(type, spv::DecorationArrayStride, static_cast<int>(stride));
  return type;
}

// Puts the instruction at the end of the current block as it is. The block owns it, so the
// returned reference stays usable after the build point has moved, and callers use it to add
// further operands, such as switch cases and phi pairs.
spv::Instruction& SpirvBuilder::Append(spv::Op opcode, spv::Id type,
                                       std::initializer_list<spv::Id> ids) {
  const spv::Id result = type == spv::NoType ? spv::NoResult : getUniqueId();
  auto owned = std::make_unique<spv::Instruction>(result, type, opcode);
  spv::Instruction& instruction = *owned;
  for (const spv::Id id : ids) instruction.addIdOperand(id);
  buildPoint->addInstruction(std::move(owned));
  return instruction;
}

spv::Id SpirvBuilder::CreateQuadOp(spv::Op opcode, spv::Id type, spv::Id a, spv::Id b, spv::Id c,
                                   spv::Id d) {
  // While the base is generating specialization constants, the operation has to become a constant
  // of the module instead of an instruction in a block.
  if (generatingOpCodeForSpecConst) return createSpecConstantOp(opcode, type, {a, b, c, d}, {});
  return Append(opcode, type, {a, b, c, d}).getResultId();
}

spv::Id SpirvBuilder::CreateNoContractionUnaryOp(spv::Op opcode, spv::Id type, spv::Id operand) {
  const spv::Id result = createUnaryOp(opcode, type, operand);
  // The decoration applies to this one result: a product made here keeps its own rounding even if
  // an addition follows.
  addDecoration(result, spv::DecorationNoContraction);
  return result;
}

spv::Id SpirvBuilder::CreateNoContractionBinOp(spv::Op opcode, spv::Id type, spv::Id a, spv::Id b) {
  const spv::Id result = createBinOp(opcode, type, a, b);
  addDecoration(result, spv::DecorationNoContraction);
  return result;
}

spv::Id SpirvBuilder::CreateBuiltinCall(spv::Id type, uint32_t instruction,
                                        std::initializer_list<spv::Id> operands) {
  spv::Instruction& call = Append(spv::OpExtInst, type, {ext_glsl_std_450_});
  // The instruction number is a literal, not an id, and has to stand between the set and the
  // operands.
  call.addImmediateOperand(instruction);
  for (const spv::Id operand : operands) call.addIdOperand(operand);
  return call.getResultId();
}

spv::Id SpirvBuilder::SmearScalar(spv::Id scalar, spv::Id type) {
  if (isScalarType(type)) return scalar;
  const std::vector<spv::Id> copies(getNumTypeComponents(type), scalar);
  // A constant scalar gives a constant vector, which Constant relies on and which can initialize a
  // variable. A composite construct would be an instruction of the current block.
  if (isConstant(scalar)) return makeCompositeConstant(type, copies, isSpecConstant(scalar));
  return createCompositeConstruct(type, copies);
}

spv::Block& SpirvBuilder::NewBlock() {
  return makeNewBlock();
}

void SpirvBuilder::EnsureBuildPointOpen() {
  if (!IsBuildPointOpen()) createAndSetNoPredecessorBlock("");
}

void SpirvBuilder::ContinueIn(spv::Block& block) {
  // A block that has already jumped away must not get a second terminator, so only the build point
  // moves then.
  if (IsBuildPointOpen()) createBranch(&block);
  setBuildPoint(&block);
}

void SpirvBuilder::CreateSelection(spv::Id condition, spv::Block& then_block,
                                   spv::Block& else_block, spv::Block& merge_block,
                                   SpirvBranchHint hint) {
  // SPIR-V wants the merge instruction directly before the branch, so nothing may be appended
  // between the two.
  createSelectionMerge(&merge_block, hint.control);
  spv::Instruction& branch = Append(spv::OpBranchConditional, spv::NoType,
                                    {condition, then_block.getId(), else_block.getId()});
  // The weights are optional, but come as a pair: if either is set, both are written.
  if (hint.then_weight != 0 || hint.else_weight != 0) {
    branch.addImmediateOperand(hint.then_weight);
    branch.addImmediateOperand(hint.else_weight);
  }
  // Append has not told the blocks about each other. Without these edges the targets would look
  // unreachable and be left out of the module.
  then_block.addPredecessor(buildPoint);
  else_block.addPredecessor(buildPoint);
}

std::vector<uint32_t> SpirvBuilder::Finish() {
  // Unreachable blocks are not written; this removes the decorations that refer into them.
  postProcessCFG();
  std::vector<uint32_t> words;
  dump(words);
  return words;
}

// The current block becomes the header. Both end ids start as the header's, which is right for an
// else side that never gets a part: control then goes from the header straight to the merge block.
SpirvIfBlock::SpirvIfBlock(SpirvBuilder& builder, spv::Id condition, SpirvBranchHint hint)
    : builder_(builder),
      condition_(condition),
      hint_(hint),
      header_block_(*builder.getBuildPoint()),
      then_block_(builder.NewBlock()),
      merge_block_(builder.NewBlock()),
      then_end_id_(header_block_.getId()),
      else_end_id_(header_block_.getId()) {
  builder_.setBuildPoint(&then_block_);
}

void SpirvIfBlock::BeginElse() {
  // This must come before else_block_ is set, because ClosePart uses that pointer to tell which
  // side is ending.
  ClosePart();
  else_block_ = &builder_.NewBlock();
  builder_.setBuildPoint(else_block_);
}

void SpirvIfBlock::EndIf() {
  ClosePart();
  builder_.setBuildPoint(&header_block_);
  builder_.CreateSelection(condition_, then_block_, else_block_ ? *else_block_ : merge_block_,
                           merge_block_, hint_);
  builder_.setBuildPoint(&merge_block_);
}

spv::Id SpirvIfBlock::MergePhi(spv::Id then_value, spv::Id else_value) const {
  // The operands are pairs of a value and the block it comes from. The end ids are used rather
  // than the first blocks of the parts, since a part with a nested if ends in the merge block of
  // that if.
  return builder_.CreateQuadOp(spv::OpPhi, builder_.getTypeId(then_value), then_value, then_end_id_,
                               else_value, else_end_id_);
}

void SpirvIfBlock::ClosePart() {
  // A part that ended in a jump does not reach the merge block, so it gets no branch there and its
  // end id is left alone.
  if (!builder_.IsBuildPointOpen()) return;
  (else_block_ ? else_end_id_ : then_end_id_) = builder_.getBuildPoint()->getId();
  builder_.createBranch(&merge_block_);
}

SpirvSwitchBlock::SpirvSwitchBlock(SpirvBuilder& builder, spv::Id selector,
                                   spv::SelectionControlMask control)
    : builder_(builder),
      selector_(selector),
      selection_control_(control),
      header_block_(*builder.getBuildPoint()),
      merge_block_(builder.NewBlock()) {}

void SpirvSwitchBlock::BeginDefault() {
  default_block_ = &BeginPart();
}

void SpirvSwitchBlock::BeginCase(uint32_t literal) {
  cases_.emplace_back(literal, BeginPart().getId());
}

void SpirvSwitchBlock::AddCaseLiteral(uint32_t literal) {
  // Needs an earlier BeginCase. The literal shares the block of that case, which adds no edge, so
  // a phi after the switch still has one entry for the part.
  const spv::Id block = cases_.back().second;
  cases_.emplace_back(literal, block);
}

void SpirvSwitchBlock::EndCase() {
  // Before the first part the build point is the header, which is still open but must not branch
  // to the merge block; is_part_open_ prevents that. It also makes a second call harmless.
  if (is_part_open_ && builder_.IsBuildPointOpen()) builder_.createBranch(&merge_block_);
  is_part_open_ = false;
}

void SpirvSwitchBlock::EndSwitch() {
  EndCase();
  builder_.setBuildPoint(&header_block_);
  builder_.createSelectionMerge(&merge_block_, selection_control_);
  // With no default, an unmatched selector goes from the header to the merge block, and this edge
  // keeps that block reachable.
  if (!default_block_) merge_block_.addPredecessor(&header_block_);
  spv::Block& default_target = default_block_ ? *default_block_ : merge_block_;
  spv::Instruction& instruction =
      builder_.Append(spv::OpSwitch, spv::NoType, {selector_, default_target.getId()});
  // Literals and targets alternate after the default: if 1 and 2 share block 40, the operands
  // added are 1, 40, 2, 40.
  for (const auto& [literal, block] : cases_) {
    instruction.addImmediateOperand(literal);
    instruction.addIdOperand(block);
  }
  builder_.setBuildPoint(&merge_block_);
}

spv::Block& SpirvSwitchBlock::BeginPart() {
  // Ending the previous part first is what keeps the cases from falling through.
  EndCase();
  spv::Block& block = builder_.NewBlock();
  block.addPredecessor(&header_block_);
  builder_.setBuildPoint(&block);
  is_part_open_ = true;
  return block;
}

}  // namespace qor::graphics
