/*
 * Walks a shader's microcode once in program order, writing its disassembly to the listing while
 * collecting the registers, constants, fetch bindings and exports that it uses. Run first finds
 * where the control flow ends and checks that the clauses fit, then gathers from the control flow
 * instructions and the clauses they name. Only after that can it count float constants and follow
 * memory exports along the control flow, since both need the complete gathered result. The Gather
 * methods share result_, and last_full_fetch_ carries state from one vertex fetch to the next.
 */
#include "qorlith-sdk/src/graphics/pipeline/shader/analysis.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <utility>

#include "qorlith-sdk/src/base/log.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/disassembler.h"

namespace qor::graphics {
namespace {

template <typename Word, size_t kWords>
void SetBit(std::array<Word, kWords>& bitmap, uint32_t bit) {
  constexpr uint32_t kBitsPerWord = sizeof(Word) * 8;
  // A bit past the end of the bitmap is ignored, which keeps a large index in the microcode from
  // writing outside the array.
  if (bit / kBitsPerWord < kWords) bitmap[bit / kBitsPerWord] |= Word{1} << (bit % kBitsPerWord);
}

class Analyzer {
 public:
  Analyzer(ShaderKind kind, std::span<const uint32_t> ucode, string::StringBuffer& listing)
      : kind_(kind), ucode_(ucode), listing_(listing) {}

  std::optional<UcodeAnalysis> Run(std::string& error) {
    // Must come first: CfCount is zero until the bound is known, and the listing needs the labels
    // of forward jumps before it reaches them.
    FindBoundAndLabels();
    if (!ClausesFit(error)) return std::nullopt;
    for (uint32_t cf_index = 0; cf_index < CfCount(); ++cf_index) GatherControlFlow(cf_index);
    CountFloatConstants();
    // The masks stay empty in a shader that exports no data to memory, so this loop then does
    // nothing.
    for (uint32_t cf_index = 0; cf_index < result_.memexport_cf_masks.size(); ++cf_index) {
      PropagateExportsFrom(cf_index);
    }
    // This empties result_, so an Analyzer is good for one Run.
    return std::move(result_);
  }

 private:
  uint32_t CfCount() const { return 2 * result_.cf_pair_count; }
  // A slot holds either a pair of control flow instructions or one clause instruction, and clause
  // addresses count slots.
  uint32_t SlotCount() const {
    return static_cast<uint32_t>(ucode_.size() / kInstructionWordCount);
  }

  // Nothing marks the end of the control flow: it stops where the first clause starts.
  void FindBoundAndLabels() {
    // Starts with all slots and shrinks while the loop runs, which also ends the loop. A clause at
    // slot 3 leaves pairs 0 to 2, that is control flow instructions 0 to 5.
    result_.cf_pair_count = SlotCount();
    for (uint32_t pair = 0; pair < result_.cf_pair_count; ++pair) {
      for (const uint32_t cf_index : {2 * pair, 2 * pair + 1}) {
        const CfInstruction instruction = CfInstructionAt(ucode_, cf_index);
        if (IsExecLike(instruction.opcode())) {
          result_.cf_pair_count =
              std::min(result_.cf_pair_count, instruction.Read(cf_field::kClauseAddress));
        } else if (HasTarget(instruction.opcode())) {
          result_.labels.insert(instruction.Read(cf_field::kTarget));
        }
      }
    }
  }

  // GatherExec reads clauses without checking bounds of its own, so this has to pass first. With
  // 10 slots, a clause at 8 of length 3 is refused because 11 > 10. An empty clause passes
  // whatever its address is.
  bool ClausesFit(std::string& error) const {
    for (uint32_t cf_index = 0; cf_index < CfCount(); ++cf_index) {
      const CfInstruction instruction = CfInstructionAt(ucode_, cf_index);
      if (!IsExecLike(instruction.opcode())) continue;
      const DecodedExec exec = ParseExec(instruction, cf_index);
      if (exec.count != 0 && exec.address + exec.count > SlotCount()) {
        error = fmt::format("the clause at {} (length {}) runs past the end of the microcode",
                            exec.address, exec.count);
        return false;
      }
    }
    return true;
  }

