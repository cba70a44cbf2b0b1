// Decides what each texture binding of a draw gets: the texture that a resolve wrote at its
// address, that texture's packed copy, the guest's own texture, or a placeholder.
//
//   guest_textures.RequestTextures(mask);
//   bindings.Refresh();
//   bindings.BeginRecord();
//   gpu::TextureView* view = bindings.TextureView(binding);
//
// Answers follow the register file's fetch constants, and are cached within a generation.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "kestrane/src/renderer/draw/draw_statistics.h"
#include "kestrane/src/renderer/draw/samplers.h"
#include "kestrane/src/renderer/draw/set_bits.h"
#include "kestrane/src/resources/resolved_textures.h"
#include "kestrane/src/resources/textures/guest_textures.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv_shader.h"

namespace kestrane {

class DrawBindings {
 public:
  using FetchConstant = qor::graphics::xenos::TextureFetchConstant;
  using TextureBinding = qor::graphics::SpirvTextureBinding;

  // How a shader is to read what is bound for a fetch constant.
  struct Reading {
    uint32_t swizzle = qor::graphics::xenos::kSwizzleZeros;
    uint8_t signs = 0;
    bool resolution_scaled = false;
    bool packed_depth = false;  // A depth resolve, read as four bytes.

    bool operator==(const Reading&) const = default;
  };

  DrawBindings(const qor::graphics::RegisterFile& registers, gpu::Device& device,
               ResolvedTextures& resolved, GuestTextures& guest);

  // False when a placeholder cannot be made.
  [[nodiscard]] bool Initialize();

  // Starts a new generation if any answer may have changed: of the slots whose guest textures
  // changed, or of all. Due before a draw's questions.
  void Refresh();
  // Starts one of all in any case. Due every frame, so that what is bound is marked as used in it.
  void Invalidate() { generation_ = ++stamp_; }
  // The generation of the answers for the slots of `fetch_mask`: it moves whenever one of them may
  // have changed.
  uint64_t GenerationOf(uint32_t fetch_mask) const {
    uint64_t generation = generation_;
    ForEachSetBit(fetch_mask, [&](uint32_t slot) {
      generation = std::max(generation, slot_generations_[slot]);
    });
    return generation;
  }

  gpu::TextureView* TextureView(TextureBinding binding);  // Never null.
  // `binding` is a packed SpirvSamplerBinding.
  gpu::Sampler* Sampler(uint32_t binding, float lod_bias, int32_t anisotropic_override);
  const Reading& ReadingOf(uint32_t slot);
  // The resolved texture behind a 2D fetch constant, if it is kept at a scale; else null.
  const ResolvedTexture* ResolvedFor(const FetchConstant& fetch);

  enum Source : uint8_t { kResolved, kGuest, kPlaceholder, kOtherDimension, kSourceCount };
  using Counts = std::array<uint32_t, kSourceCount>;

  // What the calls of TextureView since BeginRecord noted, so that a draw that binds the same can
  // count them once more.
  struct Record {
    Counts counts{};
    std::vector<uint32_t> guest_reads;
    uint32_t packed_source = 0;
  };
  void BeginRecord();
  const Record& record() const { return record_; }
  void ReplayRecord(const Record& record) {
    // Spelled out: a loop here costs a kept binding as much again.
    static_assert(kSourceCount == 4, "a new source must be added here too");
    frame_counts_[kResolved] += record.counts[kResolved];
    frame_counts_[kGuest] += record.counts[kGuest];
    frame_counts_[kPlaceholder] += record.counts[kPlaceholder];
    frame_counts_[kOtherDimension] += record.counts[kOtherDimension];
    for (const uint32_t address : record.guest_reads) resolved_.NoteGuestRead(address);
    if (record.packed_source != 0) packed_source_ = record.packed_source;
  }

  uint32_t TakePackedSource() { return std::exchange(packed_source_, 0); }
  // Moves the counts of bindings by their source.
  void TakeCounts(DrawStatistics& statistics);

 private:
  static constexpr size_t kSlots = qor::graphics::xenos::kTextureFetchConstantCount;
  static constexpr size_t kViewTypes = 3;  // 2D array, 3D and cube.

  struct View {
    gpu::TextureView* view = nullptr;
    Source source = kPlaceholder;
    bool reads_guest = false;  // A resolve could have written there, and none has.
    uint32_t packed_source = 0;
  };

  template <typename Answer>
  struct Cached {
    FetchConstant fetch;
    uint64_t generation = 0;
    Answer answer;
  };

  View FindView(TextureBinding binding, const FetchConstant& fetch);
  View PackedView(ResolvedTexture& depth) const;
  Reading FindReading(uint32_t slot, const FetchConstant& fetch);
  ResolvedTexture* FindResolved(const FetchConstant& fetch);

  const qor::graphics::RegisterFile& registers_;
  gpu::Device& device_;
  ResolvedTextures& resolved_;
  GuestTextures& guest_;
  Samplers samplers_;
  std::array<gpu::Ref<gpu::TextureView>, kViewTypes> placeholders_;
  gpu::Ref<gpu::TextureView> packed_placeholder_;

  // Generations are stamps of one counter, so that the newest of a slot's and of all is the one
  // that holds for the slot.
  uint64_t SlotGeneration(uint32_t slot) const {
    return std::max(generation_, slot_generations_[slot]);
  }

  uint64_t stamp_ = 1;
  uint64_t generation_ = 1;                           // Of all slots.
  std::array<uint64_t, kSlots> slot_generations_{};   // Of the slots one at a time.
  std::pair<uint64_t, uint64_t> source_generations_;  // Of the resolved and the guest textures.
  Cached<View> views_[kSlots][kViewTypes][2] = {};    // Unsigned, then signed.
  std::array<Cached<Reading>, kSlots> readings_{};

  Record record_;
  Counts frame_counts_{};
  uint32_t packed_source_ = 0;
};

}  // namespace kestrane
