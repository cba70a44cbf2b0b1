/*
 * Assembles shader text into microcode words. Assembler adds parsed statements in order to two
 * lists, control-flow instructions and the ALU and fetch instructions that exec clauses run, and
 * opens an exec by itself where the source gives none. Clause addresses and label targets depend
 * on the final number of control-flow instructions, so Run first calls EndShader, which may add
 * some, then ResolveAddresses, and lastly Words, which packs both lists. The statements must
 * outlive the run, because branches and labels refer back to them.
 */
#include "standin/authoring/microcode/assembler.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>

#include "common/byte_order.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/decoder.h"
#include "standin/authoring/microcode/instruction_encoder.h"
#include "standin/authoring/microcode/statement.h"

namespace authoring {
namespace {

using namespace qor::graphics;

// A clause holds as many instructions as its sequence field has room for.
constexpr uint32_t kMaxClauseLength = cf_field::kSequence.width / kSequenceBitsPerInstruction;

// A control-flow instruction whose addresses are not yet known.
struct ControlFlow {
  // An instruction is 48 bits long: the upper half of the second word must stay zero, since Words
  // ORs the next instruction into it.
  std::array<uint32_t, 2> words{};
  // For an instruction that names a label, which is then its last operand.
  const Statement* branch = nullptr;

  explicit ControlFlow(CfOpcode opcode) { set_opcode(opcode); }

  uint32_t Get(UcodeField field) const { return field.Read(words); }
  void Set(UcodeField field, uint32_t value) { field.Write(words, value); }
  CfOpcode opcode() const { return static_cast<CfOpcode>(Get(cf_field::kOpcode)); }
  void set_opcode(CfOpcode opcode) { Set(cf_field::kOpcode, static_cast<uint32_t>(opcode)); }
  // Each exec opcode that ends the shader follows the one that does not.
  void SetEndsShader(bool ends) {
    // Takes off the end step if it is there, then adds the wanted one, so repeated calls do no
    // harm. It suits exec opcodes alone.
    Set(cf_field::kOpcode, Get(cf_field::kOpcode) - EndsShader(opcode()) + ends);
  }
};

// Fails for an attribute other than `name`, which is the only one that the statement may have.
bool OnlyFlag(const Statement& statement, std::string_view name) {
  const auto flag = statement.attributes.find(name);
  const bool is_given = flag != statement.attributes.end();
  if (statement.attributes.size() != (is_given ? 1 : 0)) statement.Fail("unknown attribute");
  // An absent flag counts as false.
  return is_given && statement.Boolean(flag->second);
}

void SetBoolCondition(const Statement& statement, ControlFlow& instruction) {
  std::string_view condition = statement.operands[0];
  // Taking off the "!" must come first, so that Index sees a plain register name: "!b3" gives
  // condition 0 and index 3.
  instruction.Set(cf_field::kCondition, !Consume(condition, "!"));
  instruction.Set(cf_field::kBoolIndex, statement.Index(condition, "b", xenos::kBoolConstantCount));
}

ControlFlow PlainExec() {
  ControlFlow exec(CfOpcode::Exec);
  exec.Set(cf_field::kPredicateClean, 1);
  return exec;
}

ControlFlow EncodeExec(const Statement& statement) {
  const bool tests_bool = statement.mnemonic.starts_with('c');
  // The operand count is checked before SetBoolCondition reads the first operand.
  statement.ExpectOperands(tests_bool ? 1 : 0);
  ControlFlow exec = PlainExec();
  if (tests_bool) {
    exec.set_opcode(CfOpcode::PredCleanCondExec);
    SetBoolCondition(statement, exec);
  } else if (statement.predicate) {
    // The test above is for a predicate being present; its value, true or false, becomes the
    // condition to match.
    exec.set_opcode(CfOpcode::PredExec);
    exec.Set(cf_field::kCondition, *statement.predicate);
  }
  // Must follow the choice of opcode, because it adjusts whichever one is set.
  exec.SetEndsShader(statement.mnemonic.ends_with('e'));
  exec.Set(cf_field::kYield, OnlyFlag(statement, "Yield"));
  return exec;
}

ControlFlow EncodeBranch(const Statement& statement) {
  const bool tests_bool = statement.mnemonic == "cjmp" || statement.mnemonic == "ccall";
  statement.ExpectOperands(tests_bool ? 2 : 1);
  ControlFlow branch(statement.mnemonic.ends_with("jmp") ? CfOpcode::CondJump : CfOpcode::CondCall);
  // The target may be a label further on, so the statement is kept and ResolveAddresses looks the
  // label up once all are known.
  branch.branch = &statement;
  if (tests_bool) {
    SetBoolCondition(statement, branch);
  } else if (statement.predicate) {
    branch.Set(cf_field::kPredicated, 1);
    branch.Set(cf_field::kCondition, *statement.predicate);
  } else {
    branch.Set(cf_field::kUnconditional, 1);
  }
  return branch;
}

ControlFlow EncodeLoop(const Statement& statement) {
  statement.ExpectOperands(2);
  const bool is_start = statement.mnemonic == "loop";
  ControlFlow loop(is_start ? CfOpcode::LoopStart : CfOpcode::LoopEnd);
  // Both ends of a loop name a label as their last operand, and it is resolved just as a jump's
  // is.
  loop.branch = &statement;
  loop.Set(cf_field::kLoopConstant,
           statement.Index(statement.operands[0], "i", xenos::kLoopConstantCount));
  if (is_start) {
    loop.Set(cf_field::kLoopRepeat, OnlyFlag(statement, "Repeat"));
  } else if (statement.predicate) {
    loop.Set(cf_field::kPredicatedBreak, 1);
    loop.Set(cf_field::kCondition, *statement.predicate);
  }
  return loop;
}

ControlFlow EncodeAlloc(const Statement& statement) {
  ControlFlow alloc(CfOpcode::Alloc);
  AllocKind kind = AllocKind::kMemoryExport;
  if (const auto size = statement.attributes.find("export"); size != statement.attributes.end()) {
    // The limit is one more than the field's mask, so the largest size accepted is the mask
    // itself.
    alloc.Set(cf_field::kAllocSize,
              statement.Index(size->second, "", cf_field::kAllocSize.Mask() + 1));
  } else {
    statement.ExpectOperands(1);
    const std::string_view what = statement.operands[0];
    if (what != "position" && what != "interpolators" && what != "colors") {
      statement.Fail("unknown allocation");
    }
    // Interpolators and colours share one kind, so the two words encode alike.
    kind = what == "position" ? AllocKind::kPosition : AllocKind::kInterpolatorsOrColors;
  }
  alloc.Set(cf_field::kAllocKind, static_cast<uint32_t>(kind));
  return alloc;
}

using ControlFlowEncoder = ControlFlow (*)(const Statement&);

const std::map<std::string_view, ControlFlowEncoder>& ControlFlowEncoders() {
  static const std::map<std::string_view, ControlFlowEncoder> encoders = {
      {"exec", EncodeExec},
      {"exece", EncodeExec},
      {"cexec", EncodeExec},
      {"cexece", EncodeExec},
      {"jmp", EncodeBranch},
      {"cjmp", EncodeBranch},
      {"call", EncodeBranch},
      {"ccall", EncodeBranch},
      {"loop", EncodeLoop},
      {"endloop", EncodeLoop},
      {"alloc", EncodeAlloc},
      {"ret", [](const Statement&) { return ControlFlow(CfOpcode::Return); }},
      {"cnop", [](const Statement&) { return ControlFlow(CfOpcode::Nop); }},
  };
  return encoders;
}

class Assembler {
 public:
  std::vector<uint32_t> Run(std::span<const Statement> statements) {
    // A co-issued statement is encoded together with the one before it and then skipped. A second
    // "+" in a row, or one at the very start, reaches Add by itself and fails there.
    for (size_t i = 0; i < statements.size(); ++i) {
      const bool has_co_issue = i + 1 < statements.size() && statements[i + 1].is_co_issued;
      Add(statements[i], has_co_issue ? &statements[i + 1] : nullptr);
      if (has_co_issue) ++i;
    }
    EndShader();
    ResolveAddresses();
    return Words();
  }

