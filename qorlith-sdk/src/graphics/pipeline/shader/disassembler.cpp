/*
 * Turns decoded instructions into lines of listing text appended to a StringBuffer, keeping no
 * state between calls. The caller writes a prefix first, DisassembleCfPrefix for control flow or
 * DisassembleClausePrefix for a clause instruction, and then the Disassemble overload for the
 * record, which ends its own line. The bodies share the small printers for indices, results,
 * operands and predicates, so one notation holds throughout. Modifiers that equal their defaults
 * are mostly left out, so a printed modifier is one that changes something.
 */
#include "qorlith-sdk/src/graphics/pipeline/shader/disassembler.h"

#include <fmt/format.h>

#include <iterator>
#include <string_view>
#include <utility>

namespace qor::graphics {
namespace {

using string::StringBuffer;

// Indexed directly by selector: 0 to 3 give x to w, kSelectZero (4) gives '0' and kSelectOne (5)
// gives '1'. A selector above 5 would read past the end.
constexpr std::string_view kSelectorLetters = "xyzw01";
constexpr char kClauseIndent[] = "   ";
// Sixteen columns, as many as the 13 of the clause prefix plus the 3 of kClauseIndent, so the
// scalar half lines up under the vector half while addresses have at most four digits.
constexpr char kCoIssueIndent[] = "              + ";
// Six blanks, the width of " (p0) " and "(!p0) ", so opcodes start in the same column with or
// without a predicate.
constexpr char kNotPredicated[] = "      ";

// The buffer takes zero-terminated texts only, and names and formatted numbers are views.
template <typename... Args>
void Print(StringBuffer& out, fmt::format_string<Args...> format, Args&&... args) {
  fmt::memory_buffer text;
  fmt::format_to(std::back_inserter(text), format, std::forward<Args>(args)...);
  // format_to adds no terminator, and without this one Append would read past the formatted text.
  text.push_back('\0');
  out.Append(text.data());
}

const char* Predication(bool is_predicated, bool condition) {
  if (!is_predicated) return kNotPredicated;
  return condition ? " (p0) " : "(!p0) ";
}

void PrintIndex(uint32_t index, AddressingMode addressing, bool bracketed, StringBuffer& out) {
  // A relative index is bracketed whatever the caller asks, as in c[5+a0] or r[2+aL]. `bracketed`
  // matters only for an absolute index, where it keeps the number apart from a preceding "_abs",
  // as in c_abs[5].
  if (addressing != AddressingMode::Absolute) {
    Print(out, "[{}+{}]", index, addressing == AddressingMode::LoopIndex ? "aL" : "a0");
  } else if (bracketed) {
    Print(out, "[{}]", index);
  } else {
    Print(out, "{}", index);
  }
}

void PrintResult(const DecodedResult& result, StringBuffer& out) {
  struct TargetName {
    const char* name;
    bool has_index;
  };
  // In the order of ResultTarget.
  constexpr TargetName kTargets[] = {
      {"", false},   {"r", true},  {"o", true},  {"oPos", false},   {"oPts", false},
      {"eA", false}, {"eM", true}, {"oC", true}, {"oDepth", false},
  };
  // The target's enum value is the array index, so a new ResultTarget needs its entry at the same
  // position here.
  const TargetName& target = kTargets[static_cast<size_t>(result.target)];
  out.Append(target.name);
  if (target.has_index) PrintIndex(result.index, result.addressing, false, out);

  // No suffix means that all four components are written unswizzled. Otherwise there is one
  // character per component, with '_' for an unwritten one: mask 0b0101 with identity selectors
  // gives ".x_z_", and a full mask with selectors {0, 0, 4, 5} gives ".xx01". An empty mask is
  // shortened to "._".
  if (result.write_mask == kMaskXyzw && result.components == kIdentitySelectors) return;
  out.Append('.');
  if (result.write_mask == 0) return out.Append('_');
  for (uint32_t i = 0; i < 4; ++i) {
    out.Append(result.write_mask & (1u << i) ? kSelectorLetters[result.components[i]] : '_');
  }
}

void PrintOperand(const DecodedOperand& operand, StringBuffer& out) {
  if (operand.is_negated) out.Append('-');
  // Fetch constants get no letter here; the fetch overloads print those slots themselves as vf or
  // tf.
  if (operand.source == OperandSource::Register) out.Append('r');
  if (operand.source == OperandSource::FloatConstant) out.Append('c');
  if (operand.is_absolute_value) out.Append("_abs");
  PrintIndex(operand.index, operand.addressing, operand.is_absolute_value, out);

  // Only a full four-component identity swizzle is dropped. A one-component operand that reads x
  // still prints ".x", so the operand's width stays visible.
  if (operand.HasIdentitySwizzle()) return;
  out.Append('.');
  for (uint32_t i = 0; i < operand.component_count; ++i) {
    out.Append(kSelectorLetters[operand.components[i]]);
  }
}

void PrintBranch(const DecodedBranch& branch, std::string_view name, StringBuffer& out) {
  // Only a predicate fills this column. A bool constant leaves it blank and shows its condition in
  // the operands instead: a "jmp" to 12 taken when bool 3 is false prints "cjmp !b3, L12".
  out.Append(Predication(branch.kind == ExecKind::Predicate, branch.condition));
  if (branch.kind == ExecKind::BoolConstant) {
    Print(out, "c{} {}b{}, L{}\n", name, branch.condition ? "" : "!", branch.bool_index,
          branch.target);
  } else {
    Print(out, "{} L{}\n", name, branch.target);
  }
}

void PrintSampling(const DecodedTextureFetch& fetch, StringBuffer& out) {
  // The fetch constant supplies the filter unless the instruction overrides it, so only overrides
  // are printed.
  const auto filter = [&](std::string_view name, TextureFilter value) {
    if (value != TextureFilter::kUseFetchConstant) {
      Print(out, ", {}={}", name, TextureFilterName(value));
    }
  };
  const auto number = [&](std::string_view name, float value) {
    if (value != 0.0f) Print(out, ", {}={:g}", name, value);
  };
  if (!fetch.fetch_valid_only) out.Append(", FetchValidOnly=false");
  if (fetch.unnormalized_coordinates) out.Append(", UnnormalizedTextureCoords=true");
  filter("MagFilter", fetch.mag_filter);
  filter("MinFilter", fetch.min_filter);
  filter("MipFilter", fetch.mip_filter);
  if (fetch.aniso_filter != AnisoFilter::kUseFetchConstant) {
    Print(out, ", AnisoFilter={}", AnisoFilterName(fetch.aniso_filter));
  }
  filter("VolMagFilter", fetch.vol_mag_filter);
  filter("VolMinFilter", fetch.vol_min_filter);
  if (!fetch.use_computed_lod) out.Append(", UseComputedLOD=false");
  if (fetch.use_register_lod) out.Append(", UseRegisterLOD=true");
  if (fetch.use_register_gradients) out.Append(", UseRegisterGradients=true");
  number("LODBias", fetch.lod_bias);
  number("OffsetX", fetch.offset_x);
  // These comparisons rely on TextureDimension rising from 1D through 2D to 3D. An offset on an
  // axis that the dimension lacks is not shown.
  if (fetch.dimension >= TextureDimension::k2D) number("OffsetY", fetch.offset_y);
  if (fetch.dimension >= TextureDimension::k3D) number("OffsetZ", fetch.offset_z);
}

// An unused half of an ALU instruction is left out only in the one form that the console's
// assembler gives it, so that the listing loses nothing.
bool IsDefaultResult(const DecodedResult& result) {
  if (result.write_mask != 0 || result.is_clamped) return false;
  // A register result must also be plain r0. An empty mask on r3 is not the default form, so that
  // half is printed and the r3 stays in the listing.
  return result.target != ResultTarget::Register ||
         (result.index == 0 && result.addressing == AddressingMode::Absolute);
}

bool IsDefaultScalarNop(const DecodedAlu& alu) {
  return alu.scalar_opcode == ScalarOpcode::kRetainPrev && IsDefaultResult(alu.scalar_result);
}

bool IsDefaultVectorNop(const DecodedAlu& alu) {
  // A default DecodedOperand is plain r0 with the identity swizzle, so the form matched is a max
  // of r0 with r0 that writes nothing. A max of r1 with r1 that writes nothing is just as idle,
  // but is still printed.
  if (alu.vector_opcode != VectorOpcode::kMax || !IsDefaultResult(alu.vector_result) ||
      alu.vector_operands[0] != DecodedOperand() || alu.vector_operands[1] != DecodedOperand()) {
    return false;
  }
  // One half of an export must remain to name its destination.
  return alu.vector_result.target == ResultTarget::Register || !IsDefaultScalarNop(alu);
}

void PrintOperation(std::string_view name, const DecodedResult& result,
                    std::span<const DecodedOperand> operands, StringBuffer& out) {
  Print(out, "{}", name);
  out.Append(result.is_clamped ? "_sat " : " ");
  PrintResult(result, out);
  for (const DecodedOperand& operand : operands) {
    out.Append(", ");
    PrintOperand(operand, out);
  }
  out.Append('\n');
}

}  // namespace

void DisassembleCfPrefix(uint32_t cf_index, bool is_label, StringBuffer& out) {
  // The label carries the undivided index, as branch and loop targets do, while the address counts
  // instructions in pairs: index 5 is labelled L5 and addressed 2.1.
  if (is_label) Print(out, "                label L{}\n", cf_index);
  Print(out, "/* {:4d}.{} */ ", cf_index / 2, cf_index % 2);
}

void DisassembleClausePrefix(const ClauseInstruction& instruction, StringBuffer& out) {
  Print(out, "/* {:4d}   */ ", instruction.address);
  // "serialize" takes a line of its own, and the 13 blanks after it stand in for the address, so
  // the instruction begins in its usual column.
  if (instruction.is_serialized) out.Append("         serialize\n             ");
}

void DisassembleCfNop(StringBuffer& out) {
  out.Append("      cnop\n");
}

void Disassemble(const DecodedExec& exec, StringBuffer& out) {
  const bool tests_bool = exec.kind == ExecKind::BoolConstant;
  out.Append(Predication(exec.kind == ExecKind::Predicate, exec.condition));
  Print(out, "{}", exec.opcode_name);
  if (tests_bool) Print(out, " {}b{}", exec.condition ? "" : "!", exec.bool_index);
  // The comma is needed only after a bool operand: "b3, Yield=true", but plain " Yield=true"
  // without one.
  if (exec.is_yield) out.Append(tests_bool ? ", Yield=true" : " Yield=true");
  if (!exec.is_predicate_clean) out.Append("    // PredicateClean=false");
  out.Append('\n');
}

void Disassemble(const DecodedLoopStart& loop, StringBuffer& out) {
  Print(out, "      loop i{}, L{}{}\n", loop.loop_constant, loop.skip_address,
        loop.is_repeat ? ", Repeat=true" : "");
}

void Disassemble(const DecodedLoopEnd& loop, StringBuffer& out) {
  Print(out, "{}endloop i{}, L{}\n",
        Predication(loop.is_predicated_break, loop.predicate_condition), loop.loop_constant,
        loop.body_address);
}

void Disassemble(const DecodedCall& call, StringBuffer& out) {
  PrintBranch(call, "call", out);
}

void Disassemble(const DecodedJump& jump, StringBuffer& out) {
  PrintBranch(jump, "jmp", out);
}

void Disassemble(const DecodedReturn&, StringBuffer& out) {
  out.Append("      ret\n");
}

void Disassemble(const DecodedAlloc& alloc, StringBuffer& out) {
  out.Append("      alloc ");
  switch (alloc.kind) {
    case AllocKind::kNone:
      break;
    case AllocKind::kPosition:
      out.Append("position");
      break;
    case AllocKind::kInterpolatorsOrColors:
      out.Append(alloc.is_vertex_shader ? "interpolators" : "colors");
      break;
    case AllocKind::kMemoryExport:
      // The size is shown for memory exports only; for the other kinds it is dropped.
      Print(out, "export = {}", alloc.size);
      break;
  }
  out.Append('\n');
}

void Disassemble(const DecodedVertexFetch& fetch, StringBuffer& out) {
  Print(out, "{}{}{} ", kClauseIndent, Predication(fetch.is_predicated, fetch.predicate_condition),
        fetch.opcode_name);
  PrintResult(fetch.result, out);
  // A mini fetch takes its index register, slot, stride and rounding from the last full fetch, so
  // they are not repeated on its line. Malformed words can name a slot one past the last; the
  // subtraction below then wraps, and the signed cast prints it as vf-1.
  if (!fetch.is_mini_fetch) {
    out.Append(", ");
    PrintOperand(fetch.operands[0], out);
    // Vertex buffers are numbered down from the last slot, away from the textures.
    Print(out, ", vf{}",
          static_cast<int32_t>(xenos::kVertexFetchConstantCount - 1 - fetch.operands[1].index));
    if (fetch.is_index_rounded) out.Append(", RoundIndex=true");
  }
  if (fetch.exp_adjust) Print(out, ", ExpAdjust={}", fetch.exp_adjust);
  if (fetch.offset) Print(out, ", Offset={}", fetch.offset);
  // A format without a name is printed as its number, so an unknown value still shows; kUndefined
  // alone is omitted.
  if (const std::string_view name = VertexFormatName(fetch.data_format); !name.empty()) {
    Print(out, ", DataFormat={}", name);
  } else if (fetch.data_format != VertexFormat::kUndefined) {
    Print(out, ", DataFormat={}", static_cast<uint32_t>(fetch.data_format));
  }
  if (!fetch.is_mini_fetch && fetch.stride) Print(out, ", Stride={}", fetch.stride);
  if (fetch.is_signed) out.Append(", Signed=true");
  if (fetch.is_integer) out.Append(", NumFormat=integer");
  // The field holds the count minus one, so a stored 3 prints 4, and a stored 0, a single
  // prefetch, is omitted.
  if (fetch.prefetch_count) Print(out, ", PrefetchCount={}", fetch.prefetch_count + 1);
  out.Append('\n');
}

void Disassemble(const DecodedTextureFetch& fetch, StringBuffer& out) {
  Print(out, "{}{}{} ", kClauseIndent, Predication(fetch.is_predicated, fetch.predicate_condition),
        fetch.opcode_name);
  if (fetch.result.target != ResultTarget::None) {
    PrintResult(fetch.result, out);
    out.Append(", ");
  }
  PrintOperand(fetch.operands[0], out);
  if (fetch.operand_count == 2) Print(out, ", tf{}", fetch.operands[1].index);
  PrintSampling(fetch, out);
  out.Append('\n');
}

void Disassemble(const DecodedAlu& alu, StringBuffer& out) {
  const char* predication = Predication(alu.is_predicated, alu.predicate_condition);
  const bool has_vector = !IsDefaultVectorNop(alu);
  const bool has_scalar = !IsDefaultScalarNop(alu);
  out.Append(kClauseIndent);
  out.Append(predication);
  // Both halves can be default only when the vector result is a register, because
  // IsDefaultVectorNop keeps the vector half of an export whose scalar half is idle.
  if (!has_vector && !has_scalar) out.Append("nop\n");
  if (has_vector) {
    PrintOperation(alu.vector_opcode_name, alu.vector_result, alu.VectorOperands(), out);
  }
  // The '+' marks a scalar half issued with the vector half above it, and the predicate is
  // repeated because it governs both. A scalar half alone follows the first indent without a '+'.
  if (has_vector && has_scalar) {
    out.Append(kCoIssueIndent);
    out.Append(predication);
  }
  if (has_scalar) {
    PrintOperation(alu.scalar_opcode_name, alu.scalar_result, alu.ScalarOperands(), out);
  }
}

}  // namespace qor::graphics
