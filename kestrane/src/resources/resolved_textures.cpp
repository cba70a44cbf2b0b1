/*
 * Owns the textures that hold resolve results and keeps them in step with guest memory.
 * OnPhysicalWrite queues reported changes under pending_mutex_; lookups and NoteResolve apply the
 * queue before they do anything else. A change invalidates the textures it touches, unless it was
 * no CPU write and the hash of the data still matches. A resolve takes its texture from
 * GetOrCreate and reports to NoteResolve, which starts the watch on the memory. FreeUnused
 * advances frame_ and frees old textures, and released_ remembers what went, for the log.
 */
#include "kestrane/src/resources/resolved_textures.h"

#include <xxhash.h>

#include <algorithm>
#include <ranges>

#include "kestrane/src/gpu/device.h"
#include "kestrane/src/resources/guest_memory.h"
#include "qorlith-sdk/src/base/log.h"
#include "qorlith-sdk/src/memory/guest_memory.h"

namespace kestrane {
namespace {

namespace xenos = qor::graphics::xenos;
using qor::graphics::MemoryRange;
using qor::graphics::PageRun;

constexpr uint32_t kMaxLogLines = 32;

ResolveKey Normalized(ResolveKey key) {
  // Storing and finding both go through here. Otherwise a cube stored with depth 6 would be missed
  // by a caller who passed 1.
  if (key.cube) key.depth = xenos::kCubeFaceCount;
  return key;
}

uint32_t FormatNumber(const ResolveKey& key) {
  return static_cast<uint32_t>(key.format);
}

std::string_view KindRemark(TargetKind kind) {
  constexpr std::string_view kRemarks[] = {
      "",
      " (reduced: from the reduced targets of a view over two frames, D159)",
      " (shadow map)",
      " (native: a reduced copy of the screen, D127)",
  };
  // The kind is the index, so the remarks must stay in the order of TargetKind's values, with one
  // for each.
  return kRemarks[static_cast<size_t>(kind)];
}

}  // namespace

std::optional<std::string_view> ResolvedTextures::LogLimit::NextLine() {
  if (lines_ == kMaxLogLines) return std::nullopt;
  return ++lines_ == kMaxLogLines ? " (not logged again)" : "";
}

ResolvedTextures::ResolvedTextures() {
  // The two vectors swap places at each drain, so both get the full capacity. As the queue never
  // grows beyond it, OnPhysicalWrite does not allocate while it holds the lock.
  pending_.reserve(kMaxPendingChanges);
  draining_.reserve(kMaxPendingChanges);
}

void ResolvedTextures::Initialize(gpu::Device& device, Scale render_scale) {
  device_ = &device;
  scales_ = TargetScales::Uniform(render_scale);
}

void ResolvedTextures::Attach(GuestMemory* guest_memory) {
  // The old callback is removed while guest_memory_ still names the memory it was registered with.
  // Passing null just detaches.
  if (guest_memory_) {
    guest_memory_->memory().UnregisterPhysicalMemoryInvalidationCallback(invalidation_callback_);
  }
  guest_memory_ = guest_memory;
  invalidation_callback_ =
      guest_memory
          ? guest_memory->memory().RegisterPhysicalMemoryInvalidationCallback(OnPhysicalWrite, this)
          : nullptr;
}

ResolvedTexture* ResolvedTextures::GetOrCreate(ResolveKey key) {
  ApplyInvalidations();
  const auto [entry, is_new] = textures_.try_emplace(Normalized(key));
  ResolvedTexture& resolved = entry->second;
  if (is_new) {
    // The generation moves on whenever a lookup's answer may have changed: here, after a resolve,
    // on an invalidation and after freeing.
    ++generation_;
    // Create reads the key from `guest`, so this comes first. It is the normalized key, with which
    // Free later finds the entry.
    resolved.guest = entry->first;
    resolved.last_use_frame = frame_;
    Create(resolved);
  }
  return resolved.texture ? &resolved : nullptr;
}

void ResolvedTextures::Create(ResolvedTexture& resolved) {
  const ResolveKey& key = resolved.guest;
  resolved.host_format = ResolveHostFormat(key.format);
  if (resolved.host_format == gpu::Format::kUnknown) {
    QOR_LOG_WARN("[kestrane] resolve to texture format {} not supported", FormatNumber(key));
    return;
  }
  resolved.scale = scales_.For(key.kind);
  resolved.host_width = resolved.scale.HostWidth(key.width);
  resolved.host_height = resolved.scale.HostHeight(key.height);
  const std::string_view cube = key.cube ? " cube" : "";
  resolved.texture = device_->CreateTexture(
      {.name = fmt::format("Kestrane resolve{} {}x{}x{} at {}{}", cube, key.width, key.height,
                           key.depth, key.address, KindSuffix(key.kind)),
       .type = key.cube ? gpu::TextureType::kCube : gpu::TextureType::k2DArray,
       .format = resolved.host_format,
       .width = resolved.host_width,
       .height = resolved.host_height,
       .depth_or_layers = key.depth,
       .usage = gpu::Usage::kSampled | gpu::Usage::kColorTarget});
  if (!resolved.texture) return;
  resolved.shader_view = resolved.texture->SampledView();
  if (!key.cube) resolved.plain_view = resolved.texture->LayerView(0);
  QOR_LOG_INFO(
      "[kestrane] new resolve target: {:#x} {}x{}x{}{}{} guest format {} ({}x{} on the host)",
      key.address, key.width, key.height, key.depth, cube, KindRemark(key.kind), FormatNumber(key),
      resolved.host_width, resolved.host_height);
}

ResolvedTexture* ResolvedTextures::FindExact(ResolveKey key) {
  ApplyInvalidations();
  const auto found = textures_.find(Normalized(key));
  return found != textures_.end() && found->second.texture ? &found->second : nullptr;
}

ResolvedTexture* ResolvedTextures::FindNewest(uint32_t address, std::optional<bool> cube) {
  ApplyInvalidations();
  ResolvedTexture* newest = nullptr;
  // The address is the key's first field, so its textures are neighbours in the map. Depth
  // defaults to 1 and is set to 0 so that the bound sorts ahead of every real key at the address.
  for (auto entry = textures_.lower_bound({.address = address, .depth = 0});
       entry != textures_.end() && entry->first.address == address; ++entry) {
    ResolvedTexture& candidate = entry->second;
    if (!candidate.texture || (cube && candidate.guest.cube != *cube)) continue;
    // Invalidated textures compete as well: with a valid one of sequence 5 and an invalidated one
    // of sequence 7, the result is null.
    if (!newest || candidate.resolve_sequence > newest->resolve_sequence) newest = &candidate;
  }
  // An older texture would show what the newest had already replaced.
  return newest && !newest->invalidated ? newest : nullptr;
}

void ResolvedTextures::NoteResolve(ResolvedTexture& texture, uint32_t length) {
  // Changes reported before this resolve must not count against what it has just written, so the
  // queue is emptied before the flag is reset.
  ApplyInvalidations();
  ++generation_;
  texture.resolve_sequence = ++resolve_count_;
  texture.last_use_frame = texture.last_resolve_frame = frame_;
  texture.invalidated = false;
  released_.erase(texture.guest.address);

  // The common case of resolving to the same place again: the watch still stands and data_hash
  // still describes the memory, so neither is renewed.
  if (texture.watched && length == texture.length) return;
  const uint32_t watched_before = texture.watched ? texture.length : 0;
  texture.length = length;
  texture.watched = guest_memory_ && length != 0;
  if (texture.watched) {
    // The watch starts before the hash is taken, so a write in between is reported rather than
    // lost.
    guest_memory_->WatchResolved(texture.guest.address, length);
    texture.data_hash = HashGuestData(texture);
  }
  // After 0x3000 watched bytes, a resolve of 0x1000 lets go of the 0x2000 behind it. The texture's
  // length is already the new one, so UnwatchPages keeps a page that both parts share. With length
  // 0 the whole old range goes.
  if (length < watched_before)
    UnwatchPages({texture.guest.address + length, watched_before - length});
}

void ResolvedTextures::NoteReleasedRead(uint32_t address) {
  const auto found = released_.find(address);
  if (found == released_.end()) return;
  ++statistics_.released_reads;
  ReleasedResolve& record = found->second;
  // A record is logged at most once, while the statistics count each read. The flag is set even
  // when the line limit then suppresses the line.
  if (std::exchange(record.logged, true)) return;
  const std::optional<std::string_view> ending = released_read_lines_.NextLine();
  if (!ending) return;
  QOR_LOG_INFO(
      "[kestrane] a draw reads guest memory at {:#x}, where a resolve wrote a {}x{} texture of "
      "guest format {}: {} {} frames ago, {} frames after its last resolve; it reads what guest "
      "memory holds there instead{}",
      address, record.guest.width, record.guest.height, FormatNumber(record.guest),
      record.reason == ReleasedResolve::Reason::kFreedUnused ? "freed unused" : "invalidated",
      frame_ - record.release_frame, record.release_frame - record.last_resolve_frame, *ending);
}

std::pair<uint32_t, uint32_t> ResolvedTextures::OnPhysicalWrite(void* self, uint32_t start,
                                                                uint32_t length, bool exact_range) {
  if (length == 0) return qor::graphics::kNothingDropped;
  auto& textures = *static_cast<ResolvedTextures*>(self);
  // `last` is inclusive, so a range that ends at the top of the 32-bit space still fits. That is
  // why length 0 had to be turned away above. A report without an exact range counts as a CPU
  // write.
  const MemoryChange change{start, start + length - 1, /*cpu_write=*/!exact_range};

  const std::lock_guard lock(textures.pending_mutex_);
  MemoryChange* const previous = textures.pending_.empty() ? nullptr : &textures.pending_.back();
  const bool full = textures.pending_.size() == kMaxPendingChanges;
  // Overlapping or adjoining changes of the same sort become one: 0x1000-0x1fff followed by
  // 0x2000-0x2fff is stored as 0x1000-0x2fff. A full queue widens its last entry whatever the gap,
  // so nothing reported is dropped.
  if (previous &&
      (full || (previous->cpu_write == change.cpu_write && change.first <= previous->last + 1 &&
                previous->first <= change.last + 1))) {
    // Wider than what changed, a CPU write where either was one: the textures that it covers are
    // checked or invalidated, never missed.
    previous->first = std::min(previous->first, change.first);
    previous->last = std::max(previous->last, change.last);
    previous->cpu_write |= change.cpu_write;
  } else {
    textures.pending_.push_back(change);
  }
  // Set under the lock, as it is cleared under it, so a drain cannot clear the flag for a change
  // that it did not take.
  textures.has_pending_ = true;
  return qor::graphics::kNothingDropped;
}

void ResolvedTextures::ApplyPendingInvalidations() {
  {
    const std::lock_guard lock(pending_mutex_);
    // The swap keeps the lock short: hashing and logging follow without it. draining_ was left
    // empty, so the queue starts again empty.
    pending_.swap(draining_);
    has_pending_ = false;
  }
  for (ResolvedTexture& texture : textures_ | std::views::values) {
    if (texture.texture && !texture.invalidated && texture.length != 0) ApplyChanges(texture);
  }
  draining_.clear();
}

void ResolvedTextures::ApplyChanges(ResolvedTexture& texture) {
  const MemoryRange range = texture.GuestRange();
  const MemoryChange* decisive = nullptr;
  for (const MemoryChange& change : draining_) {
    if (change.first >= range.End() || change.last < range.start) continue;
    // Any overlapping CPU write settles the matter, so the search stops there. Otherwise the last
    // overlapping change is the one judged and logged.
    decisive = &change;
    if (change.cpu_write) break;
  }
  if (!decisive) return;
  if (!decisive->cpu_write) {
    // Arm the watch before reading: a guest write after the hash must still be seen.
    if (guest_memory_) {
      guest_memory_->memory().EnablePhysicalMemoryAccessCallbacks(
          range.start, range.length, /*notify_of_writes=*/true, /*provide_data=*/false);
    }
    // Only changes that were no CPU write get this far. Allocating or reprotecting memory can
    // leave its bytes alone, and then the texture is still right.
    if (HashGuestData(texture) == texture.data_hash) return Keep(texture, *decisive);
  }
  Invalidate(texture, *decisive);
}

void ResolvedTextures::Keep(ResolvedTexture& texture, const MemoryChange& change) {
  ++statistics_.kept;
  LogChange(kept_lines_, texture, "kept", change,
            "allocated, released or reprotected with its data unchanged");
  // The change may have ended the watch on these pages, so it is set up again for the whole range.
  if (guest_memory_) guest_memory_->WatchResolved(texture.guest.address, texture.length);
  texture.watched = true;
}

void ResolvedTextures::Invalidate(ResolvedTexture& texture, const MemoryChange& change) {
  texture.invalidated = true;
  // This must precede UnwatchPages, which spares the pages of watched textures and would otherwise
  // spare this one's own.
  texture.watched = false;
  UnwatchPages(texture.GuestRange());
  ++generation_;
  ++statistics_.invalidations;
  RecordRelease(texture, ReleasedResolve::Reason::kInvalidated);
  LogChange(
      invalidation_lines_, texture, "invalidated", change,
      change.cpu_write ? "written by the CPU" : "allocated, released or read into with new data");
}

void ResolvedTextures::LogChange(LogLimit& limit, const ResolvedTexture& texture,
                                 std::string_view verdict, const MemoryChange& change,
                                 std::string_view what_happened) const {
  const std::optional<std::string_view> ending = limit.NextLine();
  if (!ending) return;
  const ResolveKey& key = texture.guest;
  QOR_LOG_INFO(
      "[kestrane] resolve target {:#x} {}x{}x{} guest format {} {}: guest memory {:#x}-{:#x} {}, "
      "{} frames after its last resolve{}",
      key.address, key.width, key.height, key.depth, FormatNumber(key), verdict, change.first,
      change.last, what_happened, frame_ - texture.last_resolve_frame, *ending);
}

void ResolvedTextures::RecordRelease(const ResolvedTexture& texture,
                                     ReleasedResolve::Reason reason) {
  // There is one record for each address. A newer release replaces the old record along with its
  // logged flag, so it can be logged in its turn.
  released_[texture.guest.address] = {texture.guest, texture.last_resolve_frame, frame_, reason};
}

// Two resolves can share a page, so each page is let go only when no other texture needs it.
void ResolvedTextures::UnwatchPages(MemoryRange range) {
  if (!guest_memory_) return;
  const PageRun pages = PageRun::Covering(range);
  std::vector<PageRun> needed;
  for (const ResolvedTexture& texture : textures_ | std::views::values) {
    const PageRun covered = PageRun::Covering(texture.GuestRange());
    if (texture.watched && covered.Overlaps(pages)) needed.push_back(covered);
  }
  // With watched textures over pages 10-12 and 12-14, letting go of the first unwatches 10 and 11,
  // while 12 stays for the second.
  for (const uint32_t page : pages.Pages()) {
    if (std::ranges::none_of(needed, [&](PageRun run) { return run.Contains(page); })) {
      guest_memory_->UnwatchResolved(page << xenos::kPageShift, xenos::kPageSize);
    }
  }
}

uint8_t* ResolvedTextures::HostPointer(uint32_t physical_address) const {
  return guest_memory_ ? qor::guest::PhysicalHost(guest_memory_->memory(), physical_address)
                       : nullptr;
}

uint64_t ResolvedTextures::HashGuestData(const ResolvedTexture& texture) const {
  if (!guest_memory_ || texture.length == 0) return 0;
  const uint32_t start = texture.guest.address & xenos::kPhysicalAddressMask;
  // The length is cut at the end of physical memory, so that a range reaching past it does not
  // make the hash read beyond the mapping.
  return XXH3_64bits(HostPointer(start),
                     std::min(texture.length, xenos::kPhysicalMemorySize - start));
}

FreedTextures ResolvedTextures::FreeUnused(uint64_t frames, uint64_t budget_bytes) {
  if (++frame_ % kSweepInterval != 0) return {};
  // The candidates are collected first because Free erases from the map that this loop walks.
  // Pointers to the other entries outlast an erase.
  std::vector<const ResolvedTexture*> unused;
  for (const ResolvedTexture& texture : textures_ | std::views::values) {
    if (texture.texture && frame_ - texture.last_use_frame > frames) unused.push_back(&texture);
  }
  std::ranges::sort(unused, {}, [](const ResolvedTexture* texture) {
    // False sorts before true, so invalidated textures come first, and within each group the one
    // unused for longest.
    return std::pair(!texture->invalidated, texture->last_use_frame);
  });

  FreedTextures freed;
  uint64_t total = TotalBytes();
  for (const ResolvedTexture* texture : unused) {
    // Invalidated textures go whatever the budget. The sort leaves only valid ones after the first
    // valid one, so the loop can end here. With a budget of 100 MB, a total of 120 and valid
    // textures of 15 each, two are freed (105, then 90) and the third stays.
    if (!texture->invalidated && total <= budget_bytes) break;
    ++freed.count;
    freed.bytes += TextureBytes(texture->texture->desc());
    total -= texture->Bytes();
    Free(*texture);
  }
  if (freed.count != 0) ++generation_;
  return freed;
}

void ResolvedTextures::Free(const ResolvedTexture& texture) {
  // A texture that no resolve was noted for has nothing to report about later reads.
  if (texture.resolve_sequence != 0) RecordRelease(texture, ReleasedResolve::Reason::kFreedUnused);
  // The range is copied out because `texture` refers to the entry erased next. Unwatching waits
  // for the erase, since the entry, still marked as watched, would hold on to its own pages.
  const MemoryRange watched = texture.watched ? texture.GuestRange() : MemoryRange{};
  textures_.erase(textures_.find(texture.guest));
  UnwatchPages(watched);
}

uint64_t ResolvedTextures::TotalBytes() const {
  uint64_t bytes = 0;
  // Packed copies are included, so the budget in FreeUnused covers them too.
  for (const ResolvedTexture& texture : textures_ | std::views::values) bytes += texture.Bytes();
  return bytes;
}

}  // namespace kestrane