  void GatherControlFlow(uint32_t cf_index) {
    DisassembleCfPrefix(cf_index, result_.labels.contains(cf_index), listing_);
    const CfInstruction instruction = CfInstructionAt(ucode_, cf_index);
    switch (instruction.opcode()) {
      case CfOpcode::Nop:
        return DisassembleCfNop(listing_);
      case CfOpcode::LoopStart:
        return GatherLoop(ParseLoopStart(instruction, cf_index));
      case CfOpcode::LoopEnd:
        return GatherLoop(ParseLoopEnd(instruction, cf_index));
      case CfOpcode::CondCall:
        NoteCallOrReturn(cf_index);
        return GatherConditional(ParseCall(instruction, cf_index));
      case CfOpcode::CondJump:
        return GatherConditional(ParseJump(instruction, cf_index));
      case CfOpcode::Return:
        NoteCallOrReturn(cf_index);
        return Disassemble(DecodedReturn{cf_index}, listing_);
      case CfOpcode::Alloc:
        return Disassemble(ParseAlloc(instruction, cf_index, kind_ == ShaderKind::kVertex),
                           listing_);
      case CfOpcode::MarkFetchDone:
        return;
      // Opcodes without a case above are parsed as execs, so a new opcode that has no clause needs
      // its own case.
      default:
        return GatherExec(ParseExec(instruction, cf_index));
    }
  }

  // Instructions are visited in ascending order, so the one kept has the lowest index.
  void NoteCallOrReturn(uint32_t cf_index) {
    if (!result_.first_call_or_return) result_.first_call_or_return = cf_index;
  }

  void GatherLoop(const auto& loop) {
    Disassemble(loop, listing_);
    // The start and the end of a loop may both set the same bit, which changes nothing.
    result_.constants.loop_bitmap |= 1u << loop.loop_constant;
  }

  // Serves calls, jumps and execs alike. Only a condition on a bool constant marks one as used.
  void GatherConditional(const auto& instruction) {
    Disassemble(instruction, listing_);
    if (instruction.kind == ExecKind::BoolConstant) {
      SetBit(result_.constants.bool_bitmap, instruction.bool_index);
    }
  }

  void GatherExec(const DecodedExec& exec) {
    GatherConditional(exec);
    for (uint32_t position = 0; position < exec.count; ++position) {
      const ClauseInstruction instruction = ClauseInstructionAt(ucode_, exec, position);
      DisassembleClausePrefix(instruction, listing_);
      switch (instruction.kind) {
        case ClauseInstruction::Kind::kVertexFetch:
          GatherVertexFetchInformation(instruction.words, exec.cf_index);
          break;
        case ClauseInstruction::Kind::kTextureFetch:
          GatherTextureFetchInformation(instruction.words, exec.cf_index);
          break;
        case ClauseInstruction::Kind::kAlu:
          GatherAluInstructionInformation(instruction.words, exec.cf_index);
          break;
      }
    }
  }

  void GatherVertexFetchInformation(const InstructionWords& words, uint32_t cf_index) {
    // Parsing must see the previous full fetch, so last_full_fetch_ is replaced only afterwards.
    // It follows program order and carries over from one clause to the next.
    const DecodedVertexFetch fetch = ParseVertexFetchInstruction(words, last_full_fetch_);
    Disassemble(fetch, listing_);
    GatherResultInformation(fetch.result, cf_index);
    if (!fetch.is_mini_fetch) {
      last_full_fetch_ = words;
      GatherSourceOperandInformation(fetch.operands);
    }
    // A mini fetch reads the fetch constant of the full fetch before it, or of slot 0.
    GatherFetchConstant(fetch.operands[1].index / kVertexFetchSlotsPerConstant);
    // A fetch without used components adds no attribute, but it has already been noted as the last
    // full fetch, on which later mini fetches may depend.
    if (!UsedResultComponents(fetch.result)) return;

    auto& bindings = result_.vertex_bindings;
    const uint32_t slot = VertexFetchSlot(words);
    const auto binding = std::ranges::find(bindings, slot, &VertexFetchBinding::fetch_constant);
    if (binding != bindings.end()) {
      binding->attributes.push_back(fetch);
    } else {
      // The binding's index is its position in the list. Its stride comes from the first fetch
      // with used components from that slot, and later fetches only add attributes.
      bindings.push_back({static_cast<uint32_t>(bindings.size()), slot, fetch.stride, {fetch}});
    }
  }

  void GatherTextureFetchInformation(const InstructionWords& words, uint32_t cf_index) {
    const DecodedTextureFetch fetch = ParseTextureFetchInstruction(words);
    Disassemble(fetch, listing_);
    GatherResultInformation(fetch.result, cf_index);
    GatherSourceOperandInformation(std::span(fetch.operands).first(fetch.operand_count));
    if (UsedResultComponents(fetch.result)) result_.texture_results_used = true;
    // An instruction that only sets fetch state samples no texture, so it gets no binding.
    if (SetsFetchState(fetch.opcode)) return;

    auto& bindings = result_.texture_bindings;
    const uint32_t constant = fetch.operands[1].index;
    GatherFetchConstant(constant);
    const auto earlier =
        std::ranges::find(bindings, constant, &TextureFetchBinding::fetch_constant);
    // There is one entry for each fetch, but fetches of the same constant share an index:
    // constants 3, 5, 3 give indices 0, 1, 0. The size of the list therefore cannot supply the
    // next index.
    const uint32_t index =
        earlier != bindings.end() ? earlier->binding_index : next_texture_binding_++;
    bindings.push_back({index, constant, fetch});
  }

