/*
 * Turns the packed words of shader microcode into the Decoded structs. A control-flow instruction
 * is parsed first; for an exec, ClauseInstructionAt then uses the decoded address and sequence to
 * fetch each clause instruction and tell its kind, which decides whether its words go to the
 * vertex fetch, texture fetch or ALU parser. The functions keep no state between calls, so whoever
 * walks the clauses must remember the last full vertex fetch and pass it in for the mini fetches
 * that follow. The queries at the end work on decoded structs alone and tell which components and
 * exports really count.
 */
#include "qorlith-sdk/src/graphics/pipeline/shader/decoder.h"

#include <algorithm>

#include "qorlith-sdk/src/base/log.h"

namespace qor::graphics {
namespace {

// The values index alu_field::kOperands, and ParseAluInstruction casts its loop counter to this
// type, so the order must match the order of the operand fields.
enum AluOperand : uint32_t { kOperandA, kOperandB, kOperandC };

// Registers can be relative to the loop index only; constants have a further choice, made in
// ConstantAddressing.
AddressingMode RegisterAddressing(bool is_relative) {
  return is_relative ? AddressingMode::LoopIndex : AddressingMode::Absolute;
}

// Calls and jumps share this layout. The unconditional bit is tested first and wins: the predicate
// bit, condition and bool index are then not read, and those members keep their defaults.
DecodedBranch ParseBranch(CfInstruction instruction, uint32_t cf_index) {
  DecodedBranch branch{.cf_index = cf_index, .target = instruction.Read(cf_field::kTarget)};
  if (instruction.Read(cf_field::kUnconditional)) return branch;
  branch.condition = instruction.Read(cf_field::kCondition);
  if (instruction.Read(cf_field::kPredicated)) {
    branch.kind = ExecKind::Predicate;
  } else {
    branch.kind = ExecKind::BoolConstant;
    branch.bool_index = instruction.Read(cf_field::kBoolIndex);
  }
  return branch;
}

// Fetch results can pick constants as well as components. A selector above kSelectOne is stored as
// kSelectZero, so later code meets no selector outside the known range. Unless it is the unwritten
// marker it still sets its mask bit, and the component is written as zero.
DecodedResult DecodeFetchResult(const InstructionWords& words) {
  DecodedResult result{
      .target = ResultTarget::Register,
      .index = fetch_field::kResultRegister.Read(words),
      .addressing = RegisterAddressing(fetch_field::kResultRelative.Read(words)),
  };
  const uint32_t swizzle = fetch_field::kResultSwizzle.Read(words);
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t selector = (swizzle >> (i * kFetchSwizzleBitsPerComponent)) & 0b111;
    if (selector != kFetchSwizzleUnwritten) result.write_mask |= 1u << i;
    result.components[i] = selector <= kSelectOne ? selector : kSelectZero;
  }
  return result;
}

// Fetch swizzles are absolute: two bits for each component.
DecodedOperand DecodeFetchSource(const InstructionWords& words, uint32_t swizzle,
                                 uint32_t component_count) {
  DecodedOperand operand{
      .index = fetch_field::kSourceRegister.Read(words),
      .addressing = RegisterAddressing(fetch_field::kSourceRelative.Read(words)),
      .component_count = component_count,
  };
  // For example, swizzle 0b100100 with three components gives 0, 1, 2, that is xyz. Components
  // past the count keep their defaults.
  for (uint32_t i = 0; i < component_count; ++i) operand.components[i] = (swizzle >> (2 * i)) & 3;
  return operand;
}

// For ordinary fetches the count follows the numeric value of the dimension: 0 gives one
// coordinate, 1 gives two, 2 gives three, and 3 would give four but is capped at three. Reordering
// that enum would change the result.
uint32_t CoordinateCount(FetchOpcode opcode, TextureDimension dimension) {
  switch (opcode) {
    case FetchOpcode::kSetLod:
      return 1;
    case FetchOpcode::kGetGradients:
      return 2;
    case FetchOpcode::kSetGradientH:
    case FetchOpcode::kSetGradientV:
      return 3;
    default:
      return std::min(static_cast<uint32_t>(dimension) + 1, 3u);
  }
}

void DecodeSampling(const InstructionWords& words, DecodedTextureFetch& fetch) {
  namespace field = texture_fetch_field;
  const auto filter = [&](UcodeField bits) { return static_cast<TextureFilter>(bits.Read(words)); };
  // The raw field is signed and the division is done in float, so fractions and negative values
  // survive: a raw -3 at 2 steps per unit becomes -1.5.
  const auto fixed_point = [&](UcodeField bits, float steps) {
    return static_cast<float>(bits.ReadSigned(words)) / steps;
  };
  fetch.fetch_valid_only = field::kFetchValidOnly.Read(words);
  fetch.unnormalized_coordinates = field::kUnnormalized.Read(words);
  fetch.mag_filter = filter(field::kMagFilter);
  fetch.min_filter = filter(field::kMinFilter);
  fetch.mip_filter = filter(field::kMipFilter);
  fetch.aniso_filter = static_cast<AnisoFilter>(field::kAnisoFilter.Read(words));
  fetch.vol_mag_filter = filter(field::kVolMagFilter);
  fetch.vol_min_filter = filter(field::kVolMinFilter);
  fetch.use_computed_lod = field::kUseComputedLod.Read(words);
  fetch.use_register_lod = field::kUseRegisterLod.Read(words);
  fetch.use_register_gradients = field::kUseRegisterGradients.Read(words);
  fetch.lod_bias = fixed_point(field::kLodBias, kLodBiasSteps);
  fetch.offset_x = fixed_point(field::kOffsetX, kTexelOffsetSteps);
  fetch.offset_y = fixed_point(field::kOffsetY, kTexelOffsetSteps);
  fetch.offset_z = fixed_point(field::kOffsetZ, kTexelOffsetSteps);
}

// An instruction has relative-addressing bits for two constants, handed out in operand order.
AddressingMode ConstantAddressing(const InstructionWords& words, AluOperand which) {
  // With A in a register and B and C constants, B takes the first bit and C the second. If all
  // three are constants, B and C share the second bit. The scan looks at the is_register bits
  // alone, not at how many operands the opcode takes.
  bool is_first = true;
  for (uint32_t earlier = kOperandA; earlier < which; ++earlier) {
    if (!alu_field::kOperands[earlier].is_register.Read(words)) is_first = false;
  }
  const UcodeField relative =
      is_first ? alu_field::kFirstConstantRelative : alu_field::kSecondConstantRelative;
  // The choice between address register and loop index is one field for the whole instruction, so
  // two relative constants cannot use different bases.
  if (!relative.Read(words)) return AddressingMode::Absolute;
  return alu_field::kRelativeToAddressRegister.Read(words) ? AddressingMode::AddressRegister
                                                           : AddressingMode::LoopIndex;
}

// ALU swizzles are relative to the position, and a scalar operation reads positions w and x.
Selectors DecodeAluSwizzle(uint32_t swizzle, uint32_t component_count) {
  Selectors selectors;
  // Swizzle 0 therefore means xyzw unchanged. To read x at position 1 the field must hold 3, since
  // (3 + 1) & 3 is 0.
  for (uint32_t i = 0; i < 4; ++i) selectors[i] = ((swizzle >> (2 * i)) + i) & 3;
  if (component_count == 4) return selectors;
  // Position w comes first, so a one-component operand reads w, and a two-component one reads w
  // and then x.
  return {selectors[3], selectors[0], 0, 0};
}

// DecodeScalarOperands also calls this directly, for an opcode whose operand C is a constant
// whatever its is_register bit says. The absolute-value flag is shared by the constants of an
// instruction, while negation belongs to the operand.
DecodedOperand DecodeAluConstant(const InstructionWords& words, AluOperand which,
                                 uint32_t component_count) {
  const alu_field::OperandFields& fields = alu_field::kOperands[which];
  return {
      .source = OperandSource::FloatConstant,
      .index = fields.source.Read(words),
      .addressing = ConstantAddressing(words, which),
      .is_negated = fields.negate.Read(words) != 0,
      .is_absolute_value = alu_field::kAbsoluteConstants.Read(words) != 0,
      .component_count = component_count,
      .components = DecodeAluSwizzle(fields.swizzle.Read(words), component_count),
  };
}

DecodedOperand DecodeAluOperand(const InstructionWords& words, AluOperand which,
                                uint32_t component_count) {
  const alu_field::OperandFields& fields = alu_field::kOperands[which];
  if (!fields.is_register.Read(words)) return DecodeAluConstant(words, which, component_count);
  // For a register this field packs the index together with the relative and absolute-value flags,
  // so it has to be masked; for a constant the whole field is the index.
  const uint32_t source = fields.source.Read(words);
  return {
      .index = source & kAluRegisterIndexMask,
      .addressing = RegisterAddressing(source & kAluRegisterRelative),
      .is_negated = fields.negate.Read(words) != 0,
      .is_absolute_value = (source & kAluRegisterAbsolute) != 0,
      .component_count = component_count,
      .components = DecodeAluSwizzle(fields.swizzle.Read(words), component_count),
  };
}

// Reads alu.scalar_opcode, which must be set before the call. The operands come from the C fields,
// which a three-operand vector opcode in the same instruction reads too.
void DecodeScalarOperands(const InstructionWords& words, DecodedAlu& alu) {
  const ScalarOperands operands = OpcodeInfo(alu.scalar_opcode).operands;
  if (operands == ScalarOperands::kNone) return;
  if (operands != ScalarOperands::kConstantAndRegister) {
    alu.scalar_operand_count = 1;
    alu.scalar_operands[0] =
        DecodeAluOperand(words, kOperandC, operands == ScalarOperands::kTwoComponents ? 2 : 1);
    return;
  }
  // This form squeezes two operands into the fields of one: the constant takes swizzle position w,
  // the register takes position x, and both share negation and absolute value.
  const DecodedOperand constant = DecodeAluConstant(words, kOperandC, 1);
  alu.scalar_operand_count = 2;
  alu.scalar_operands[0] = constant;
  // The register number is scattered over three fields: 3, 0 and 1 give 3 << 2 | 0 << 1 | 1 = 13.
  // Position x has a relative offset of 0, so its two swizzle bits already are the component.
  alu.scalar_operands[1] = {
      .index = alu_field::kScalarRegisterBits2To5.Read(words) << 2 |
               alu_field::kScalarRegisterBit1.Read(words) << 1 |
               alu_field::kScalarRegisterBit0.Read(words),
      .is_negated = constant.is_negated,
      .is_absolute_value = constant.is_absolute_value,
      .component_count = 1,
      .components = {alu_field::kOperands[kOperandC].swizzle.Read(words) & 3, 0, 0, 0},
  };
}

// Memory export destinations mean the same in both stages and are matched first; the remaining
// numbers depend on the shader kind. An unknown destination is logged and yields a default result,
// and decoding goes on.
DecodedResult DecodeExportTarget(uint32_t destination, ShaderKind kind) {
  if (destination == kExportAddressRegister) return {.target = ResultTarget::ExportAddress};
  // The subtraction is unsigned, so a destination below the first data register wraps to a huge
  // value and fails this single range check.
  if (destination - kExportDataRegister0 < kExportDataCount) {
    return {.target = ResultTarget::ExportData, .index = destination - kExportDataRegister0};
  }
  if (kind == ShaderKind::kVertex) {
    if (destination < kInterpolatorCount) {
      return {.target = ResultTarget::Interpolator, .index = destination};
    }
    if (destination == kExportPositionRegister) return {.target = ResultTarget::Position};
    if (destination == kExportPointSizeRegister) return {.target = ResultTarget::PointSizeEdgeKill};
  } else {
    if (destination < xenos::kColorTargetCount) {
      return {.target = ResultTarget::Color, .index = destination};
    }
    if (destination == kExportDepthRegister) return {.target = ResultTarget::Depth};
  }
  QOR_GPU_LOG_ERROR("ShaderTranslator::ParseAluInstruction: Unsupported write to export {}",
                    destination);
  return {};
}

// Both halves of an export share one destination. A component in both masks becomes 1, and one in
// neither may become 0; the vector result carries those constants.
void DecodeExportResults(const InstructionWords& words, ShaderKind kind, DecodedAlu& alu) {
  // With vector mask 0b0011, scalar mask 0b0110 and zero fill on, ones is 0b0010 and zeros is
  // 0b1000. The vector result then writes 0b1011, with y as one and w as zero, and the scalar
  // result keeps only 0b0100. The two final masks never overlap, so the order in which the halves
  // are written does not matter.
  const uint32_t vector_mask = alu_field::kVectorWriteMask.Read(words);
  const uint32_t scalar_mask = alu_field::kScalarWriteMask.Read(words);
  const uint32_t ones = vector_mask & scalar_mask;
  const uint32_t zeros =
      alu_field::kExportZeroFill.Read(words) ? kMaskXyzw & ~(vector_mask | scalar_mask) : 0;

  alu.vector_result = DecodeExportTarget(alu_field::kVectorResult.Read(words), kind);
  // Copied before the loop below so that the constant selectors stay with the vector result.
  // Sharing one decode also logs an unsupported destination once, not twice.
  alu.scalar_result = alu.vector_result;
  alu.vector_result.write_mask = vector_mask | zeros;
  alu.scalar_result.write_mask = scalar_mask & ~vector_mask;
  for (uint32_t i = 0; i < 4; ++i) {
    if (zeros & (1u << i)) alu.vector_result.components[i] = kSelectZero;
    if (ones & (1u << i)) alu.vector_result.components[i] = kSelectOne;
  }
}

// Unlike exports, the vector and scalar halves each have their own destination and mask here, and
// both may be relative.
DecodedResult DecodeRegisterResult(const InstructionWords& words, UcodeField index,
                                   UcodeField relative, UcodeField write_mask) {
  return {
      .target = ResultTarget::Register,
      .index = index.Read(words),
      .addressing = RegisterAddressing(relative.Read(words)),
      .write_mask = write_mask.Read(words),
  };
}

}  // namespace

