// The destinations of the game's resolves. The console writes a resolve into guest memory; we keep
// it in a host texture under that address instead, and bind that wherever the address is fetched.
// The memory is watched, so that the texture is given up once the game puts something else there.
//
// Everything but OnPhysicalWrite belongs to the renderer thread.

#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "kestrane/src/resources/resolved_texture.h"

namespace kestrane {

class GuestMemory;

// What is remembered of a texture that is gone, to explain a later read of its address.
struct ReleasedResolve {
  enum class Reason : uint8_t { kInvalidated, kFreedUnused };

  ResolveKey guest;
  uint64_t last_resolve_frame = 0;
  uint64_t release_frame = 0;
  Reason reason = Reason::kInvalidated;
  bool logged = false;
};

class ResolvedTextures {
 public:
  struct Statistics {
    uint32_t invalidations = 0;
    uint32_t kept = 0;            // Their memory was reallocated, but its bytes stayed.
    uint32_t released_reads = 0;  // Fetches from where a resolve used to be.
  };

  ResolvedTextures();
  ~ResolvedTextures() { Attach(nullptr); }

  // Comes before the first texture, and sets all of scales() to `render_scale`.
  void Initialize(gpu::Device& device, Scale render_scale);
  TargetScales& scales() { return scales_; }
  // Nothing is watched without guest memory. Pass null before the guest memory is destroyed.
  void Attach(GuestMemory* guest_memory);

  // A texture stays where it is until FreeUnused frees it.

  // Null for a destination that the host cannot make.
  ResolvedTexture* GetOrCreate(ResolveKey key);
  ResolvedTexture* FindExact(ResolveKey key);
  // A resolve has just written the texture; on the console it would cover `length` bytes.
  void NoteResolve(ResolvedTexture& texture, uint32_t length);

  // The texture last resolved to the address, unless it was invalidated.
  ResolvedTexture* Find(uint32_t address) { return FindNewest(address, std::nullopt); }
  ResolvedTexture* FindOfKind(uint32_t address, bool cube) { return FindNewest(address, cube); }
  // A fetch from this address found no texture. Says so, once, if there used to be one.
  // Inline, like ApplyInvalidations: every draw that samples a texture calls both.
  void NoteGuestRead(uint32_t address) {
    if (!released_.empty()) NoteReleasedRead(address);
  }

  // Catches up with the guest's writes. Every lookup does it; so must whoever relies on
  // generation().
  void ApplyInvalidations() {
    if (has_pending_.load(std::memory_order_acquire)) ApplyPendingInvalidations();
  }
  // The runtime's invalidation callback, on any thread. It only queues the range.
  static std::pair<uint32_t, uint32_t> OnPhysicalWrite(void* self, uint32_t start, uint32_t length,
                                                       bool exact_range);

  // Null, and 0, without guest memory. Writes through the pointer invalidate nothing.
  uint8_t* HostPointer(uint32_t physical_address) const;
  uint64_t HashGuestData(const ResolvedTexture& texture) const;

  // Call once a frame. Now and then it frees textures unused for more than `frames`: those that
  // were invalidated, and the oldest of the others until the total is within the budget.
  FreedTextures FreeUnused(uint64_t frames, uint64_t budget_bytes);
  uint64_t TotalBytes() const;
  size_t size() const { return textures_.size(); }

  // Changes whenever a lookup's answer may have.
  uint64_t generation() const { return generation_; }
  uint64_t frame() const { return frame_; }
  Statistics TakeStatistics() { return std::exchange(statistics_, {}); }

 private:
  struct MemoryChange {
    uint32_t first;
    uint32_t last;
    bool cpu_write;  // Otherwise an allocation, release, reprotection or file read.
  };

  // Counts the lines of one kind.
  class LogLimit {
   public:
    // The text that ends the next line; nothing when there have been enough.
    std::optional<std::string_view> NextLine();

   private:
    uint32_t lines_ = 0;
  };

  void NoteReleasedRead(uint32_t address);
  void ApplyPendingInvalidations();
  void Create(ResolvedTexture& resolved);
  ResolvedTexture* FindNewest(uint32_t address, std::optional<bool> cube);
  void ApplyChanges(ResolvedTexture& texture);
  void Invalidate(ResolvedTexture& texture, const MemoryChange& change);
  void Keep(ResolvedTexture& texture, const MemoryChange& change);
  void LogChange(LogLimit& limit, const ResolvedTexture& texture, std::string_view verdict,
                 const MemoryChange& change, std::string_view what_happened) const;
  void RecordRelease(const ResolvedTexture& texture, ReleasedResolve::Reason reason);
  void UnwatchPages(qor::graphics::MemoryRange range);
  void Free(const ResolvedTexture& texture);

  gpu::Device* device_ = nullptr;
  TargetScales scales_;
  // An entry without a texture remembers that it could not be made.
  std::map<ResolveKey, ResolvedTexture> textures_;
  std::map<uint32_t, ReleasedResolve> released_;
  uint64_t resolve_count_ = 0;
  uint64_t generation_ = 1;
  uint64_t frame_ = 0;

  GuestMemory* guest_memory_ = nullptr;
  void* invalidation_callback_ = nullptr;
  // Filled by the fault handler, which must not allocate: past kMaxPendingChanges, the last
  // change grows to cover the new one.
  static constexpr size_t kMaxPendingChanges = 256;
  std::mutex pending_mutex_;
  std::vector<MemoryChange> pending_;
  std::atomic<bool> has_pending_ = false;
  std::vector<MemoryChange> draining_;

  Statistics statistics_;
  LogLimit invalidation_lines_;
  LogLimit kept_lines_;
  LogLimit released_read_lines_;
};

}  // namespace kestrane
