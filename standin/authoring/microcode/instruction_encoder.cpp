/*
 * Turns a parsed Statement, or a vector and scalar pair, into the bits of one instruction.
 * ParseReference splits registers, constants and results of both kinds into name, index and
 * swizzle, and mistakes end in Statement::Fail. An AluEncoder collects one or two ALU statements
 * through Add, vector half first, and completes the write masks in Finish, because they depend on
 * both halves. Fetches write straight into zeroed words and look up their attributes in a table.
 * The vertex slot is the one piece of state that outlives a call: the caller carries it from a
 * full fetch to the mini fetches after it.
 */
#include "standin/authoring/microcode/instruction_encoder.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "qorlith-sdk/src/graphics/pipeline/shader/decoder.h"

namespace authoring {
namespace {

using namespace qor::graphics;

// --- Operands and results ---

// A name such as "r3" or "c_abs[3+a0]", and what follows its point.
struct Reference {
  std::string_view name;
  // Stays 0 for a name without a number, such as "oPos", so that ExportRegister can add it to any
  // first register.
  uint32_t index = 0;
  AddressingMode addressing = AddressingMode::Absolute;
  std::string_view swizzle;
};

// "c_abs[3+a0].xy" yields the name "c_abs", index 3, AddressRegister and the swizzle "xy". The
// letters of the swizzle are left unchecked, because ALU results, operands and fetch results each
// read them differently.
Reference ParseReference(const Statement& statement, std::string_view text) {
  Reference reference;
  if (const size_t point = text.find('.'); point != std::string_view::npos) {
    reference.swizzle = text.substr(point + 1);
    text = text.substr(0, point);
  }
  if (reference.swizzle.size() > 4) statement.Fail("a swizzle has at most four components");
  reference.name = text.substr(0, text.find_first_of("[0123456789"));
  text.remove_prefix(reference.name.size());
  if (text.empty()) return reference;

  if (text.starts_with('[') && text.ends_with(']')) text = text.substr(1, text.size() - 2);
  // The suffix has to come off before Index, which wants nothing but the number.
  if (text.ends_with("+aL")) reference.addressing = AddressingMode::LoopIndex;
  if (text.ends_with("+a0")) reference.addressing = AddressingMode::AddressRegister;
  if (reference.addressing != AddressingMode::Absolute) text.remove_suffix(3);
  const bool is_constant = reference.name.starts_with('c');
  if (!is_constant && reference.addressing == AddressingMode::AddressRegister) {
    statement.Fail("only constants can be relative to a0");
  }
  reference.index =
      statement.Index(text, "", is_constant ? kStageFloatConstantCount : kShaderRegisterCount);
  return reference;
}

// The position in `letters` is the selector: 'z' in "xyzw" is 2, and '1' in the fetch alphabet
// "xyzw01" is 5.
uint32_t Selector(const Statement& statement, char letter, std::string_view letters) {
  const size_t selector = letters.find(letter);
  if (selector == std::string_view::npos) statement.Fail(fmt::format("unexpected '{}'", letter));
  return static_cast<uint32_t>(selector);
}

// Taking "c" or "r" and then "_abs" off the name must leave nothing, so "rx3" and "oC0" are
// refused.
DecodedOperand ParseOperand(const Statement& statement, std::string_view text) {
  DecodedOperand operand;
  operand.is_negated = Consume(text, "-");
  Reference reference = ParseReference(statement, text);
  if (Consume(reference.name, "c")) {
    operand.source = OperandSource::FloatConstant;
  } else if (!Consume(reference.name, "r")) {
    statement.Fail("an operand is a register or a float constant");
  }
  operand.is_absolute_value = Consume(reference.name, "_abs");
  if (!reference.name.empty()) statement.Fail("an operand is a register or a float constant");
  operand.index = reference.index;
  operand.addressing = reference.addressing;
  // ".xy" becomes x, y, y, y. Without a swizzle the components keep the defaults of
  // DecodedOperand.
  for (size_t i = 0; i < 4 && !reference.swizzle.empty(); ++i) {
    const char letter = reference.swizzle[std::min(i, reference.swizzle.size() - 1)];
    operand.components[i] = Selector(statement, letter, "xyzw");
  }
  return operand;
}

// --- ALU ---

struct AluMask {
  // One bit per component, x lowest. `values` come from the operation, while `zeros` and `ones`
  // are constants that an export asks for.
  uint32_t values = 0;
  uint32_t zeros = 0;
  uint32_t ones = 0;
};

// Letters count by name and digits by position: ".yw" and "._y_w" both give values 0b1010, while
// ".xy01" gives values 0b0011, zeros 0b0100 and ones 0b1000.
AluMask ParseAluMask(const Statement& statement, std::string_view letters) {
  if (letters.empty()) return {.values = kMaskXyzw};
  AluMask mask;
  for (size_t position = 0; position < letters.size(); ++position) {
    if (letters[position] == '0') {
      mask.zeros |= 1u << position;
    } else if (letters[position] == '1') {
      mask.ones |= 1u << position;
    } else if (letters[position] != '_') {
      const uint32_t component = Selector(statement, letters[position], "xyzw");
      // The shift leaves this component and the higher ones already taken, so letters must rise
      // without repeats: ".xz" passes, ".zx" and ".xx" fail.
      if (mask.values >> component) statement.Fail("an ALU result has a mask, not a swizzle");
      mask.values |= 1u << component;
    }
  }
  return mask;
}

uint32_t ExportRegister(const Statement& statement, const Reference& result) {
  // The index in the text counts from the first register, so "oC2" is 2 and "eM1" is
  // kExportDataRegister0 + 1.
  constexpr std::pair<std::string_view, uint32_t> kFirstRegisters[] = {
      {"o", 0},
      {"oC", 0},
      {"eA", kExportAddressRegister},
      {"eM", kExportDataRegister0},
      {"oDepth", kExportDepthRegister},
      {"oPos", kExportPositionRegister},
      {"oPts", kExportPointSizeRegister},
  };
  for (const auto& [name, first] : kFirstRegisters) {
    if (name == result.name) return first + result.index;
  }
  statement.Fail("unknown result");
}

// If two numbers share a name, the lower one is returned. AddConstantAndRegister needs that one,
// since it puts a register bit into bit 0 of the opcode.
template <typename Opcode>
std::optional<Opcode> FindAluOpcode(std::string_view name, uint32_t opcode_count) {
  for (uint32_t number = 0; number < opcode_count; ++number) {
    if (OpcodeInfo(static_cast<Opcode>(number)).name == name) return static_cast<Opcode>(number);
  }
  return std::nullopt;
}

// The two halves of an ALU instruction, and its operands, share many bits. Each claims the fields
// that it needs, and two claims that disagree are an error.
class AluEncoder {
 public:
  AluEncoder() {
    // An unused half is "max r0._, r0, r0" or "retain_prev r0._".
    alu_field::kVectorOpcode.Write(words_, static_cast<uint32_t>(VectorOpcode::kMax));
    // Both default opcodes are written but not claimed, so a later Add can replace them.
    alu_field::kScalarOpcode.Write(words_, static_cast<uint32_t>(ScalarOpcode::kRetainPrev));
    // An unused operand must read as a register, because AddConstant looks at this bit to tell
    // whether a constant came earlier.
    for (const auto& operand : alu_field::kOperands) operand.is_register.Write(words_, 1);
  }