 private:
  void Add(const Statement& statement, const Statement* co_issued) {
    const auto encoder = ControlFlowEncoders().find(statement.mnemonic);
    if (statement.is_co_issued) statement.Fail("\"+\" must follow a vector operation");
    if (statement.mnemonic == "label") {
      AddLabel(statement);
    } else if (statement.mnemonic == "serialize") {
      // Emits nothing; the flag waits for the next ALU or fetch instruction, even if control flow
      // comes between.
      serialize_next_ = true;
    } else if (encoder != ControlFlowEncoders().end()) {
      AddControlFlow(encoder->second(statement));
    } else if (IsFetch(statement)) {
      AddToClause(EncodeFetch(statement, vertex_slot_), kSequenceFetch);
    } else {
      // Returns early because an ALU operation is the one kind that may have a partner. Other
      // statements fall through to the check below.
      return AddToClause(EncodeAlu(statement, co_issued), 0);
    }
    if (co_issued) co_issued->Fail("\"+\" must follow a vector operation");
  }

  void AddLabel(const Statement& statement) {
    statement.ExpectOperands(1);
    // A label stands for the index of the next control-flow instruction, so two labels in a row
    // share one index.
    if (!labels_.emplace(statement.operands[0], control_flow_.size()).second) {
      statement.Fail("the label is defined twice");
    }
    // A jump can only land on a control-flow instruction, so code after the label must start a new
    // clause.
    is_clause_open_ = false;
  }

  void AddControlFlow(ControlFlow instruction) {
    is_clause_open_ = IsExecLike(instruction.opcode());
    if (is_clause_open_) {
      // For now this is the index of the clause's first instruction; ResolveAddresses adds the
      // space that control flow takes. Count and sequence are cleared because AddToClause may pass
      // a copy of a full exec.
      instruction.Set(cf_field::kClauseAddress, static_cast<uint32_t>(instructions_.size()));
      instruction.Set(cf_field::kClauseCount, 0);
      instruction.Set(cf_field::kSequence, 0);
    }
    control_flow_.push_back(instruction);
  }

