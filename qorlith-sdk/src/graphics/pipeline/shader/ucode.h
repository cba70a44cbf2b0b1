// The Xenos shader microcode as it lies in memory: opcodes and the place of every field.
//
// A program is a list of 96-bit slots. The first ones hold the control flow, two 48-bit
// instructions each; its execs name clauses of ALU and fetch instructions by slot address.
// All words here are in host order. decoder.h turns them into records.

#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "qorlith-sdk/src/graphics/xenos.h"

namespace qor::graphics {

using ShaderKind = xenos::ShaderType;
using xenos::AnisoFilter;
using xenos::TextureDimension;
using xenos::TextureFilter;
using xenos::VertexFormat;

inline constexpr uint32_t kInstructionWordCount = 3;
inline constexpr uint32_t kShaderRegisterCount = 64;
inline constexpr uint32_t kStageFloatConstantCount = 256;
inline constexpr uint32_t kInterpolatorCount = 16;
inline constexpr uint32_t kExportDataCount = 5;
// Each of the 32 six-word fetch constants holds one texture or three vertex buffers ("slots").
inline constexpr uint32_t kVertexFetchSlotsPerConstant = 3;

using InstructionWords = std::array<uint32_t, kInstructionWordCount>;

// The slot at `address`, which must lie inside `ucode`.
inline InstructionWords InstructionAt(std::span<const uint32_t> ucode, uint32_t address) {
  const auto words = ucode.subspan(size_t{address} * kInstructionWordCount);
  return {words[0], words[1], words[2]};
}

// A run of bits within one word of an instruction.
struct UcodeField {
  uint32_t word;
  uint32_t first_bit;
  uint32_t width;

  constexpr uint32_t Mask() const { return (uint32_t{1} << width) - 1; }
  constexpr uint32_t Read(std::span<const uint32_t> words) const {
    return (words[word] >> first_bit) & Mask();
  }
  constexpr int32_t ReadSigned(std::span<const uint32_t> words) const {
    return static_cast<int32_t>(Read(words) << (32 - width)) >> (32 - width);
  }
  constexpr void Write(std::span<uint32_t> words, uint32_t value) const {
    words[word] = (words[word] & ~(Mask() << first_bit)) | ((value & Mask()) << first_bit);
  }
};

// --- Control flow ---

enum class CfOpcode : uint32_t {
  Nop = 0,
  Exec = 1,
  ExecEnd = 2,
  CondExec = 3,
  CondExecEnd = 4,
  PredExec = 5,
  PredExecEnd = 6,
  LoopStart = 7,
  LoopEnd = 8,
  CondCall = 9,
  Return = 10,
  CondJump = 11,
  Alloc = 12,
  PredCleanCondExec = 13,
  PredCleanCondExecEnd = 14,
  MarkFetchDone = 15,
};

// Word 0 is bits 0-31 of the instruction and word 1 its bits 32-47.
namespace cf_field {
inline constexpr UcodeField kOpcode{1, 12, 4};
inline constexpr UcodeField kBoolIndex{1, 2, 8};
inline constexpr UcodeField kCondition{1, 10, 1};

inline constexpr UcodeField kClauseAddress{0, 0, 12};
inline constexpr UcodeField kClauseCount{0, 12, 3};
inline constexpr UcodeField kYield{0, 15, 1};
inline constexpr UcodeField kSequence{0, 16, 12};
inline constexpr UcodeField kPredicateClean{1, 9, 1};

inline constexpr UcodeField kTarget{0, 0, 13};
inline constexpr UcodeField kUnconditional{0, 13, 1};
inline constexpr UcodeField kPredicated{0, 14, 1};

inline constexpr UcodeField kLoopRepeat{0, 13, 1};
inline constexpr UcodeField kLoopConstant{0, 16, 5};
inline constexpr UcodeField kPredicatedBreak{0, 21, 1};

inline constexpr UcodeField kAllocSize{0, 0, 3};
inline constexpr UcodeField kAllocKind{1, 9, 2};
}  // namespace cf_field

// An exec's sequence holds these two bits for each instruction of its clause, lowest first.
inline constexpr uint32_t kSequenceFetch = 0b01;
inline constexpr uint32_t kSequenceSerialize = 0b10;
inline constexpr uint32_t kSequenceBitsPerInstruction = 2;

struct CfInstruction {
  uint32_t bits_0_31 = 0;
  uint32_t bits_32_47 = 0;

