// Microcode instructions as records, and the pure functions that decode them from their words.
// The analysis, the listing and the translators read only these records.

#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "qorlith-sdk/src/graphics/pipeline/shader/ucode.h"

namespace qor::graphics {

enum class ExecKind : uint32_t { Unconditional, BoolConstant, Predicate };

enum class OperandSource : uint32_t {
  Register,
  FloatConstant,
  VertexFetchConstant,
  TextureFetchConstant,
};

// The index as it stands, plus the address register a0, or plus the loop index aL.
enum class AddressingMode : uint32_t { Absolute, AddressRegister, LoopIndex };

enum class ResultTarget : uint32_t {
  None,
  Register,
  Interpolator,
  Position,
  PointSizeEdgeKill,  // Point size in x, edge flag in y, vertex kill in z.
  ExportAddress,
  ExportData,
  Color,
  Depth,
};

enum class AllocKind : uint32_t { kNone, kPosition, kInterpolatorsOrColors, kMemoryExport };

// Selectors 0-3 pick x, y, z and w; a result may also select these two constants.
inline constexpr uint32_t kSelectZero = 4;
inline constexpr uint32_t kSelectOne = 5;
using Selectors = std::array<uint32_t, 4>;
inline constexpr Selectors kIdentitySelectors = {0, 1, 2, 3};

// Component masks have bit 0 for x up to bit 3 for w.
inline constexpr uint32_t kMaskX = 0b0001;
inline constexpr uint32_t kMaskY = 0b0010;
inline constexpr uint32_t kMaskZ = 0b0100;
inline constexpr uint32_t kMaskW = 0b1000;
inline constexpr uint32_t kMaskXyzw = 0b1111;

struct DecodedOperand {
  OperandSource source = OperandSource::Register;
  uint32_t index = 0;
  AddressingMode addressing = AddressingMode::Absolute;
  bool is_negated = false;
  bool is_absolute_value = false;
  uint32_t component_count = 4;
  Selectors components = kIdentitySelectors;

  // The selector at a swizzle position; a short swizzle repeats its last one.
  uint32_t Component(uint32_t position) const {
    return components[position < component_count ? position : component_count - 1];
  }
  bool HasIdentitySwizzle() const {
    return component_count == 4 && components == kIdentitySelectors;
  }
  bool operator==(const DecodedOperand&) const = default;
};

struct DecodedResult {
  ResultTarget target = ResultTarget::None;
  uint32_t index = 0;
  AddressingMode addressing = AddressingMode::Absolute;
  bool is_clamped = false;
  uint32_t write_mask = 0;
  Selectors components = kIdentitySelectors;
};

struct DecodedExec {
  uint32_t cf_index = 0;
  CfOpcode opcode = CfOpcode::Exec;
  std::string_view opcode_name;
  uint32_t address = 0;
  uint32_t count = 0;
  ExecKind kind = ExecKind::Unconditional;
  uint32_t bool_index = 0;
  bool condition = false;
  bool is_end = false;
  bool is_predicate_clean = false;
  bool is_yield = false;
  uint32_t sequence = 0;
};

struct DecodedLoopStart {
  uint32_t cf_index = 0;
  uint32_t loop_constant = 0;
  bool is_repeat = false;  // The loop index goes on from the enclosing loop's.
  uint32_t skip_address = 0;
};

struct DecodedLoopEnd {
  uint32_t cf_index = 0;
  bool is_predicated_break = false;
  bool predicate_condition = false;
  uint32_t loop_constant = 0;
  uint32_t body_address = 0;
};

// What calls and jumps have in common, which is everything.
struct DecodedBranch {
  uint32_t cf_index = 0;
  uint32_t target = 0;
  ExecKind kind = ExecKind::Unconditional;
  uint32_t bool_index = 0;
  bool condition = false;
};
struct DecodedCall : DecodedBranch {};
struct DecodedJump : DecodedBranch {};

struct DecodedReturn {
  uint32_t cf_index = 0;
};

struct DecodedAlloc {
  uint32_t cf_index = 0;
  AllocKind kind = AllocKind::kNone;
  uint32_t size = 0;
  bool is_vertex_shader = false;
};

enum class SignedNormalization : uint32_t { kClampToMinusOne, kNoZero };

struct DecodedVertexFetch {
  FetchOpcode opcode = FetchOpcode::kVertexFetch;
  std::string_view opcode_name;
  bool is_mini_fetch = false;
  bool is_predicated = false;
  bool predicate_condition = false;
  DecodedResult result;
  size_t operand_count = 2;
  std::array<DecodedOperand, 2> operands;  // The index register and the fetch constant slot.
  VertexFormat data_format = VertexFormat::kUndefined;
  int32_t offset = 0;   // In words.
  uint32_t stride = 0;  // In words.
  int32_t exp_adjust = 0;
  uint32_t prefetch_count = 0;  // Minus one.
  SignedNormalization signed_normalization_mode = SignedNormalization::kClampToMinusOne;
  bool is_index_rounded = false;
  bool is_signed = false;
  bool is_integer = false;
};

// An opcode that is no texture operation decodes to these defaults.
struct DecodedTextureFetch {
  FetchOpcode opcode = FetchOpcode::kVertexFetch;
  std::string_view opcode_name;
  TextureDimension dimension = TextureDimension::k1D;
  bool is_predicated = false;
  bool predicate_condition = false;
  DecodedResult result;
  size_t operand_count = 0;
  std::array<DecodedOperand, 2> operands;  // The coordinate register and the fetch constant.
  bool fetch_valid_only = true;
  bool unnormalized_coordinates = false;
  TextureFilter mag_filter = TextureFilter::kUseFetchConstant;
  TextureFilter min_filter = TextureFilter::kUseFetchConstant;
  TextureFilter mip_filter = TextureFilter::kUseFetchConstant;
  AnisoFilter aniso_filter = AnisoFilter::kUseFetchConstant;
  TextureFilter vol_mag_filter = TextureFilter::kUseFetchConstant;
  TextureFilter vol_min_filter = TextureFilter::kUseFetchConstant;
  bool use_computed_lod = true;
  bool use_register_lod = false;
  bool use_register_gradients = false;
  float lod_bias = 0.0f;
  float offset_x = 0.0f;  // In texels.
  float offset_y = 0.0f;
  float offset_z = 0.0f;
};

// A vector and a scalar operation, issued together: both read before either writes.
struct DecodedAlu {
  VectorOpcode vector_opcode = VectorOpcode::kAdd;
  ScalarOpcode scalar_opcode = ScalarOpcode::kAdds;
  std::string_view vector_opcode_name;
  std::string_view scalar_opcode_name;
  bool is_predicated = false;
  bool predicate_condition = false;
  DecodedResult vector_result;
  DecodedResult scalar_result;
  uint32_t vector_operand_count = 0;
  std::array<DecodedOperand, 3> vector_operands;
  uint32_t scalar_operand_count = 0;
  std::array<DecodedOperand, 2> scalar_operands;