  void GatherAluInstructionInformation(const InstructionWords& words, uint32_t cf_index) {
    const DecodedAlu alu = ParseAluInstruction(words, kind_);
    Disassemble(alu, listing_);
    if (OpcodeInfo(alu.vector_opcode).side_effect == AluSideEffect::kKill ||
        OpcodeInfo(alu.scalar_opcode).side_effect == AluSideEffect::kKill) {
      result_.kills_pixels = true;
    }
    GatherResultInformation(alu.vector_result, cf_index);
    GatherResultInformation(alu.scalar_result, cf_index);
    GatherSourceOperandInformation(alu.VectorOperands());
    GatherSourceOperandInformation(alu.ScalarOperands());

    // Only a write to the export address can name a stream constant. When none can be extracted,
    // the error is logged and the analysis goes on without it.
    if (alu.vector_result.target != ResultTarget::ExportAddress) return;
    if (const uint32_t constant = MemExportStreamConstant(alu); constant != kNoStreamConstant) {
      result_.memexport_stream_constants.insert(constant);
    } else {
      QOR_GPU_LOG_ERROR(
          "ShaderTranslator::GatherAluInstructionInformation: Couldn't extract memexport stream "
          "constant index");
    }
  }

  void GatherResultInformation(const DecodedResult& result, uint32_t cf_index) {
    // A result that writes no component leaves no trace, not even in the register bound.
    const uint32_t written = UsedWriteMask(result);
    if (!written) return;
    switch (result.target) {
      case ResultTarget::Register:
        GatherRegister(result.index, result.addressing);
        break;
      case ResultTarget::Interpolator:
        result_.interpolators_written |= 1u << result.index;
        break;
      case ResultTarget::PointSizeEdgeKill:
        // Keeps the mask of written components, where the neighbouring cases record the index of
        // the target.
        result_.point_size_edge_kill_written |= written;
        break;
      case ResultTarget::ExportData:
        result_.memexport_em_written |= 1u << result.index;
        // Sizes the table at the first export. Later calls ask for the same size and keep the
        // masks already in it.
        result_.memexport_cf_masks.resize(CfCount());
        result_.memexport_cf_masks[cf_index].written |= 1u << result.index;
        break;
      case ResultTarget::Color:
        result_.color_targets_written |= 1u << result.index;
        break;
      case ResultTarget::Depth:
        result_.writes_depth = true;
        break;
      default:
        break;
    }
  }

  void GatherSourceOperandInformation(std::span<const DecodedOperand> operands) {
    ConstantUsage& constants = result_.constants;
    for (const DecodedOperand& operand : operands) {
      if (operand.source == OperandSource::Register) {
        GatherRegister(operand.index, operand.addressing);
      } else if (operand.source == OperandSource::VertexFetchConstant) {
        SetBit(constants.vertex_fetch_bitmap, operand.index);
      } else if (operand.source == OperandSource::FloatConstant) {
        SetBit(constants.float_bitmap, operand.index);
        // One relative operand is enough to set this for the whole shader, and CountFloatConstants
        // then treats all constants as used.
        constants.float_dynamic_addressing |= operand.addressing != AddressingMode::Absolute;
      }
    }
  }

  void GatherFetchConstant(uint32_t constant) {
    if (constant < xenos::kTextureFetchConstantCount) {
      result_.constants.fetch_constant_mask |= 1u << constant;
    }
  }

  void GatherRegister(uint32_t index, AddressingMode addressing) {
    if (addressing == AddressingMode::Absolute) {
      // The bound is one past the highest register, so register 5 gives 6. A relative index does
      // not tell which register is reached, hence the separate flag.
      result_.register_bound = std::max(result_.register_bound, index + 1);
    } else {
      result_.dynamic_register_addressing = true;
    }
  }