// Clause addresses count whole instructions, not words: position 2 of a clause at address 10 is
// instruction 12. The position must stay below exec.count, as the sequence has bits only for the
// instructions of the clause.
ClauseInstruction ClauseInstructionAt(std::span<const uint32_t> ucode, const DecodedExec& exec,
                                      uint32_t position) {
  const uint32_t sequence = exec.sequence >> (position * kSequenceBitsPerInstruction);
  ClauseInstruction instruction{
      .kind = ClauseInstruction::Kind::kAlu,
      .address = exec.address + position,
      .is_serialized = (sequence & kSequenceSerialize) != 0,
      .words = InstructionAt(ucode, exec.address + position),
  };
  // The sequence bits alone separate fetches from ALU instructions. The opcode may be read only
  // after this test, because ALU words have a different layout. Every fetch opcode other than the
  // vertex fetch counts as a texture fetch, including unknown ones, which
  // ParseTextureFetchInstruction reports through an empty name.
  if (sequence & kSequenceFetch) {
    const auto opcode = static_cast<FetchOpcode>(fetch_field::kOpcode.Read(instruction.words));
    instruction.kind = opcode == FetchOpcode::kVertexFetch ? ClauseInstruction::Kind::kVertexFetch
                                                           : ClauseInstruction::Kind::kTextureFetch;
  }
  return instruction;
}