  constexpr uint32_t Read(UcodeField field) const {
    return field.Read(std::array{bits_0_31, bits_32_47});
  }
  constexpr CfOpcode opcode() const { return static_cast<CfOpcode>(Read(cf_field::kOpcode)); }
};

// Control-flow instruction `cf_index`, whose pair must lie inside `ucode`.
CfInstruction CfInstructionAt(std::span<const uint32_t> ucode, uint32_t cf_index);
// Whether the opcode runs a clause.
bool IsExecLike(CfOpcode opcode);
// Whether the opcode is an exec after whose clause the shader ends.
bool EndsShader(CfOpcode opcode);
// Whether the opcode names another control-flow instruction in `cf_field::kTarget`.
bool HasTarget(CfOpcode opcode);

// --- Fetches ---

enum class FetchOpcode : uint32_t {
  kVertexFetch = 0,
  kTextureFetch = 1,
  kGetBorderColorFraction = 16,
  kGetComputedLod = 17,
  kGetGradients = 18,
  kGetWeights = 19,
  kSetLod = 24,
  kSetGradientH = 25,
  kSetGradientV = 26,
};

// Fields that both kinds of fetch have.
namespace fetch_field {
inline constexpr UcodeField kOpcode{0, 0, 5};
inline constexpr UcodeField kSourceRegister{0, 5, 6};
inline constexpr UcodeField kSourceRelative{0, 11, 1};
inline constexpr UcodeField kResultRegister{0, 12, 6};
inline constexpr UcodeField kResultRelative{0, 18, 1};
inline constexpr UcodeField kConstant{0, 20, 5};
inline constexpr UcodeField kResultSwizzle{1, 0, 12};
inline constexpr UcodeField kPredicated{1, 31, 1};
inline constexpr UcodeField kPredicateCondition{2, 31, 1};
}  // namespace fetch_field

inline constexpr uint32_t kFetchSwizzleBitsPerComponent = 3;
inline constexpr uint32_t kFetchSwizzleUnwritten = 7;

namespace vertex_fetch_field {
inline constexpr UcodeField kSubSlot{0, 25, 2};
inline constexpr UcodeField kPrefetchCount{0, 27, 3};
inline constexpr UcodeField kSourceComponent{0, 30, 2};
inline constexpr UcodeField kSigned{1, 12, 1};
inline constexpr UcodeField kInteger{1, 13, 1};
inline constexpr UcodeField kSignedNormalization{1, 14, 1};
inline constexpr UcodeField kIndexRounded{1, 15, 1};
inline constexpr UcodeField kDataFormat{1, 16, 6};
inline constexpr UcodeField kExpAdjust{1, 24, 6};
inline constexpr UcodeField kMini{1, 30, 1};
inline constexpr UcodeField kStride{2, 0, 8};
inline constexpr UcodeField kOffset{2, 8, 23};
}  // namespace vertex_fetch_field

namespace texture_fetch_field {
inline constexpr UcodeField kFetchValidOnly{0, 19, 1};
inline constexpr UcodeField kUnnormalized{0, 25, 1};
inline constexpr UcodeField kSourceSwizzle{0, 26, 6};
inline constexpr UcodeField kMagFilter{1, 12, 2};
inline constexpr UcodeField kMinFilter{1, 14, 2};
inline constexpr UcodeField kMipFilter{1, 16, 2};
inline constexpr UcodeField kAnisoFilter{1, 18, 3};
inline constexpr UcodeField kVolMagFilter{1, 24, 2};
inline constexpr UcodeField kVolMinFilter{1, 26, 2};
inline constexpr UcodeField kUseComputedLod{1, 28, 1};
inline constexpr UcodeField kUseRegisterLod{1, 29, 1};
inline constexpr UcodeField kUseRegisterGradients{2, 0, 1};
inline constexpr UcodeField kLodBias{2, 2, 7};
inline constexpr UcodeField kDimension{2, 14, 2};
inline constexpr UcodeField kOffsetX{2, 16, 5};
inline constexpr UcodeField kOffsetY{2, 21, 5};
inline constexpr UcodeField kOffsetZ{2, 26, 5};
}  // namespace texture_fetch_field

// The bias and the offsets are fixed-point, with this many steps to a level or a texel.
inline constexpr int kLodBiasSteps = 16;
inline constexpr int kTexelOffsetSteps = 2;

// The names of the listing; empty for a value that has none.
std::string_view TextureOpcodeName(FetchOpcode opcode, TextureDimension dimension);
std::string_view TextureFilterName(TextureFilter filter);
std::string_view AnisoFilterName(AnisoFilter filter);
std::string_view VertexFormatName(VertexFormat format);

// Whether the opcode only sets the LOD or a gradient register, and so has no result or texture.
bool SetsFetchState(FetchOpcode opcode);

// --- ALU ---

enum class VectorOpcode : uint32_t {
  kAdd,
  kMul,
  kMax,
  kMin,
  kSeq,
  kSgt,
  kSge,
  kSne,
  kFrc,
  kTrunc,
  kFloor,
  kMad,
  kCndEq,
  kCndGe,
  kCndGt,
  kDp4,
  kDp3,
  kDp2Add,
  kCube,
  kMax4,
  kSetpEqPush,
  kSetpNePush,
  kSetpGtPush,
  kSetpGePush,
  kKillEq,
  kKillGt,
  kKillGe,
  kKillNe,
  kDst,
  kMaxA,
};
inline constexpr uint32_t kVectorOpcodeCount = 32;

enum class ScalarOpcode : uint32_t {
  kAdds,
  kAddsPrev,
  kMuls,
  kMulsPrev,
  kMulsPrev2,
  kMaxs,
  kMins,
  kSeqs,
  kSgts,
  kSges,
  kSnes,
  kFrcs,
  kTruncs,
  kFloors,
  kExp,
  kLogc,
  kLog,
  kRcpc,
  kRcpf,
  kRcp,
  kRsqc,
  kRsqf,
  kRsq,
  kMaxAs,
  kMaxAsf,
  kSubs,
  kSubsPrev,
  kSetpEq,
  kSetpNe,
  kSetpGt,
  kSetpGe,
  kSetpInv,
  kSetpPop,
  kSetpClr,
  kSetpRstr,
  kKillsEq,
  kKillsGt,
  kKillsGe,
  kKillsNe,
  kKillsOne,
  kSqrt,
  // These come in pairs: the opcode's lowest bit is the lowest bit of a register index.
  kMulsc0 = 42,
  kMulsc1,
  kAddsc0,
  kAddsc1,
  kSubsc0,
  kSubsc1,
  kSin,
  kCos,
  kRetainPrev,
};
inline constexpr uint32_t kScalarOpcodeCount = 64;

// What an ALU operation changes besides its result.
enum class AluSideEffect { kNone, kAddressRegister, kPredicate, kKill };

struct VectorOpcodeInfo {
  std::string_view name;
  // The components read of operands A, B and C; 0 for an operand that the opcode lacks.
  std::array<uint32_t, 3> operand_masks;
  AluSideEffect side_effect = AluSideEffect::kNone;

