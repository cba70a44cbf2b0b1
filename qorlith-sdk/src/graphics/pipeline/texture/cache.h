// The cache of host textures made from guest textures. It turns the 32 texture fetch constants into
// bindings, keeps one texture for each key, reloads those that the guest has written to, and evicts
// the least recently used. A derived class makes and fills the host objects.
//
//   Each frame:  EvictToLimits(completed); BeginSubmission(next); ResetBindings();
//   Each draw:   RequestTextures(mask); then read binding(i), and MarkUsed what is bound.
//
// It belongs to the thread that draws; only the write watches run on others.

#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "qorlith-sdk/src/graphics/pipeline/texture/key.h"
#include "qorlith-sdk/src/graphics/pipeline/texture/texture.h"
#include "qorlith-sdk/src/graphics/register_file.h"
#include "qorlith-sdk/src/graphics/shared_memory.h"

namespace qor::graphics {

class ScaledResolvePages;

struct ResolutionScale {
  uint32_t x = 1;
  uint32_t y = 1;

  bool operator==(const ResolutionScale&) const = default;
};

class TextureCache {
 public:
  struct Binding {
    TextureKey key = TextureKey{};                 // `key.valid` tells whether anything is bound.
    uint32_t host_swizzle = xenos::kSwizzleZeros;  // The fetch's, composed with the host format's.
    uint8_t swizzled_signs = 0;
    Texture* texture = nullptr;
    Texture* signed_texture = nullptr;  // Only where IsSignedSeparate.
  };

  // The scale that the options ask for. False when it had to be cut to the largest there is.
  static bool ReadDrawResolutionScale(ResolutionScale& scale);

  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;
  virtual ~TextureCache();

  virtual void ClearCache() { DestroyTextures(/*from_destructor=*/false); }
  virtual void EvictToLimits(uint64_t completed_submission);
  virtual void BeginSubmission(uint64_t submission);
  virtual void ResetBindings();
  // Brings the bindings of the mask, and their textures, up to date.
  virtual void RequestTextures(uint32_t used_fetch_mask);

  // A resolve wrote the range.
  void MarkRangeResolved(uint32_t start, uint32_t length);
  // Whether some of the range holds resolution-scaled resolve data.
  bool IsScaledResolveRange(uint32_t start, uint32_t length) const;

  const Binding& binding(uint32_t slot) const { return bindings_[slot]; }
  // Names the fetch constant that the slot was last requested with: two requests of slots give
  // the same name only for the same words, so that a caller may key what it derives from them by
  // this one number and compare no words. Names are not reused; 0 is none.
  uint64_t FetchIdentity(uint32_t slot) const { return fetch_identities_[slot]; }
  const RegisterFile& register_file() const { return registers_; }
  SharedMemory& shared_memory() const { return shared_memory_; }
  ResolutionScale draw_resolution_scale() const { return scale_; }
  uint64_t current_submission() const { return submission_; }
  uint64_t current_submission_ms() const { return submission_ms_; }
  uint64_t total_host_memory() const { return total_host_memory_; }
  size_t texture_count() const { return textures_.size(); }

 protected:
  TextureCache(const RegisterFile& registers, SharedMemory& shared_memory, ResolutionScale scale);

  virtual bool CommitScaledResolveMemory(MemoryRange, uint32_t /*alignment_log2*/) { return false; }
  // Whether the host needs a second texture for the signed components.
  virtual bool IsSignedSeparate(const TextureKey&) const { return false; }
  virtual bool IsScaledResolveFormat(const TextureKey&) const { return false; }
  // The host component that holds each of the guest's.
  virtual uint32_t HostSwizzleOf(const TextureKey& key) const = 0;
  virtual uint32_t MaxSize(xenos::TextureDimension dimension) const = 0;
  virtual uint32_t MaxDepth(xenos::TextureDimension dimension) const = 0;
  // Null on failure.
  virtual std::unique_ptr<Texture> CreateTexture(const TextureKey& key) = 0;
  // True when the texels come from the host's copy of a resolve, and not from guest memory.
  virtual bool IsResolved(Texture&, TextureParts) { return false; }
  // Fills the parts from the shared memory, where they are current. A part that the guest writes
  // to meanwhile is in Texture::outdated again at once.
  virtual bool LoadTextureDataFromResidentMemoryImpl(Texture& texture, TextureParts parts) = 0;
  // During the call, RefetchedSlots tells which of them changed because their words did.
  virtual void BindingsChanged(uint32_t /*changed_mask*/) {}

