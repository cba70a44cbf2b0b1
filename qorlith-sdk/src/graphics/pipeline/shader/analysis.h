// What every translation of a shader needs to know about its microcode, found in one walk.
// Get it from Shader::analysis().

#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "qor/string_buffer.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/decoder.h"

namespace qor::graphics {

// The constants that a shader reads: bit n of a bitmap, counted across its words, is constant n.
struct ConstantUsage {
  std::array<uint64_t, kStageFloatConstantCount / 64> float_bitmap{};
  uint32_t loop_bitmap = 0;
  std::array<uint32_t, xenos::kBoolConstantCount / 32> bool_bitmap{};
  std::array<uint32_t, xenos::kVertexFetchConstantCount / 32> vertex_fetch_bitmap{};
  // Bit n: a translation reads words of fetch constant n, for a texture fetch or for a vertex fetch
  // of one of its three slots. The translator reads no others, and the renderer uploads only these.
  uint32_t fetch_constant_mask = 0;
  uint32_t float_count = 0;
  // The same constants as runs of consecutive numbers, in ascending order: a draw copies each run
  // with one call instead of walking the bitmap.
  struct FloatRun {
    uint16_t first = 0;
    uint16_t count = 0;
    bool operator==(const FloatRun&) const = default;
  };
  std::vector<FloatRun> float_runs;
  // A float constant is indexed relatively, so all of them count as read.
  bool float_dynamic_addressing = false;

  // Shaders get only the float constants that they read, packed in ascending order. This is the
  // place of one of those.
  uint32_t PackedFloatIndex(uint32_t constant) const;
};

struct VertexFetchBinding {
  uint32_t binding_index = 0;
  uint32_t fetch_constant = 0;  // The vertex fetch slot.
  uint32_t stride = 0;          // In words.
  std::vector<DecodedVertexFetch> attributes;
};

// One for each instruction; those on the same fetch constant share a binding index.
struct TextureFetchBinding {
  uint32_t binding_index = 0;
  uint32_t fetch_constant = 0;
  DecodedTextureFetch fetch;
};

// The export data registers (bit n for eMn) around one control-flow instruction.
struct MemExportMasks {
  uint8_t before = 0;   // May hold unsent data when the instruction is reached.
  uint8_t written = 0;  // Written by the instruction's clause.
};

struct UcodeAnalysis {
  uint32_t cf_pair_count = 0;
  std::set<uint32_t> labels;  // The targets of jumps, calls and loops, as control-flow indices.
  // The first call or return. Translations leave both out, so a subroutine never runs.
  std::optional<uint32_t> first_call_or_return;

  uint32_t register_bound = 0;  // One more than the highest register addressed statically.
  bool dynamic_register_addressing = false;
  ConstantUsage constants;
  std::vector<VertexFetchBinding> vertex_bindings;
  std::vector<TextureFetchBinding> texture_bindings;
  bool texture_results_used = false;

  uint32_t interpolators_written = 0;
  uint32_t point_size_edge_kill_written = 0;  // A component mask.
  uint32_t color_targets_written = 0;
  bool kills_pixels = false;
  bool writes_depth = false;

  std::vector<MemExportMasks> memexport_cf_masks;  // By control-flow index; empty without exports.
  uint8_t memexport_em_written = 0;
  uint8_t memexport_em_before_end = 0;
  std::set<uint32_t> memexport_stream_constants;

  bool ExportsMemory() const { return memexport_em_written != 0; }
  bool WritesPointSize() const { return (point_size_edge_kill_written & kMaskX) != 0; }
  bool WritesVertexKill() const { return (point_size_edge_kill_written & kMaskZ) != 0; }
  uint8_t UnsentExportsBefore(uint32_t cf_index) const {
    return cf_index < memexport_cf_masks.size() ? memexport_cf_masks[cf_index].before : 0;
  }
};

// Walks host-order microcode and appends its listing to `listing`. Fails, with the reason in
// `error`, only when a clause reaches past the last word; after success every clause may be read
// unchecked.
std::optional<UcodeAnalysis> AnalyzeMicrocode(ShaderKind kind, std::span<const uint32_t> ucode,
                                              string::StringBuffer& listing, std::string& error);

}  // namespace qor::graphics