DecodedExec ParseExec(CfInstruction instruction, uint32_t cf_index) {
  DecodedExec exec;
  exec.cf_index = cf_index;
  exec.opcode = instruction.opcode();
  exec.address = instruction.Read(cf_field::kClauseAddress);
  exec.count = instruction.Read(cf_field::kClauseCount);
  exec.is_end = EndsShader(exec.opcode);
  exec.is_yield = instruction.Read(cf_field::kYield);
  exec.sequence = instruction.Read(cf_field::kSequence);
  exec.opcode_name = exec.is_end ? "exece" : "exec";
  exec.is_predicate_clean = instruction.Read(cf_field::kPredicateClean);
  // Plain execs leave with kind and condition at their defaults. After the predicate test below,
  // whatever remains is treated as a bool-constant exec, so pass only exec instructions to this
  // function.
  if (exec.opcode == CfOpcode::Exec || exec.opcode == CfOpcode::ExecEnd) return exec;

  exec.condition = instruction.Read(cf_field::kCondition);
  if (exec.opcode == CfOpcode::PredExec || exec.opcode == CfOpcode::PredExecEnd) {
    exec.kind = ExecKind::Predicate;
    return exec;
  }
  // The bool index takes the predicate-clean bit, so here the opcode carries that flag.
  exec.kind = ExecKind::BoolConstant;
  exec.opcode_name = exec.is_end ? "cexece" : "cexec";
  exec.bool_index = instruction.Read(cf_field::kBoolIndex);
  // Replaces the value read above, which for these opcodes was really part of the bool index.
  exec.is_predicate_clean =
      exec.opcode == CfOpcode::PredCleanCondExec || exec.opcode == CfOpcode::PredCleanCondExecEnd;
  return exec;
}

