// Finds, for each draw of the main 3D view, the draw of the frame before that drew the same object,
// so that objects that move on their own get motion vectors of their own. A draw is known by its
// key (its shader and vertex data) and the float constants its vertex shader reads; of the last
// frame's draws with the same key, the one whose constants are closest is its counterpart.
//
// Constants the whole view shares (the camera, lighting, time) change for every draw each frame and
// would match nothing: at each frame's end the registers that most draws used with one value are
// left out of the comparison from then on.
//
//   ObjectMotion motion;
//   const FloatConstant* previous = nullptr;
//   if (const FloatConstant* moved = motion.MatchDraw(key, values, registers, previous)) ...
//   motion.EndFrame();  // Once a frame.
//
// Renderer thread only.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "kestrane/src/renderer/draw/vertex_constants.h"

namespace kestrane {

class ObjectMotion {
 public:
  static constexpr size_t kRegisterCount = 256;

  // Read and zeroed by the draw path's statistics.
  struct Statistics {
    uint32_t matched_keys = 0;   // Draws whose key the frame before drew.
    uint32_t matched_draws = 0;  // ... of which a counterpart differed: the object moved.
  };

  // Records a draw of this frame and looks for its counterpart in the frame before. Returns that
  // draw's values when they differ (the object moved), else null; `previous` is the counterpart's
  // values whenever there is one. `values` and `registers` are of one length. The pointers stay
  // valid for two frame ends.
  const FloatConstant* MatchDraw(uint64_t key, std::span<const FloatConstant> values,
                                 std::span<const uint8_t> registers,
                                 const FloatConstant*& previous);
  // Whether the two lists agree at every compared position of the last MatchDraw, outside the
  // positions [skip_first, skip_end).
  bool SameRanges(const FloatConstant* current, const FloatConstant* previous, uint32_t skip_first,
                  uint32_t skip_end) const;
  void EndFrame();

  const std::bitset<kRegisterCount>& shared_registers() const { return shared_; }
  Statistics TakeStatistics() { return std::exchange(statistics_, {}); }

 private:
  struct Draw {
    uint64_t key = 0;
    uint32_t first = 0;  // In the frame's values.
    uint32_t count = 0;
    // Filled at the frame's end: the entries of the index that have this draw's key.
    uint32_t run_first = 0;
    uint32_t run_end = 0;
  };
  // A draw of the frame before, as the draws of this frame look it up.
  struct IndexEntry {
    uint64_t key = 0;
    uint32_t draw = 0;
    uint32_t first = 0;  // In the frame's ordered values.
    uint32_t count = 0;
  };
  struct Frame {
    std::vector<Draw> draws;
    std::vector<FloatConstant> values;
    // Filled at the frame's end: the draws by key, then by draw, and their values in that order,
    // so that the draws of one key lie together.
    std::vector<IndexEntry> index;
    std::vector<FloatConstant> ordered;
  };
  struct Range {
    uint32_t first = 0;
    uint32_t end = 0;
  };

  // The place in `run` of the draw of `count` values nearest to this frame's draw `index`;
  // `run.size()` when there is none.
  static size_t NearestDraw(std::span<const IndexEntry> run, uint32_t count, uint32_t index);
  // The entries of the frame before's index with `key`; `index` is this draw's place in its frame.
  static std::span<const IndexEntry> RunOf(const Frame& last, uint64_t key, uint32_t index);
  void CountRegisters(std::span<const FloatConstant> values, std::span<const uint8_t> registers);
  void BuildRanges(std::span<const uint8_t> registers);
  bool EqualInRanges(const FloatConstant* a, const FloatConstant* b) const;
  // Stops adding once the sum reaches `bound` or is NaN; such a result tells only that the whole
  // sum is not below `bound`.
  float Distance(const FloatConstant* a, const FloatConstant* b, float bound) const;

  std::array<Frame, 2> frames_;
  uint32_t current_ = 0;
  std::vector<Range> ranges_;
  std::vector<uint8_t> ranges_registers_;  // The list that `ranges_` were built from.
  bool ranges_current_ = false;            // ... and the shared registers have not changed since.
  std::bitset<kRegisterCount> shared_;
  std::array<FloatConstant, kRegisterCount> first_values_{};
  std::array<uint32_t, kRegisterCount> use_counts_{};
  std::bitset<kRegisterCount> changed_;
  uint32_t draws_this_frame_ = 0;
  // The list of registers of the last draw that was counted, when all of them have changed.
  std::vector<uint8_t> changed_run_;
  Statistics statistics_;
};

}  // namespace kestrane