  // Works on its own copy, to which "mov" appends an operand. The vector half must be added before
  // the scalar one, as AddConstant depends on the operands already encoded.
  void Add(Statement statement) {
    statement_ = std::move(statement);
    if (!statement_.attributes.empty()) statement_.Fail("ALU operations have no attributes");
    // A half without a predicate claims neither field, so "(p0)" on one half holds for the whole
    // instruction. "(p0)" on one and "(!p0)" on the other fail in Claim.
    if (statement_.predicate) {
      Claim(alu_field::kPredicated, 1);
      Claim(alu_field::kPredicateCondition, *statement_.predicate);
    }
    std::string_view name = statement_.mnemonic;
    const bool is_clamped = name.ends_with("_sat");
    if (is_clamped) name.remove_suffix(4);

    // Claims no opcode and leaves the masks empty, so the defaults stay and write nothing.
    if (name == "nop") return statement_.ExpectOperands(0);
    if (name == "mov") {
      statement_.ExpectOperands(2);
      // A copy is the maximum of a value and itself: "mov r0, c1" is encoded as "max r0, c1, c1".
      statement_.operands.push_back(statement_.operands[1]);
      return AddVector(VectorOpcode::kMax, is_clamped);
    }
    // No operand needs to be added here: the one letter of "movs r0.x, r1.w" reaches both inputs
    // of the scalar maximum through AddScalar.
    if (name == "movs") return AddScalar(ScalarOpcode::kMaxs, is_clamped);
    if (const auto opcode = FindAluOpcode<VectorOpcode>(name, kVectorOpcodeCount)) {
      return AddVector(*opcode, is_clamped);
    }
    if (const auto opcode = FindAluOpcode<ScalarOpcode>(name, kScalarOpcodeCount)) {
      return AddScalar(*opcode, is_clamped);
    }
    statement_.Fail("unknown instruction");
  }