  uint32_t OperandCount() const;
};

enum class ScalarOperands { kNone, kOneComponent, kTwoComponents, kConstantAndRegister };

struct ScalarOpcodeInfo {
  std::string_view name;
  ScalarOperands operands = ScalarOperands::kNone;
  AluSideEffect side_effect = AluSideEffect::kNone;
};

// Defined for every value that the opcode fields can hold.
const VectorOpcodeInfo& OpcodeInfo(VectorOpcode opcode);
const ScalarOpcodeInfo& OpcodeInfo(ScalarOpcode opcode);

namespace alu_field {
inline constexpr UcodeField kVectorResult{0, 0, 6};
inline constexpr UcodeField kVectorResultRelative{0, 6, 1};
inline constexpr UcodeField kAbsoluteConstants{0, 7, 1};
inline constexpr UcodeField kScalarResult{0, 8, 6};
inline constexpr UcodeField kScalarResultRelative{0, 14, 1};
// An export has one destination, so the bit above is free to mean "fill the rest with 0".
inline constexpr UcodeField kExportZeroFill = kScalarResultRelative;
inline constexpr UcodeField kExport{0, 15, 1};
inline constexpr UcodeField kVectorWriteMask{0, 16, 4};
inline constexpr UcodeField kScalarWriteMask{0, 20, 4};
inline constexpr UcodeField kVectorClamp{0, 24, 1};
inline constexpr UcodeField kScalarClamp{0, 25, 1};
inline constexpr UcodeField kScalarOpcode{0, 26, 6};
inline constexpr UcodeField kPredicateCondition{1, 27, 1};
inline constexpr UcodeField kPredicated{1, 28, 1};
inline constexpr UcodeField kRelativeToAddressRegister{1, 29, 1};
inline constexpr UcodeField kSecondConstantRelative{1, 30, 1};
inline constexpr UcodeField kFirstConstantRelative{1, 31, 1};
inline constexpr UcodeField kVectorOpcode{2, 24, 5};

struct OperandFields {
  UcodeField swizzle;
  UcodeField negate;
  UcodeField source;
  UcodeField is_register;
};
// Operands A, B and C. The scalar operation reads C.
inline constexpr std::array<OperandFields, 3> kOperands = {{
    {{1, 16, 8}, {1, 26, 1}, {2, 16, 8}, {2, 31, 1}},
    {{1, 8, 8}, {1, 25, 1}, {2, 8, 8}, {2, 30, 1}},
    {{1, 0, 8}, {1, 24, 1}, {2, 0, 8}, {2, 29, 1}},
}};

// A constant-and-register scalar operation scatters its register's index over spare bits.
inline constexpr UcodeField kScalarRegisterBit0{0, 26, 1};
inline constexpr UcodeField kScalarRegisterBit1{2, 29, 1};
inline constexpr UcodeField kScalarRegisterBits2To5{1, 2, 4};
}  // namespace alu_field

// The source field of a register operand.
inline constexpr uint32_t kAluRegisterIndexMask = 0x3F;
inline constexpr uint32_t kAluRegisterRelative = 0x40;
inline constexpr uint32_t kAluRegisterAbsolute = 0x80;

// Destinations of an export besides the interpolators and colours, which count from 0.
inline constexpr uint32_t kExportAddressRegister = 32;
inline constexpr uint32_t kExportDataRegister0 = 33;
inline constexpr uint32_t kExportDepthRegister = 61;
inline constexpr uint32_t kExportPositionRegister = 62;
inline constexpr uint32_t kExportPointSizeRegister = 63;

}  // namespace qor::graphics