// The target field holds where to go when the loop is skipped; ParseLoopEnd reads the same field
// as the start of the body.
DecodedLoopStart ParseLoopStart(CfInstruction instruction, uint32_t cf_index) {
  return {
      .cf_index = cf_index,
      .loop_constant = instruction.Read(cf_field::kLoopConstant),
      .is_repeat = instruction.Read(cf_field::kLoopRepeat) != 0,
      .skip_address = instruction.Read(cf_field::kTarget),
  };
}

// The predicate condition is filled in whether or not the break is predicated, so test
// is_predicated_break before using it.
DecodedLoopEnd ParseLoopEnd(CfInstruction instruction, uint32_t cf_index) {
  return {
      .cf_index = cf_index,
      .is_predicated_break = instruction.Read(cf_field::kPredicatedBreak) != 0,
      .predicate_condition = instruction.Read(cf_field::kCondition) != 0,
      .loop_constant = instruction.Read(cf_field::kLoopConstant),
      .body_address = instruction.Read(cf_field::kTarget),
  };
}

DecodedCall ParseCall(CfInstruction instruction, uint32_t cf_index) {
  return {ParseBranch(instruction, cf_index)};
}

DecodedJump ParseJump(CfInstruction instruction, uint32_t cf_index) {
  return {ParseBranch(instruction, cf_index)};
}