  // Call it once, after the last Add. For a lone "mov o0.xy01, r3" the vector mask becomes 0b1011
  // and the scalar mask 0b1000: w is in both and turns into 1, z is in neither and is filled with
  // 0.
  InstructionWords Finish() {
    // A component in both masks of an export becomes 1, and on request one in neither becomes 0.
    const uint32_t ones = vector_mask_.ones | scalar_mask_.ones;
    const uint32_t zeros = vector_mask_.zeros | scalar_mask_.zeros;
    Claim(alu_field::kVectorWriteMask, vector_mask_.values | ones);
    Claim(alu_field::kScalarWriteMask, scalar_mask_.values | ones);
    if ((ones | zeros) && !alu_field::kExport.Read(words_)) {
      statement_.Fail("only exports can write 0 and 1");
    }
    if (zeros) {
      // Zero fill reaches each component that neither mask has, so one that the text leaves out,
      // as in "o0.x0", would become 0 unasked.
      if ((zeros | ones | vector_mask_.values | scalar_mask_.values) != kMaskXyzw) {
        statement_.Fail("an export that writes 0 must write all four components");
      }
      Claim(alu_field::kExportZeroFill, 1);
    }
    return words_;
  }

 private:
  // The scalar operand lies in the fields of the third vector operand. Beside a three-operand
  // operation such as "mad", the two must therefore encode to the same bits.
  static constexpr size_t kScalarOperand = 2;

  // `claimed_` has the layout of `words_`, with ones wherever a value was claimed, so a clash
  // between overlapping fields shows up too. Claiming the same value again passes, and a default
  // from the constructor gives way.
  void Claim(UcodeField field, uint32_t value) {
    if (field.Read(claimed_) && field.Read(words_) != value) {
      statement_.Fail("these operands and results do not fit into one instruction");
    }
    field.Write(words_, value);
    field.Write(claimed_, field.Mask());
  }

  void AddVector(VectorOpcode opcode, bool is_clamped) {
    const uint32_t operand_count = OpcodeInfo(opcode).OperandCount();
    statement_.ExpectOperands(1 + operand_count);
    Claim(alu_field::kVectorOpcode, static_cast<uint32_t>(opcode));
    Claim(alu_field::kVectorClamp, is_clamped);
    vector_mask_ = AddResult(alu_field::kVectorResult, alu_field::kVectorResultRelative);
    // Rising order matters: AddConstant inspects the operands before this one.
    for (size_t i = 0; i < operand_count; ++i) {
      AddOperand(i, ParseOperand(statement_, statement_.operands[1 + i]));
    }
  }