  void AddToClause(const InstructionWords& words, uint32_t sequence) {
    if (!is_clause_open_) AddControlFlow(PlainExec());
    if (control_flow_.back().Get(cf_field::kClauseCount) == kMaxClauseLength) {
      // A full clause goes on in a copy with the same opcode and condition. The copy is made
      // before the end is taken off, so if the exec ended the shader, its last part now does.
      const ControlFlow continuation = control_flow_.back();
      control_flow_.back().SetEndsShader(false);
      AddControlFlow(continuation);
    }
    if (std::exchange(serialize_next_, false)) sequence |= kSequenceSerialize;

    ControlFlow& exec = control_flow_.back();
    const uint32_t position = exec.Get(cf_field::kClauseCount);
    // Instruction 0 has the lowest bits, and the shift moves each later one up by one
    // instruction's width.
    exec.Set(cf_field::kSequence,
             exec.Get(cf_field::kSequence) | sequence << (position * kSequenceBitsPerInstruction));
    exec.Set(cf_field::kClauseCount, position + 1);
    instructions_.push_back(words);
  }

  // Makes the last instruction, padding aside, an unconditional end that every label comes before.
  void EndShader() {
    size_t length = control_flow_.size();
    while (length > 0 && control_flow_[length - 1].opcode() == CfOpcode::Nop) --length;
    // A label at or past `length` points at padding or at nothing, so a jump to it would miss the
    // end.
    const bool has_trailing_label =
        std::ranges::any_of(labels_, [&](const auto& label) { return label.second >= length; });
    const CfOpcode last = length > 0 ? control_flow_[length - 1].opcode() : CfOpcode::Nop;
    // Conditional execs may be skipped and other instructions do not end a shader, so an empty
    // exec is added after them. With no statements at all, this gives one exec and one nop, three
    // words in total.
    if (has_trailing_label || (last != CfOpcode::Exec && last != CfOpcode::ExecEnd)) {
      AddControlFlow(PlainExec());
      length = control_flow_.size();
    }
    control_flow_[length - 1].SetEndsShader(true);
    // Words packs instructions in pairs, so their number must be even.
    if (control_flow_.size() % 2 != 0) control_flow_.emplace_back(CfOpcode::Nop);
  }

  void ResolveAddresses() {
    // Addresses count units of three words, the size of a control-flow pair. With four
    // control-flow instructions, the clause that starts at instruction 3 gets address 5.
    const auto pair_count = static_cast<uint32_t>(control_flow_.size() / 2);
    if (pair_count + instructions_.size() > cf_field::kClauseAddress.Mask()) {
      throw AssemblyError("the shader is too long");
    }
    for (ControlFlow& instruction : control_flow_) {
      if (IsExecLike(instruction.opcode())) {
        instruction.Set(cf_field::kClauseAddress,
                        pair_count + instruction.Get(cf_field::kClauseAddress));
      } else if (instruction.branch) {
        const auto label = labels_.find(instruction.branch->operands.back());
        if (label == labels_.end()) instruction.branch->Fail("unknown label");
        // Targets count control-flow instructions, not address units, so nothing is added here.
        instruction.Set(cf_field::kTarget, static_cast<uint32_t>(label->second));
      }
    }
  }

  std::vector<uint32_t> Words() const {
    std::vector<uint32_t> words;
    for (size_t i = 0; i < control_flow_.size(); i += 2) {
      const auto& first = control_flow_[i].words;
      const auto& second = control_flow_[i + 1].words;
      words.push_back(first[0]);
      // Two 48-bit instructions fill three words; the middle one holds the top 16 bits of the
      // first and the low 16 bits of the second.
      words.push_back(first[1] | second[0] << 16);
      words.push_back(second[0] >> 16 | second[1] << 16);
    }
    for (const InstructionWords& instruction : instructions_) {
      words.insert(words.end(), instruction.begin(), instruction.end());
    }
    return words;
  }

  std::vector<ControlFlow> control_flow_;
  std::vector<InstructionWords> instructions_;
  // The keys are views of operand text and do not own it.
  std::map<std::string_view, size_t> labels_;
  bool is_clause_open_ = false;
  bool serialize_next_ = false;
  uint32_t vertex_slot_ = 0;
};

}  // namespace

std::vector<uint32_t> AssembleShader(std::string_view source) {
  // The parsed statements are a temporary that lives until Run returns, which is as long as the
  // assembler's pointers and views need them.
  return Assembler().Run(ParseStatements(source));
}

std::vector<uint32_t> AssembleGuestShader(std::string_view source) {
  std::vector<uint32_t> words = AssembleShader(source);
  // Reverses the bytes within each word and keeps the word order: 0x11223344 becomes 0x44332211.
  for (uint32_t& word : words) word = common::ByteSwap(word);
  return words;
}

}  // namespace authoring