// The instruction does not say which stage it belongs to, so the caller has to supply that.
DecodedAlloc ParseAlloc(CfInstruction instruction, uint32_t cf_index, bool is_vertex_shader) {
  return {
      .cf_index = cf_index,
      .kind = static_cast<AllocKind>(instruction.Read(cf_field::kAllocKind)),
      .size = instruction.Read(cf_field::kAllocSize),
      .is_vertex_shader = is_vertex_shader,
  };
}

// Numbers the slots across all fetch constants, three to each: constant 5 with sub-slot 2 is slot
// 5 * 3 + 2 = 17.
uint32_t VertexFetchSlot(const InstructionWords& words) {
  return fetch_field::kConstant.Read(words) * kVertexFetchSlotsPerConstant +
         vertex_fetch_field::kSubSlot.Read(words);
}

// `last_full_fetch` is read only for a mini fetch. The caller must update it at each full fetch,
// in program order, or later mini fetches will take their address from the wrong buffer.
DecodedVertexFetch ParseVertexFetchInstruction(const InstructionWords& words,
                                               const InstructionWords& last_full_fetch) {
  namespace field = vertex_fetch_field;
  DecodedVertexFetch fetch;
  fetch.is_mini_fetch = field::kMini.Read(words);
  fetch.opcode_name = fetch.is_mini_fetch ? "vfetch_mini" : "vfetch_full";
  fetch.is_predicated = fetch_field::kPredicated.Read(words);
  fetch.predicate_condition = fetch_field::kPredicateCondition.Read(words);
  fetch.result = DecodeFetchResult(words);
  fetch.data_format = static_cast<VertexFormat>(field::kDataFormat.Read(words));
  fetch.offset = field::kOffset.ReadSigned(words);
  fetch.exp_adjust = field::kExpAdjust.ReadSigned(words);
  fetch.prefetch_count = field::kPrefetchCount.Read(words);
  fetch.signed_normalization_mode =
      static_cast<SignedNormalization>(field::kSignedNormalization.Read(words));
  fetch.is_signed = field::kSigned.Read(words);
  fetch.is_integer = field::kInteger.Read(words);

  // A mini fetch has its own result, format and offset but inherits source register, slot, stride
  // and index rounding. Those four must be read from `full`, never from `words`.
  const InstructionWords& full = fetch.is_mini_fetch ? last_full_fetch : words;
  fetch.operands[0] = DecodeFetchSource(full, field::kSourceComponent.Read(full), 1);
  fetch.operands[1].source = OperandSource::VertexFetchConstant;
  fetch.operands[1].index = VertexFetchSlot(full);
  fetch.stride = field::kStride.Read(full);
  fetch.is_index_rounded = field::kIndexRounded.Read(full);
  return fetch;
}