  void AddScalar(ScalarOpcode opcode, bool is_clamped) {
    const ScalarOperands operands = OpcodeInfo(opcode).operands;
    const bool is_pair = operands == ScalarOperands::kConstantAndRegister;
    statement_.ExpectOperands(operands == ScalarOperands::kNone ? 1 : is_pair ? 3 : 2);
    Claim(alu_field::kScalarClamp, is_clamped);
    scalar_mask_ = AddResult(alu_field::kScalarResult, alu_field::kScalarResultRelative);
    // A pair leaves before the opcode is claimed, because bit 0 of its opcode depends on the
    // register.
    if (is_pair) return AddConstantAndRegister(opcode);

    Claim(alu_field::kScalarOpcode, static_cast<uint32_t>(opcode));
    if (operands == ScalarOperands::kNone) return;
    DecodedOperand operand = ParseOperand(statement_, statement_.operands[1]);
    const Selectors read = operand.components;
    // The first input is read at position w and the second at x. For "adds r0.x, r1.xy" `read` is
    // x, y, y, y and the components become y, y, y, x. "rcp r0.x, r1.w" has w everywhere.
    operand.components = {read[1], read[1], read[1], read[0]};
    AddOperand(kScalarOperand, operand);
  }

  // Fits two operands into the fields of one. The constant takes the source field, and the
  // register index is spread over the opcode, kScalarRegisterBit1 and the swizzle, which leaves no
  // room for a relative register.
  void AddConstantAndRegister(ScalarOpcode first_of_pair) {
    const DecodedOperand constant = ParseOperand(statement_, statement_.operands[1]);
    const DecodedOperand temporary = ParseOperand(statement_, statement_.operands[2]);
    if (constant.source != OperandSource::FloatConstant ||
        temporary.source != OperandSource::Register ||
        temporary.addressing != AddressingMode::Absolute) {
      statement_.Fail("expected a constant and a register that is not relative");
    }
    const alu_field::OperandFields& fields = alu_field::kOperands[kScalarOperand];
    AddConstant(kScalarOperand, constant);
    // One negate bit and one absolute bit serve both operands, so "-c0.y, r1.z" fails while
    // "-c0.y, -r1.z" passes.
    for (const DecodedOperand& operand : {constant, temporary}) {
      Claim(fields.negate, operand.is_negated);
      Claim(alu_field::kAbsoluteConstants, operand.is_absolute_value);
    }
    // For r13, 0b1101, bit 0 puts 1 into the opcode, bit 1 puts 0 into kScalarRegisterBit1, and
    // the remaining 12 goes into the swizzle. The opcode passed in must be the even one of its
    // pair, or the OR would lose bit 0.
    Claim(alu_field::kScalarOpcode, static_cast<uint32_t>(first_of_pair) | (temporary.index & 1));
    Claim(alu_field::kScalarRegisterBit1, temporary.index >> 1 & 1);
    // The constant is read at position w, where selectors are stored relative to 3, and (c - 3) &
    // 3 equals (c + 1) & 3. For c0.y that is 2, so with r13.z the swizzle is 2 << 6 | 12 | 2 =
    // 142.
    const uint32_t constant_swizzle = (constant.components[0] + 1) & 3;
    Claim(fields.swizzle,
          constant_swizzle << 6 | (temporary.index & ~3u) | temporary.components[0]);
  }