  // A derived class calls this in its destructor, so that its textures go while it is whole.
  void DestroyTextures(bool from_destructor);
  // The next request looks the slot's binding up again, even if its words are those it saw last.
  void FetchConstantChanged(uint32_t slot) { in_sync_mask_ &= ~(1u << slot); }
  // Of the request under way: the slots whose words differ from those of their last request.
  uint32_t RefetchedSlots() const { return refetched_slots_; }

 private:
  friend class Texture;

  struct LoadRequest {
    Texture* texture;
    TextureParts parts;
  };

  // A fetch constant's binding as it was made, for a draw that binds it again. Only those made
  // since the last ForgetRememberedBindings count: see there for the steps that must end them.
  struct Remembered {
    xenos::TextureFetchConstant fetch;
    uint64_t epoch = 0;
    uint64_t identity = 0;
    Binding binding;
  };
  static constexpr size_t kRememberedCount = 64;

  // Both give what changed: the mask of the slots, and whether the slot did.
  uint32_t ResetBindingsQuietly();
  // A remembered binding holds only until one of these, and each must call this:
  // - the bindings are reset (their textures may be gone);
  // - a load fails (its texture must be loaded again at the next draw that binds it);
  // - a range is marked resolved at a scale (the same fetch constant may need a scaled texture);
  // - the options change (a binding follows from some of them).
  void ForgetRememberedBindings() { ++binding_epoch_; }
  // This and RemakeBinding are true when the slot's binding changed. Inside the request's loop, so
  // that the words stay in registers.
  [[gnu::always_inline]] inline bool UpdateBinding(uint32_t slot,
                                                   const xenos::TextureFetchConstant& fetch);
  // Out of line, so that the search for a remembered binding keeps its values in registers.
  [[gnu::noinline]] bool RemakeBinding(uint32_t slot, const xenos::TextureFetchConstant& fetch,
                                       Remembered& remembered);
  // Whether shaders must see `binding` in place of `old`. Most changes are of the key, which is
  // told at once; the rest is out of line.
  static bool Differs(const Binding& binding, const Binding& old) {
    if (!binding.key.valid) return old.key.valid;
    return binding.key != old.key || SamplingDiffers(binding, old);
  }
  static bool SamplingDiffers(const Binding& binding, const Binding& old);
  Binding MakeBinding(const xenos::TextureFetchConstant& fetch, const Binding& old);

  Texture* FindOrCreate(TextureKey key);
  bool HoldsScaledResolve(const TextureKey& key) const;
  std::optional<TextureKey> FitToHostLimits(TextureKey key) const;

  void QueueLoad(Texture* texture);
  void LoadQueuedTextures();
  bool RequestRangesOf(std::span<const LoadRequest> requests);
  bool LoadTexture(const LoadRequest& request);

  const RegisterFile& registers_;
  SharedMemory& shared_memory_;
  const ResolutionScale scale_;
  std::unique_ptr<ScaledResolvePages> scaled_pages_;  // Only with a scale above 1.

  uint64_t submission_ = 0;
  uint64_t submission_ms_ = 0;
  uint64_t total_host_memory_ = 0;
  std::list<Texture*> lru_;  // Least recently used first.
  std::unordered_map<TextureKey, std::unique_ptr<Texture>, TextureKey::Hash> textures_;
  std::atomic<bool> became_outdated_ = false;

  std::array<Binding, xenos::kTextureFetchConstantCount> bindings_{};
  // Register writes do not pass through the cache, so it compares with what it last saw.
  std::array<xenos::TextureFetchConstant, xenos::kTextureFetchConstantCount> fetch_snapshot_{};
  uint32_t in_sync_mask_ = 0;  // The bindings that follow from the fetch constants of the snapshot.
  uint32_t refetched_slots_ = 0;
  uint32_t options_ = 0;  // The CvarCacheGeneration that the remembered bindings were made in.
  std::array<Remembered, kRememberedCount> remembered_{};
  std::array<uint64_t, xenos::kTextureFetchConstantCount> fetch_identities_{};
  uint64_t last_identity_ = 0;
  uint64_t binding_epoch_ = 1;  // Moved only by ForgetRememberedBindings.

  // Of the request in hand; members so that a draw allocates nothing.
  std::vector<LoadRequest> load_queue_;
  std::vector<MemoryRange> load_ranges_;
};

}  // namespace qor::graphics