DecodedTextureFetch ParseTextureFetchInstruction(const InstructionWords& words) {
  const auto opcode = static_cast<FetchOpcode>(fetch_field::kOpcode.Read(words));
  const auto dimension = static_cast<TextureDimension>(texture_fetch_field::kDimension.Read(words));
  DecodedTextureFetch fetch;
  fetch.opcode_name = TextureOpcodeName(opcode, dimension);
  // An empty name marks an opcode and dimension that have no known form. The other members then
  // hold defaults, so callers should check the name first.
  if (fetch.opcode_name.empty()) return fetch;

  fetch.opcode = opcode;
  fetch.dimension = dimension;
  fetch.is_predicated = fetch_field::kPredicated.Read(words);
  fetch.predicate_condition = fetch_field::kPredicateCondition.Read(words);
  fetch.operand_count = 1;
  fetch.operands[0] = DecodeFetchSource(words, texture_fetch_field::kSourceSwizzle.Read(words),
                                        CoordinateCount(opcode, dimension));
  // These opcodes only set state for later fetches: they have no register result and no fetch
  // constant, so the operand count stays 1 and the sampling fields are not decoded.
  if (SetsFetchState(opcode)) return fetch;

  fetch.result = DecodeFetchResult(words);
  fetch.operand_count = 2;
  fetch.operands[1].source = OperandSource::TextureFetchConstant;
  fetch.operands[1].index = fetch_field::kConstant.Read(words);
  DecodeSampling(words, fetch);
  return fetch;
}

DecodedAlu ParseAluInstruction(const InstructionWords& words, ShaderKind kind) {
  namespace field = alu_field;
  DecodedAlu alu;
  alu.vector_opcode = static_cast<VectorOpcode>(field::kVectorOpcode.Read(words));
  alu.scalar_opcode = static_cast<ScalarOpcode>(field::kScalarOpcode.Read(words));
  alu.vector_opcode_name = OpcodeInfo(alu.vector_opcode).name;
  alu.scalar_opcode_name = OpcodeInfo(alu.scalar_opcode).name;
  alu.is_predicated = field::kPredicated.Read(words);
  alu.predicate_condition = field::kPredicateCondition.Read(words);

  if (field::kExport.Read(words)) {
    DecodeExportResults(words, kind, alu);
  } else {
    alu.vector_result = DecodeRegisterResult(words, field::kVectorResult,
                                             field::kVectorResultRelative, field::kVectorWriteMask);
    alu.scalar_result = DecodeRegisterResult(words, field::kScalarResult,
                                             field::kScalarResultRelative, field::kScalarWriteMask);
  }
  // The clamp flags must come after both branches, since each branch assigns the result structs
  // whole and would wipe them.
  alu.vector_result.is_clamped = field::kVectorClamp.Read(words);
  alu.scalar_result.is_clamped = field::kScalarClamp.Read(words);

  alu.vector_operand_count = OpcodeInfo(alu.vector_opcode).OperandCount();
  for (uint32_t i = 0; i < alu.vector_operand_count; ++i) {
    alu.vector_operands[i] = DecodeAluOperand(words, static_cast<AluOperand>(i), 4);
  }
  DecodeScalarOperands(words, alu);
  return alu;
}