  AluMask AddResult(UcodeField index, UcodeField relative) {
    const Reference result = ParseReference(statement_, statement_.operands[0]);
    const bool is_export = result.name != "r";
    // One bit covers both halves: either both write registers or both export.
    Claim(alu_field::kExport, is_export);
    if (is_export) {
      // An export uses the vector result field even from the scalar half, so two halves that
      // export must name the same register.
      Claim(alu_field::kVectorResult, ExportRegister(statement_, result));
    } else {
      Claim(index, result.index);
      Claim(relative, result.addressing != AddressingMode::Absolute);
    }
    return ParseAluMask(statement_, result.swizzle);
  }

  void AddOperand(size_t which, const DecodedOperand& operand) {
    const alu_field::OperandFields& fields = alu_field::kOperands[which];
    uint32_t swizzle = 0;
    // Each selector is stored relative to its position, so "xyzw" encodes as 0. For "xxxx" the
    // selectors are 0, 3, 2, 1 from the lowest bits up, which makes 0x6C. The subtraction may
    // wrap, and the mask brings it back to 0 to 3.
    for (uint32_t i = 0; i < 4; ++i) swizzle |= ((operand.components[i] - i) & 3) << (2 * i);
    Claim(fields.swizzle, swizzle);
    Claim(fields.negate, operand.is_negated);
    Claim(fields.is_register, operand.source == OperandSource::Register);
    if (operand.source != OperandSource::Register) return AddConstant(which, operand);
    // Registers carry their absolute and relative flags in their own source field, so operands may
    // differ in them. Constants share flags across the instruction.
    Claim(fields.source,
          operand.index | (operand.is_absolute_value ? kAluRegisterAbsolute : 0) |
              (operand.addressing != AddressingMode::Absolute ? kAluRegisterRelative : 0));
  }

  void AddConstant(size_t which, const DecodedOperand& constant) {
    // The relative bits go by the order of the constants, not by operand. In "mad r0, r1, c2,
    // c[3+a0]", c2 claims the first bit as 0 and c[3+a0] the second as 1. A third constant claims
    // the second bit again and has to agree with it.
    const bool is_first = std::ranges::all_of(
        std::span(alu_field::kOperands).first(which),
        [&](const auto& earlier) { return earlier.is_register.Read(words_) != 0; });
    const bool is_relative = constant.addressing != AddressingMode::Absolute;
    Claim(alu_field::kOperands[which].source, constant.index);
    Claim(alu_field::kAbsoluteConstants, constant.is_absolute_value);
    Claim(is_first ? alu_field::kFirstConstantRelative : alu_field::kSecondConstantRelative,
          is_relative);
    // A constant that is not relative makes no claim here and can stand beside either kind, but
    // "c[1+aL]" and "c[2+a0]" exclude each other.
    if (is_relative) {
      Claim(alu_field::kRelativeToAddressRegister,
            constant.addressing == AddressingMode::AddressRegister);
    }
  }

