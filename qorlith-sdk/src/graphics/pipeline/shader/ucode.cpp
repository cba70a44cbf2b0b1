/*
 * Holds the lookup tables for microcode opcodes and formats, and unpacks control-flow instructions
 * from their slots. The two ALU tables are indexed directly by opcode value, so their row order is
 * part of the encoding, while texture opcodes and vertex formats are sparse and are searched for
 * by value. Everything here is constant or computed from the arguments, so calls need no set-up
 * and no order.
 */
#include "qorlith-sdk/src/graphics/pipeline/shader/ucode.h"

#include <algorithm>

namespace qor::graphics {
namespace {

constexpr auto kA0 = AluSideEffect::kAddressRegister;
constexpr auto kPredicate = AluSideEffect::kPredicate;
constexpr auto kKill = AluSideEffect::kKill;

// The row number is the opcode, so rows must keep the order of VectorOpcode. Mask bit 0 is x and
// bit 3 is w: dp3 reads xyz of both operands, and the setp pushes read x and w. The last two rows
// fill up the 32 values of the five-bit field, so that an unassigned opcode still finds a row with
// no operands.
constexpr std::array<VectorOpcodeInfo, kVectorOpcodeCount> kVectorOpcodes = {{
    {"add", {0b1111, 0b1111}},
    {"mul", {0b1111, 0b1111}},
    {"max", {0b1111, 0b1111}},
    {"min", {0b1111, 0b1111}},
    {"seq", {0b1111, 0b1111}},
    {"sgt", {0b1111, 0b1111}},
    {"sge", {0b1111, 0b1111}},
    {"sne", {0b1111, 0b1111}},
    {"frc", {0b1111}},
    {"trunc", {0b1111}},
    {"floor", {0b1111}},
    {"mad", {0b1111, 0b1111, 0b1111}},
    {"cndeq", {0b1111, 0b1111, 0b1111}},
    {"cndge", {0b1111, 0b1111, 0b1111}},
    {"cndgt", {0b1111, 0b1111, 0b1111}},
    {"dp4", {0b1111, 0b1111}},
    {"dp3", {0b0111, 0b0111}},
    {"dp2add", {0b0011, 0b0011, 0b0001}},
    {"cube", {0b1111, 0b1111}},
    {"max4", {0b1111}},
    {"setp_eq_push", {0b1001, 0b1001}, kPredicate},
    {"setp_ne_push", {0b1001, 0b1001}, kPredicate},
    {"setp_gt_push", {0b1001, 0b1001}, kPredicate},
    {"setp_ge_push", {0b1001, 0b1001}, kPredicate},
    {"kill_eq", {0b1111, 0b1111}, kKill},
    {"kill_gt", {0b1111, 0b1111}, kKill},
    {"kill_ge", {0b1111, 0b1111}, kKill},
    {"kill_ne", {0b1111, 0b1111}, kKill},
    {"dst", {0b0110, 0b1010}},
    {"maxa", {0b1111, 0b1111}, kA0},
    {"opcode_30", {}},
    {"opcode_31", {}},
}};

constexpr auto kOne = ScalarOperands::kOneComponent;
constexpr auto kTwo = ScalarOperands::kTwoComponents;
constexpr auto kPair = ScalarOperands::kConstantAndRegister;

// Indexed like the vector table, with 64 rows for the six-bit field. Names such as mulsc appear
// twice because opcodes 42 and 43 are the same operation and differ in a register index bit. Rows
// with a name alone, retain_prev among them, take the defaults: no operands and no side effect.
constexpr std::array<ScalarOpcodeInfo, kScalarOpcodeCount> kScalarOpcodes = {{
    {"adds", kTwo},
    {"adds_prev", kOne},
    {"muls", kTwo},
    {"muls_prev", kOne},
    {"muls_prev2", kTwo},
    {"maxs", kTwo},
    {"mins", kTwo},
    {"seqs", kOne},
    {"sgts", kOne},
    {"sges", kOne},
    {"snes", kOne},
    {"frcs", kOne},
    {"truncs", kOne},
    {"floors", kOne},
    {"exp", kOne},
    {"logc", kOne},
    {"log", kOne},
    {"rcpc", kOne},
    {"rcpf", kOne},
    {"rcp", kOne},
    {"rsqc", kOne},
    {"rsqf", kOne},
    {"rsq", kOne},
    {"maxas", kTwo, kA0},
    {"maxasf", kTwo, kA0},
    {"subs", kTwo},
    {"subs_prev", kOne},
    {"setp_eq", kOne, kPredicate},
    {"setp_ne", kOne, kPredicate},
    {"setp_gt", kOne, kPredicate},
    {"setp_ge", kOne, kPredicate},
    {"setp_inv", kOne, kPredicate},
    {"setp_pop", kOne, kPredicate},
    {"setp_clr", ScalarOperands::kNone, kPredicate},
    {"setp_rstr", kOne, kPredicate},
    {"kills_eq", kOne, kKill},
    {"kills_gt", kOne, kKill},
    {"kills_ge", kOne, kKill},
    {"kills_ne", kOne, kKill},
    {"kills_one", kOne, kKill},
    {"sqrt", kOne},
    {"opcode_41"},
    {"mulsc", kPair},
    {"mulsc", kPair},
    {"addsc", kPair},
    {"addsc", kPair},
    {"subsc", kPair},
    {"subsc", kPair},
    {"sin", kOne},
    {"cos", kOne},
    {"retain_prev"},
    {"opcode_51"},
    {"opcode_52"},
    {"opcode_53"},
    {"opcode_54"},
    {"opcode_55"},
    {"opcode_56"},
    {"opcode_57"},
    {"opcode_58"},
    {"opcode_59"},
    {"opcode_60"},
    {"opcode_61"},
    {"opcode_62"},
    {"opcode_63"},
}};

struct TextureOpcodeNames {
  FetchOpcode opcode;
  // One name for each dimension, or only the first when the name does not carry it.
  std::array<std::string_view, 4> names;
};

// getGradients and the three set opcodes have a single name; their other columns stay empty, which
// TextureOpcodeName relies on. The vertex fetch opcode has no row.
constexpr TextureOpcodeNames kTextureOpcodes[] = {
    {FetchOpcode::kTextureFetch, {"tfetch1D", "tfetch2D", "tfetch3D", "tfetchCube"}},
    {FetchOpcode::kGetBorderColorFraction, {"getBCF1D", "getBCF2D", "getBCF3D", "getBCFCube"}},
    {FetchOpcode::kGetComputedLod,
     {"getCompTexLOD1D", "getCompTexLOD2D", "getCompTexLOD3D", "getCompTexLODCube"}},
    {FetchOpcode::kGetGradients, {"getGradients"}},
    {FetchOpcode::kGetWeights, {"getWeights1D", "getWeights2D", "getWeights3D", "getWeightsCube"}},
    {FetchOpcode::kSetLod, {"setTexLOD"}},
    {FetchOpcode::kSetGradientH, {"setGradientH"}},
    {FetchOpcode::kSetGradientV, {"setGradientV"}},
};

struct NamedVertexFormat {
  VertexFormat format;
  std::string_view name;
};

constexpr NamedVertexFormat kVertexFormats[] = {
    {VertexFormat::k_8_8_8_8, "FMT_8_8_8_8"},
    {VertexFormat::k_2_10_10_10, "FMT_2_10_10_10"},
    {VertexFormat::k_10_11_11, "FMT_10_11_11"},
    {VertexFormat::k_11_11_10, "FMT_11_11_10"},
    {VertexFormat::k_16_16, "FMT_16_16"},
    {VertexFormat::k_16_16_16_16, "FMT_16_16_16_16"},
    {VertexFormat::k_16_16_FLOAT, "FMT_16_16_FLOAT"},
    {VertexFormat::k_16_16_16_16_FLOAT, "FMT_16_16_16_16_FLOAT"},
    {VertexFormat::k_32, "FMT_32"},
    {VertexFormat::k_32_32, "FMT_32_32"},
    {VertexFormat::k_32_32_32_32, "FMT_32_32_32_32"},
    {VertexFormat::k_32_FLOAT, "FMT_32_FLOAT"},
    {VertexFormat::k_32_32_FLOAT, "FMT_32_32_FLOAT"},
    {VertexFormat::k_32_32_32_32_FLOAT, "FMT_32_32_32_32_FLOAT"},
    {VertexFormat::k_32_32_32_FLOAT, "FMT_32_32_32_FLOAT"},
};

}  // namespace

// Even indices take the low 48 bits of the slot and odd ones the high 48, which straddle two
// words. Index 5 is the odd half of slot 2: if that slot's last two words are 0xBBBBAAAA and
// 0xDDDDCCCC, the result is 0xCCCCBBBB and 0xDDDD.
CfInstruction CfInstructionAt(std::span<const uint32_t> ucode, uint32_t cf_index) {
  const InstructionWords pair = InstructionAt(ucode, cf_index / 2);
  if (cf_index % 2 == 0) return {pair[0], pair[1] & 0xFFFF};
  return {pair[1] >> 16 | pair[2] << 16, pair[2] >> 16};
}

// The four variants that let the shader go on are listed here, and EndsShader adds the four that
// end it.
bool IsExecLike(CfOpcode opcode) {
  return opcode == CfOpcode::Exec || opcode == CfOpcode::CondExec || opcode == CfOpcode::PredExec ||
         opcode == CfOpcode::PredCleanCondExec || EndsShader(opcode);
}

bool EndsShader(CfOpcode opcode) {
  return opcode == CfOpcode::ExecEnd || opcode == CfOpcode::CondExecEnd ||
         opcode == CfOpcode::PredExecEnd || opcode == CfOpcode::PredCleanCondExecEnd;
}

// Return is left out, as it carries no target. For other opcodes those bits mean something else,
// such as an exec's clause address and count.
bool HasTarget(CfOpcode opcode) {
  return opcode == CfOpcode::LoopStart || opcode == CfOpcode::LoopEnd ||
         opcode == CfOpcode::CondCall || opcode == CfOpcode::CondJump;
}

std::string_view TextureOpcodeName(FetchOpcode opcode, TextureDimension dimension) {
  const auto* row = std::ranges::find(kTextureOpcodes, opcode, &TextureOpcodeNames::opcode);
  // An opcode without a row gives an empty name, not an error.
  if (row == std::end(kTextureOpcodes)) return {};
  const std::string_view name = row->names[static_cast<size_t>(dimension)];
  // An empty column falls back to the first: a getGradients fetch is named the same for all four
  // dimensions.
  return name.empty() ? row->names[0] : name;
}

// The four names cover what a two-bit filter field can hold; the index is not checked, so a larger
// value would read past the array.
std::string_view TextureFilterName(TextureFilter filter) {
  constexpr std::string_view kNames[] = {"point", "linear", "basemap", "keep"};
  return kNames[static_cast<size_t>(filter)];
}

// The empty eighth name keeps the highest value of the three-bit field inside the array.
std::string_view AnisoFilterName(AnisoFilter filter) {
  constexpr std::string_view kNames[] = {"disabled", "max1to1",  "max2to1", "max4to1",
                                         "max8to1",  "max16to1", "keep",    ""};
  return kNames[static_cast<size_t>(filter)];
}

// The formats listed do not cover all values of the six-bit field, so this searches instead of
// indexing and returns an empty name when nothing matches.
std::string_view VertexFormatName(VertexFormat format) {
  const auto* row = std::ranges::find(kVertexFormats, format, &NamedVertexFormat::format);
  return row == std::end(kVertexFormats) ? std::string_view() : row->name;
}

bool SetsFetchState(FetchOpcode opcode) {
  return opcode == FetchOpcode::kSetLod || opcode == FetchOpcode::kSetGradientH ||
         opcode == FetchOpcode::kSetGradientV;
}

// Counts the non-zero masks: mad gives 3, and frc, with two masks left at zero, gives 1. The table
// puts zeros last, so the operands present are the first ones from A on.
uint32_t VectorOpcodeInfo::OperandCount() const {
  return static_cast<uint32_t>(operand_masks.size() - std::ranges::count(operand_masks, 0u));
}

// There is no range check: a value read through the five-bit opcode field stays below 32. The
// reference is to a static table and stays valid for the whole run.
const VectorOpcodeInfo& OpcodeInfo(VectorOpcode opcode) {
  return kVectorOpcodes[static_cast<size_t>(opcode)];
}

// The same holds here for the six-bit field and its 64 rows.
const ScalarOpcodeInfo& OpcodeInfo(ScalarOpcode opcode) {
  return kScalarOpcodes[static_cast<size_t>(opcode)];
}

}  // namespace qor::graphics