// Gives how many low components of a target exist; UsedWriteMask drops mask bits beyond them.
uint32_t TargetComponentCount(ResultTarget target) {
  switch (target) {
    case ResultTarget::None:
      return 0;
    case ResultTarget::Depth:
      return 1;
    case ResultTarget::PointSizeEdgeKill:
      return 3;
    default:
      return 4;
  }
}

uint32_t UsedWriteMask(const DecodedResult& result) {
  // A depth export with mask 0b1111 becomes 0b0001, as (1 << 1) - 1 is 1. Target None gives an
  // empty mask.
  return result.write_mask & ((1u << TargetComponentCount(result.target)) - 1);
}

// Maps written components back to the source components they read. Writing x from selector 2 and y
// from kSelectOne gives 0b0100: constants need no source, and a source read twice counts once.
uint32_t UsedResultComponents(const DecodedResult& result) {
  const uint32_t written = UsedWriteMask(result);
  uint32_t used = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    if ((written & (1u << i)) && result.components[i] < kSelectZero) {
      used |= 1u << result.components[i];
    }
  }
  return used;
}

// Narrows the components read to those that the opcode produces, so a result of 0 means that the
// fetch contributes nothing to its register but constants.
uint32_t TextureFetchUsedComponents(const DecodedTextureFetch& fetch) {
  const uint32_t used = UsedResultComponents(fetch.result);
  switch (fetch.opcode) {
    case FetchOpcode::kTextureFetch:
    case FetchOpcode::kGetGradients:
      return used;
    case FetchOpcode::kGetBorderColorFraction:
    case FetchOpcode::kGetComputedLod:
      return used & kMaskX;
    case FetchOpcode::kGetWeights: {
      // Indexed by the numeric value of the dimension. At value 1, a fetch with a mip filter other
      // than the two tested below can use 0b0011 | 0b1000 = 0b1011.
      constexpr uint32_t kWeightsByDimension[] = {0b0001, 0b0011, 0b0111, 0b0011};
      const bool blends_mips =
          fetch.mip_filter != TextureFilter::kPoint && fetch.mip_filter != TextureFilter::kBaseMap;
      return used & (kWeightsByDimension[static_cast<size_t>(fetch.dimension)] |
                     (blends_mips ? kMaskW : 0));
    }
    default:
      return 0;
  }
}

uint32_t MemExportStreamConstant(const DecodedAlu& alu) {
  const DecodedResult& result = alu.vector_result;
  const DecodedOperand& stream = alu.vector_operands[kOperandC];
  const DecodedOperand plain_constant{.source = OperandSource::FloatConstant,
                                      .index = stream.index};
  // The match is deliberately strict, because the caller learns only a constant's number. The
  // stream operand must equal a bare constant as a whole, so negation, absolute value or relative
  // addressing rules it out. So does a clamp, or a constant 0 or 1 in the export, which leaves a
  // source component unused.
  const bool is_setup =
      result.target == ResultTarget::ExportAddress && alu.vector_opcode == VectorOpcode::kMad &&
      UsedResultComponents(result) == kMaskXyzw && !result.is_clamped && stream == plain_constant;
  return is_setup ? stream.index : kNoStreamConstant;
}

// An empty write mask is not enough for either half. A scalar opcode other than kRetainPrev could
// still replace the previous scalar result that later instructions read, and a vector opcode may
// have a side effect without writing a register.
bool IsAluNop(const DecodedAlu& alu) {
  return alu.scalar_opcode == ScalarOpcode::kRetainPrev && !UsedWriteMask(alu.vector_result) &&
         !UsedWriteMask(alu.scalar_result) &&
         OpcodeInfo(alu.vector_opcode).side_effect == AluSideEffect::kNone;
}

}  // namespace qor::graphics