  std::span<const DecodedOperand> VectorOperands() const {
    return std::span(vector_operands).first(vector_operand_count);
  }
  std::span<const DecodedOperand> ScalarOperands() const {
    return std::span(scalar_operands).first(scalar_operand_count);
  }
};

// One instruction of an exec's clause, not yet decoded.
struct ClauseInstruction {
  enum class Kind { kAlu, kVertexFetch, kTextureFetch };
  Kind kind;
  uint32_t address;
  bool is_serialized;
  InstructionWords words;
};

// Instruction `position` of the clause, which must lie inside `ucode`.
ClauseInstruction ClauseInstructionAt(std::span<const uint32_t> ucode, const DecodedExec& exec,
                                      uint32_t position);

DecodedExec ParseExec(CfInstruction instruction, uint32_t cf_index);
DecodedLoopStart ParseLoopStart(CfInstruction instruction, uint32_t cf_index);
DecodedLoopEnd ParseLoopEnd(CfInstruction instruction, uint32_t cf_index);
DecodedCall ParseCall(CfInstruction instruction, uint32_t cf_index);
DecodedJump ParseJump(CfInstruction instruction, uint32_t cf_index);
DecodedAlloc ParseAlloc(CfInstruction instruction, uint32_t cf_index, bool is_vertex_shader);

// A mini fetch takes its operands, stride and index rounding from `last_full_fetch`, which the
// caller replaces with `words` whenever the result is not a mini fetch.
DecodedVertexFetch ParseVertexFetchInstruction(const InstructionWords& words,
                                               const InstructionWords& last_full_fetch);
DecodedTextureFetch ParseTextureFetchInstruction(const InstructionWords& words);
// Logs an export to a destination that the shader kind lacks, and decodes it as no target.
DecodedAlu ParseAluInstruction(const InstructionWords& words, ShaderKind kind);

// The slot that a vertex fetch's own words name. Malformed words can name one past the last.
uint32_t VertexFetchSlot(const InstructionWords& words);

uint32_t TargetComponentCount(ResultTarget target);
// The write mask cut to the components that the target has.
uint32_t UsedWriteMask(const DecodedResult& result);
// The components of the operation's value that the result selects.
uint32_t UsedResultComponents(const DecodedResult& result);
// The same, cut to the components that the opcode produces.
uint32_t TextureFetchUsedComponents(const DecodedTextureFetch& fetch);

inline constexpr uint32_t kNoStreamConstant = UINT32_MAX;
// The float constant that describes an export stream, when `alu` is the "mad" that sets eA.
uint32_t MemExportStreamConstant(const DecodedAlu& alu);

// Whether the instruction writes nothing and has no side effect.
bool IsAluNop(const DecodedAlu& alu);

}  // namespace qor::graphics