  // The statement added last, which is the one that errors quote, including those from Finish.
  Statement statement_;
  InstructionWords words_{};
  InstructionWords claimed_{};
  AluMask vector_mask_;
  AluMask scalar_mask_;
};

// --- Fetches ---

struct FetchAttribute {
  std::string_view name;
  UcodeField field;
  // Returns the value as a plain number, not shifted into place. `field` is passed for its width.
  uint32_t (*parse)(const Statement& statement, std::string_view text, UcodeField field);
  // Stored when the statement does not name the attribute.
  uint32_t default_value = 0;
};

uint32_t Flag(const Statement& statement, std::string_view text, UcodeField) {
  return statement.Boolean(text);
}

uint32_t Unsigned(const Statement& statement, std::string_view text, UcodeField field) {
  return statement.Index(text, "", field.Mask() + 1);
}

// A 3-bit field holds counts 1 to 8 as 0 to 7, hence a limit two above the mask.
uint32_t CountFromOne(const Statement& statement, std::string_view text, UcodeField field) {
  const uint32_t count = statement.Index(text, "", field.Mask() + 2);
  if (count == 0) statement.Fail("expected a count from 1");
  return count - 1;
}

// With 2 steps per unit and a 5-bit field, "-1.5" becomes -3, the range is -8 to 7.5, and "1.3"
// fails because it falls between steps. A negative result keeps its sign bits above the width of
// the field: -3 is returned as 0xFFFFFFFD.
template <int kStepsPerUnit>
uint32_t Signed(const Statement& statement, std::string_view text, UcodeField field) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  const double steps = value * kStepsPerUnit;
  const double limit = 1 << (field.width - 1);
  // The comparison with the truncated value also refuses "nan", which equals nothing, and the
  // limits refuse infinity.
  if (error != std::errc() || end != text.data() + text.size() || steps != std::trunc(steps) ||
      steps < -limit || steps >= limit) {
    statement.Fail(fmt::format("{} does not fit its field", text));
  }
  return static_cast<uint32_t>(static_cast<int32_t>(steps));
}

// Tries each number that fits the field until a name matches, so kNameOf has to cope with numbers
// that its enum does not list.
template <typename Enum, std::string_view (*kNameOf)(Enum)>
uint32_t Named(const Statement& statement, std::string_view text, UcodeField field) {
  for (uint32_t value = 0; value <= field.Mask(); ++value) {
    if (kNameOf(static_cast<Enum>(value)) == text) return value;
  }
  statement.Fail(fmt::format("unknown value {}", text));
}

std::string_view NumberFormatName(bool is_integer) {
  return is_integer ? "integer" : "fraction";
}

std::string_view SignedModeName(SignedNormalization mode) {
  return mode == SignedNormalization::kNoZero ? "nozero" : "clamp";
}

// No defaults are given, so an attribute left out is stored as 0: false for a flag, "fraction" for
// NumFormat, a count of 1 for PrefetchCount.
constexpr FetchAttribute kVertexAttributes[] = {
    {"DataFormat", vertex_fetch_field::kDataFormat, Named<VertexFormat, VertexFormatName>},
    {"Stride", vertex_fetch_field::kStride, Unsigned},
    {"Offset", vertex_fetch_field::kOffset, Signed<1>},
    {"ExpAdjust", vertex_fetch_field::kExpAdjust, Signed<1>},
    {"RoundIndex", vertex_fetch_field::kIndexRounded, Flag},
    {"Signed", vertex_fetch_field::kSigned, Flag},
    {"SignedMode", vertex_fetch_field::kSignedNormalization,
     Named<SignedNormalization, SignedModeName>},
    {"NumFormat", vertex_fetch_field::kInteger, Named<bool, NumberFormatName>},
    {"PrefetchCount", vertex_fetch_field::kPrefetchCount, CountFromOne},
};

constexpr auto kFilter = Named<TextureFilter, TextureFilterName>;
constexpr auto kFilterUnset = static_cast<uint32_t>(TextureFilter::kUseFetchConstant);

// Zeroed words would switch FetchValidOnly and UseComputedLOD off, so these defaults are spelled
// out. A filter left out defers to the fetch constant.
constexpr FetchAttribute kTextureAttributes[] = {
    {"FetchValidOnly", texture_fetch_field::kFetchValidOnly, Flag, true},
    {"UnnormalizedTextureCoords", texture_fetch_field::kUnnormalized, Flag},
    {"MagFilter", texture_fetch_field::kMagFilter, kFilter, kFilterUnset},
    {"MinFilter", texture_fetch_field::kMinFilter, kFilter, kFilterUnset},
    {"MipFilter", texture_fetch_field::kMipFilter, kFilter, kFilterUnset},
    {"AnisoFilter", texture_fetch_field::kAnisoFilter, Named<AnisoFilter, AnisoFilterName>,
     static_cast<uint32_t>(AnisoFilter::kUseFetchConstant)},
    {"VolMagFilter", texture_fetch_field::kVolMagFilter, kFilter, kFilterUnset},
    {"VolMinFilter", texture_fetch_field::kVolMinFilter, kFilter, kFilterUnset},
    {"UseComputedLOD", texture_fetch_field::kUseComputedLod, Flag, true},
    {"UseRegisterLOD", texture_fetch_field::kUseRegisterLod, Flag},
    {"UseRegisterGradients", texture_fetch_field::kUseRegisterGradients, Flag},
    {"LODBias", texture_fetch_field::kLodBias, Signed<kLodBiasSteps>},
    {"OffsetX", texture_fetch_field::kOffsetX, Signed<kTexelOffsetSteps>},
    {"OffsetY", texture_fetch_field::kOffsetY, Signed<kTexelOffsetSteps>},
    {"OffsetZ", texture_fetch_field::kOffsetZ, Signed<kTexelOffsetSteps>},
};

void EncodeAttributes(const Statement& statement, std::span<const FetchAttribute> table,
                      InstructionWords& words) {
  // The defaults of the whole table go in first; written afterwards, they would overwrite the
  // values from the text.
  for (const FetchAttribute& attribute : table) {
    attribute.field.Write(words, attribute.default_value);
  }
  for (const auto& [name, text] : statement.attributes) {
    const auto attribute = std::ranges::find(table, name, &FetchAttribute::name);
    if (attribute == table.end()) statement.Fail(fmt::format("unknown attribute {}", name));
    attribute->field.Write(words, attribute->parse(statement, text, attribute->field));
  }
}

// "r0.zy_1" gives the selectors 2, 1, kFetchSwizzleUnwritten and 5. A short swizzle leaves the
// remaining components unwritten, whereas an operand repeats its last letter.
void EncodeFetchResult(const Statement& statement, InstructionWords& words) {
  const Reference result = ParseReference(statement, statement.operands[0]);
  if (result.name != "r") statement.Fail("a fetch writes a register");
  fetch_field::kResultRegister.Write(words, result.index);
  fetch_field::kResultRelative.Write(words, result.addressing != AddressingMode::Absolute);

  const std::string_view letters = result.swizzle.empty() ? "xyzw" : result.swizzle;
  uint32_t swizzle = 0;
  for (size_t i = 0; i < 4; ++i) {
    const bool is_written = i < letters.size() && letters[i] != '_';
    swizzle |= (is_written ? Selector(statement, letters[i], "xyzw01") : kFetchSwizzleUnwritten)
               << (i * kFetchSwizzleBitsPerComponent);
  }
  fetch_field::kResultSwizzle.Write(words, swizzle);
}

// `swizzle` holds as many components as it has room for.
void EncodeFetchSource(const Statement& statement, std::string_view text, UcodeField swizzle,
                       InstructionWords& words) {
  const DecodedOperand source = ParseOperand(statement, text);
  // ParseOperand also accepts constants, "-" and "_abs", so they are refused here.
  if (source.source != OperandSource::Register || source.is_negated || source.is_absolute_value) {
    statement.Fail("a fetch reads a plain register");
  }
  fetch_field::kSourceRegister.Write(words, source.index);
  fetch_field::kSourceRelative.Write(words, source.addressing != AddressingMode::Absolute);
  // Selectors are absolute here, not relative to their position as in ALU operands: "r0.xy" reads
  // x, y, y and packs to 0 | 1 << 2 | 1 << 4 = 20.
  swizzle.Write(words,
                source.components[0] | source.components[1] << 2 | source.components[2] << 4);
}

bool IsVertexFetch(const Statement& statement) {
  return statement.mnemonic == "vfetch_full" || statement.mnemonic == "vfetch_mini";
}

void EncodeVertexFetch(const Statement& statement, uint32_t& slot, InstructionWords& words) {
  const bool is_mini = statement.mnemonic == "vfetch_mini";
  statement.ExpectOperands(is_mini ? 1 : 3);
  EncodeFetchResult(statement, words);
  // A mini fetch has no source of its own and takes `slot` as the caller hands it in, so a full
  // fetch has to come before it.
  if (!is_mini) {
    constexpr uint32_t kSlots = xenos::kVertexFetchConstantCount;
    EncodeFetchSource(statement, statement.operands[1], vertex_fetch_field::kSourceComponent,
                      words);
    // The names count down while the slots count up: with 96 constants, vf95 is slot 0 and vf0 is
    // slot 95.
    slot = kSlots - 1 - statement.Index(statement.operands[2], "vf", kSlots);
  }
  vertex_fetch_field::kMini.Write(words, is_mini);
  fetch_field::kConstant.Write(words, slot / kVertexFetchSlotsPerConstant);
  vertex_fetch_field::kSubSlot.Write(words, slot % kVertexFetchSlotsPerConstant);
  EncodeAttributes(statement, kVertexAttributes, words);
}

// A mnemonic such as "tfetch2D" names opcode and dimension together, so pairs are tried in turn. A
// name that does not depend on the dimension matches with dimension 0.
std::optional<std::pair<FetchOpcode, TextureDimension>> FindTextureOpcode(std::string_view name) {
  for (uint32_t opcode = 0; opcode <= fetch_field::kOpcode.Mask(); ++opcode) {
    for (uint32_t dimension = 0; dimension <= texture_fetch_field::kDimension.Mask(); ++dimension) {
      const std::pair candidate(FetchOpcode{opcode}, TextureDimension{dimension});
      if (TextureOpcodeName(candidate.first, candidate.second) == name) return candidate;
    }
  }
  return std::nullopt;
}

void EncodeTextureFetch(const Statement& statement, InstructionWords& words) {
  // The mnemonic must have passed IsFetch. For an unknown one, value() throws
  // std::bad_optional_access and not AssemblyError.
  const auto [opcode, dimension] = FindTextureOpcode(statement.mnemonic).value();
  fetch_field::kOpcode.Write(words, static_cast<uint32_t>(opcode));
  texture_fetch_field::kDimension.Write(words, static_cast<uint32_t>(dimension));
  EncodeAttributes(statement, kTextureAttributes, words);
  // These opcodes take a source and nothing else, so the result and constant fields stay 0.
  if (SetsFetchState(opcode)) {
    statement.ExpectOperands(1);
    EncodeFetchSource(statement, statement.operands[0], texture_fetch_field::kSourceSwizzle, words);
    return;
  }
  statement.ExpectOperands(3);
  EncodeFetchResult(statement, words);
  EncodeFetchSource(statement, statement.operands[1], texture_fetch_field::kSourceSwizzle, words);
  fetch_field::kConstant.Write(
      words, statement.Index(statement.operands[2], "tf", xenos::kTextureFetchConstantCount));
}

}  // namespace

// Both halves go through one encoder, so that their claims on shared fields are checked against
// each other.
InstructionWords EncodeAlu(const Statement& statement, const Statement* co_issued) {
  AluEncoder encoder;
  encoder.Add(statement);
  if (co_issued) encoder.Add(*co_issued);
  return encoder.Finish();
}

bool IsFetch(const Statement& statement) {
  return IsVertexFetch(statement) || FindTextureOpcode(statement.mnemonic);
}

InstructionWords EncodeFetch(const Statement& statement, uint32_t& vertex_slot) {
  // Fields that a kind of fetch does not write stay 0; for a vertex fetch that includes kOpcode.
  InstructionWords words{};
  fetch_field::kPredicated.Write(words, statement.predicate.has_value());
  fetch_field::kPredicateCondition.Write(words, statement.predicate.value_or(false));
  if (IsVertexFetch(statement)) {
    EncodeVertexFetch(statement, vertex_slot, words);
  } else {
    EncodeTextureFetch(statement, words);
  }
  return words;
}

}  // namespace authoring
