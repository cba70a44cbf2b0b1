// Compares what the state tracker rebuilt for a draw ("CPU") with what the command processor had
// when it executed the draw's packet ("GPU"), and tallies the differences.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kestrane/src/capture/state_tracker.h"
#include "qor/graphics/draw_observation.h"

namespace kestrane::observer {

using qor::system::DrawObservation;

// Arrays by shader are ordered vertex, pixel.
inline constexpr size_t kShaderKinds = 2;
inline constexpr std::array<std::string_view, kShaderKinds> kShaderNames = {"vertex", "pixel"};
inline constexpr std::array<std::string_view, kShaderKinds> kShaderInitials = {"VS", "PS"};

// One draw as the tracker saw it.
struct DrawRecord {
  DrawRecord(const StateTracker::Call& call, const StateTracker& tracker, const Profile& profile,
             int32_t draw_id, uint32_t frame_number);

  // The tracker's value of a fetch, float, bool or loop constant register.
  uint32_t Constant(uint32_t reg) const { return constants[reg - kFloatConstants.first]; }

  int32_t id;
  CallId call_id;
  uint32_t frame;
  AddressRange range;  // Physical; it wraps when the command buffer did.
  bool fully_read;
  std::vector<RegisterWrite> render_state;  // The registers of the profile's blocks.
  std::vector<uint32_t> constants;
  std::array<uint64_t, kShaderKinds> program_hash{};  // 0 without a program.
  std::array<bool, kShaderKinds> program_inline{};

  int32_t executions = 0;          // A tiled pass executes its packets once for each tile.
  std::vector<uint32_t> snapshot;  // The GPU's registers at the first execution.
};

class MismatchTable {
 public:
  // How often a key differed, and the first time that it did.
  struct Entry {
    int32_t count;
    uint32_t cpu;
    uint32_t gpu;
    int32_t draw_id;
  };

  void Note(uint32_t key, uint32_t cpu, uint32_t gpu, int32_t draw_id) {
    ++entries_.try_emplace(key, Entry{0, cpu, gpu, draw_id}).first->second.count;
  }
  const std::map<uint32_t, Entry>& entries() const { return entries_; }

 private:
  std::map<uint32_t, Entry> entries_;
};

struct Mismatches {
  struct OfShader {
    MismatchTable float_constants;  // By index above the shader's constant base.
    uint64_t float_constants_compared = 0;
    uint32_t program_draws = 0;
    uint32_t inline_program_draws = 0;
    std::set<std::pair<uint64_t, uint64_t>> program_hashes;  // The first few (CPU, GPU).
  };

  MismatchTable render_state;  // By register.
  MismatchTable vertex_fetch;
  MismatchTable texture_fetch;
  MismatchTable bool_constants;
  MismatchTable loop_constants;
  MismatchTable tile_registers;  // Between executions of one packet: first, then later value.
  std::array<OfShader, kShaderKinds> shaders;

  std::set<uint64_t> memory_export_shaders;
  std::set<std::pair<uint32_t, uint32_t>> constant_bases;  // SQ_VS_CONST, SQ_PS_CONST.
  std::vector<std::string> summaries;                      // Of the first few draws that differ.
  uint64_t executions_without_analysis = 0;
  uint64_t draws_fully_matching = 0;
};

// Counts one execution of `record`'s packet.
void CompareDraw(DrawRecord& record, const DrawObservation& observation, Mismatches& mismatches);

// "RB_DEPTHCONTROL(2200)", or just the number of a register without a name.
std::string RegisterName(uint32_t reg);

}  // namespace kestrane::observer