  void CountFloatConstants() {
    ConstantUsage& constants = result_.constants;
    // Has to precede the counting, so that float_count and float_runs describe the filled bitmap.
    if (constants.float_dynamic_addressing) constants.float_bitmap.fill(UINT64_MAX);
    for (const uint64_t word : constants.float_bitmap) constants.float_count += std::popcount(word);
    for (uint32_t word = 0; word < constants.float_bitmap.size(); ++word) {
      for (uint64_t bits = constants.float_bitmap[word]; bits != 0;) {
        const auto first = static_cast<uint16_t>(std::countr_zero(bits));
        const auto count = static_cast<uint16_t>(std::countr_one(bits >> first));
        // A run that reaches the top of a word goes on in the next one.
        if (!constants.float_runs.empty() && first == 0 &&
            constants.float_runs.back().first + constants.float_runs.back().count == word * 64) {
          constants.float_runs.back().count += count;
        } else {
          constants.float_runs.push_back({static_cast<uint16_t>(word * 64 + first), count});
        }
        // For bits 0b01101100, first is 2 and count is 2. Adding 0b100 gives 0b01110000, and the
        // AND leaves 0b01100000, the next run. In a full word the sum wraps to 0, which ends the
        // loop.
        bits &= bits + (uint64_t{1} << first);  // The carry clears the run.
      }
    }
  }

  // Marks every instruction that the data written by `source` can reach before an alloc sends it.
  void PropagateExportsFrom(uint32_t source) {
    auto& masks = result_.memexport_cf_masks;
    // A subroutine is not followed, so a call may have written any of the registers.
    const bool is_call = CfInstructionAt(ucode_, source).opcode() == CfOpcode::CondCall;
    const uint8_t mask = is_call ? result_.memexport_em_written : masks[source].written;
    // Returns for a source that writes nothing, and for one that earlier walks have already
    // reached with the same bits, since they went on to its successors.
    if ((masks[source].before & mask) == mask) return;

    std::vector<uint32_t> pending;
    // Starts at the successors, so the source itself is marked only when a loop leads back to it.
    AppendSuccessors(source, pending);
    while (!pending.empty()) {
      const uint32_t cf_index = pending.back();
      pending.pop_back();
      if (cf_index >= CfCount()) {
        // Data that gets here reaches the end of the shader with no alloc after it.
        result_.memexport_em_before_end |= mask;
      } else if ((masks[cf_index].before & mask) != mask) {
        // Bits are only ever added, and an instruction that has them all is not expanded again, so
        // the walk ends even when the control flow loops.
        masks[cf_index].before |= mask;
        AppendSuccessors(cf_index, pending);
      }
    }
  }

  // Any index past the program, a wild target included, stands for the end of the shader.
  void AppendSuccessors(uint32_t cf_index, std::vector<uint32_t>& successors) const {
    const CfInstruction instruction = CfInstructionAt(ucode_, cf_index);
    const CfOpcode opcode = instruction.opcode();
    // An ending opcode other than ExecEnd also falls through below, so both outcomes are followed.
    if (EndsShader(opcode)) successors.push_back(CfCount());
    if (HasTarget(opcode)) successors.push_back(instruction.Read(cf_field::kTarget));
    // An alloc is marked as reached, but the walk does not pass it. A conditional jump has two
    // successors, its target and the next instruction, and an unconditional one only its target.
    const bool stops = opcode == CfOpcode::ExecEnd || opcode == CfOpcode::Return ||
                       opcode == CfOpcode::Alloc ||
                       (opcode == CfOpcode::CondJump && instruction.Read(cf_field::kUnconditional));
    if (!stops) successors.push_back(cf_index + 1);
  }

  const ShaderKind kind_;
  const std::span<const uint32_t> ucode_;
  string::StringBuffer& listing_;
  UcodeAnalysis result_;
  InstructionWords last_full_fetch_{};
  // Counts the distinct constants among the texture bindings.
  uint32_t next_texture_binding_ = 0;
};

}  // namespace

// Counts the used constants below this one, which is its place when only used constants are
// stored. With 2, 5 and 70 in use, constant 70 has no lower bits set in word 1 and two in word 0,
// so its index is 2. The constant must lie within the bitmap, and an unused one gets a number too.
uint32_t ConstantUsage::PackedFloatIndex(uint32_t constant) const {
  const uint64_t lower_bits = (uint64_t{1} << (constant % 64)) - 1;
  uint32_t rank = std::popcount(float_bitmap[constant / 64] & lower_bits);
  for (uint32_t word = 0; word < constant / 64; ++word) rank += std::popcount(float_bitmap[word]);
  return rank;
}

// On failure error holds the reason and the listing is untouched, because the clauses are checked
// before any disassembly.
std::optional<UcodeAnalysis> AnalyzeMicrocode(ShaderKind kind, std::span<const uint32_t> ucode,
                                              string::StringBuffer& listing, std::string& error) {
  return Analyzer(kind, ucode, listing).Run(error);
}

}  // namespace qor::graphics
