/*
 * Gives TextureCache its host side: creates the textures, loads them from guest memory and hands
 * out their views by fetch slot. A load hashes the requested parts and compares them with the
 * contents remembered in the HostTexture, so that only parts that differ are recorded with the
 * loader. The remembered base hash also selects a replacement image when the slot is bound.
 * BeginFrame evicts, begins the submission and then resets the bindings, which marks every slot as
 * changed.
 */
#include "kestrane/src/resources/textures/guest_textures.h"

#include "kestrane/src/gpu/device.h"
#include "kestrane/src/resources/guest_memory.h"
#include "kestrane/src/resources/resolved_textures.h"
#include "kestrane/src/resources/textures/first_sight.h"
#include "kestrane/src/resources/textures/host_format.h"
#include "kestrane/src/resources/textures/host_texture.h"
#include "kestrane/src/resources/textures/replacements.h"
#include "kestrane/src/resources/textures/texture_loader.h"
#include "qorlith-sdk/src/base/log.h"

namespace kestrane {
namespace {

namespace xenos = qor::graphics::xenos;
using qor::graphics::TexturePart;
using enum TexturePart;

constexpr uint32_t kMaxSize2D = 16384;
constexpr uint32_t kMaxSize3D = 2048;
constexpr uint32_t kMaxLayers = 2048;

// Shaders see 1D, 2D and stacked textures all as arrays.
gpu::TextureType HostTypeOf(xenos::TextureDimension dimension) {
  switch (dimension) {
    case xenos::TextureDimension::k3D:
      return gpu::TextureType::k3D;
    case xenos::TextureDimension::kCube:
      return gpu::TextureType::kCube;
    default:
      return gpu::TextureType::k2DArray;
  }
}

// Guest memory has just compared the part's pages with its buffer. If it has had none to upload
// since the last load, that is answer enough, and the bytes need not be hashed a second time.
HostTexture::Contents CurrentContents(const GuestMemory& memory, HostTexture& texture,
                                      TexturePart part) {
  const std::optional<HostTexture::Contents>& known = part == kBase ? texture.base : texture.mips;
  const bool same = known && !memory.UploadedSince(texture.GuestRange(part), known->uploads);
  // The upload count is taken anew even when the hash is reused, so the next comparison only has
  // to look back to this load.
  return {.hash = same ? known->hash : texture.Hash(part, memory.memory().physical_membase()),
          .uploads = memory.total_uploads()};
}

// Only the hashes are to be compared, as the upload counts differ from load to load even when the
// bytes do not. A part never loaded is nullopt, which equals no hash, so its first load counts as
// a change.
std::optional<uint64_t> HashOf(const std::optional<HostTexture::Contents>& contents) {
  return contents ? std::optional(contents->hash) : std::nullopt;
}

}  // namespace

GuestTextures::GuestTextures(const qor::graphics::RegisterFile& registers,
                             GuestMemory& guest_memory, ResolvedTextures& resolved,
                             gpu::Device& device, RecordQueue& queue)
    : TextureCache(registers, guest_memory, {.x = 1, .y = 1}),
      guest_memory_(guest_memory),
      resolved_textures_(resolved),
      device_(device),
      bc_supported_(device.features().bc_textures),
      loader_(std::make_unique<TextureLoader>(guest_memory, device, queue)),
      replacements_(std::make_unique<TextureReplacements>(device)) {}

GuestTextures::~GuestTextures() {
  // Done here because the members still exist and virtual calls still reach this class; in the
  // base class's destructor neither would hold.
  DestroyTextures(/*from_destructor=*/true);
}

bool GuestTextures::Initialize() {
  // Not a failure: FormatFor passes this on to HostFormatFor, which picks the format accordingly.
  if (!bc_supported_) {
    QOR_LOG_WARN("[kestrane] no BC texture formats: compressed textures are decompressed");
  }
  loader_->CreatePipelines();
  replacements_->Initialize();
  return true;
}

void GuestTextures::BeginFrame(uint64_t submission, uint64_t completed_submission) {
  EvictToLimits(completed_submission);
  BeginSubmission(submission);
  ResetBindings();
  ++binding_generation_;
  replacements_->BeginFrame();
}

void GuestTextures::ResetBindings() {
  TextureCache::ResetBindings();
  // One bit for each of the 32 slots.
  changed_slots_ = ~0u;
}

void GuestTextures::BindingsChanged(uint32_t changed_mask) {
  ++binding_generation_;
  // Refetched slots are left out of the mask, though the generation moves for them too. With
  // 0b0110 changed and 0b0010 refetched, 0b0100 is added. The bits accumulate over calls.
  changed_slots_ |= changed_mask & ~RefetchedSlots();
}

void GuestTextures::RequestTextures(uint32_t used_fetch_mask) {
  // Has to be a named object, so that it lives until the base class's request is over; a temporary
  // would end before it began.
  const GuestMemory::TextureRequest request(guest_memory_);
  TextureCache::RequestTextures(used_fetch_mask);
}

gpu::TextureView* GuestTextures::TextureForBinding(uint32_t slot, TextureDimension dimension,
                                                   bool want_signed, bool& dimension_mismatch) {
  const TextureKey& key = binding(slot).key;
  auto* texture = static_cast<HostTexture*>(binding(slot).texture);
  // Host types are compared, not guest dimensions: a 1D texture in a 2D slot is no mismatch, a
  // cube is. An empty slot also returns null, but with the flag false, so the caller can tell the
  // two apart.
  dimension_mismatch = texture && HostTypeOf(key.dimension) != HostTypeOf(dimension);
  if (!texture || dimension_mismatch) return nullptr;

  texture->MarkUsed();
  // An image is plain RGBA, and the shader applies the swizzle of the texture that it replaces.
  if (!want_signed && texture->base && key.IsSingle2D() &&
      HostSwizzleOf(key) == xenos::kSwizzleIdentity) {
    // Without a known base hash, or without an image for it, the texture's own view is used.
    if (gpu::TextureView* replacement = replacements_->Find(texture->base->hash)) {
      return replacement;
    }
  }
  return texture->view(want_signed);
}

GuestTextures::Statistics GuestTextures::statistics() const {
  return {.loads = loader_->loads(),
          .bytes_loaded = loader_->bytes_loaded(),
          .unchanged_loads = unchanged_loads_,
          .unsupported_textures = unsupported_textures_,
          .texture_count = texture_count(),
          .texture_bytes = total_host_memory()};
}

const HostFormat& GuestTextures::FormatFor(const TextureKey& key) const {
  return HostFormatFor(key, bc_supported_);
}

uint32_t GuestTextures::HostSwizzleOf(const TextureKey& key) const {
  return FormatFor(key).swizzle;
}

uint32_t GuestTextures::MaxSize(TextureDimension dimension) const {
  return dimension == TextureDimension::k3D ? kMaxSize3D : kMaxSize2D;
}

uint32_t GuestTextures::MaxDepth(TextureDimension dimension) const {
  // Depth means layers for stacked textures and slices for 3D ones; 2048 is the limit for both.
  return dimension == TextureDimension::kCube ? xenos::kCubeFaceCount : kMaxLayers;
}

std::unique_ptr<qor::graphics::Texture> GuestTextures::CreateTexture(const TextureKey& key) {
  const HostFormat& format = FormatFor(key);
  // Asked before anything is created, so a format that cannot be loaded costs no host memory. Such
  // refusals are counted, whereas a failed creation below is logged.
  if (!loader_->Available(format.load_kind)) {
    ++unsupported_textures_;
    return nullptr;
  }
  const gpu::TextureDesc desc{
      .name = fmt::format("Kestrane texture {} format {}", key.BaseAddress(),
                          static_cast<uint32_t>(key.format)),
      .type = HostTypeOf(key.dimension),
      .format = format.format,
      .width = key.Width(),
      .height = key.Height(),
      .depth_or_layers = key.Depth(),
      .mip_levels = key.LevelCount(),
      .signed_format = format.signed_format};
  gpu::Ref<gpu::Texture> texture = device_.CreateTexture(desc);
  if (!texture) {
    QOR_LOG_ERROR("[kestrane] could not create {} ({}x{}x{}, {} mips)", desc.name, desc.width,
                  desc.height, desc.depth_or_layers, desc.mip_levels);
    return nullptr;
  }
  return std::make_unique<HostTexture>(*this, key, std::move(texture));
}

bool GuestTextures::IsResolved(Texture& texture, TextureParts parts) {
  // Only the base can come from a resolve, so a request for mips alone is never resolved. Find
  // first applies the queued guest writes, so a resolve that they invalidated no longer counts.
  return parts.base && ResolvableFormat(texture.key().format) &&
         resolved_textures_.Find(texture.key().BaseAddress());
}

bool GuestTextures::LoadTextureDataFromResidentMemoryImpl(Texture& cached, TextureParts parts) {
  auto& texture = static_cast<HostTexture&>(cached);
  // A part that was not requested keeps its old contents and so compares as unchanged. The hashing
  // comes before outdated() is read, so that a write during the hashing is noticed as well.
  const auto base = parts.base ? CurrentContents(guest_memory_, texture, kBase) : texture.base;
  const auto mips = parts.mips ? CurrentContents(guest_memory_, texture, kMips) : texture.mips;

  // The hashes are of live memory. After a write during this load they may be of other bytes than
  // were uploaded, and the next load must not be skipped on the strength of them.
  const TextureParts written = texture.outdated();
  const TextureParts changed{.base = HashOf(base) != HashOf(texture.base),
                             .mips = HashOf(mips) != HashOf(texture.mips)};
  if (changed.base && !written.base) {
    FirstSight(texture, base->hash, guest_memory_.memory().physical_membase());
  }

  if (!changed.Any()) {
    ++unchanged_loads_;
  } else if (!loader_->RecordLoad(texture, changed, FormatFor(texture.key()))) {
    // The remembered contents are still the old ones here, so the next load finds the same
    // difference and tries again.
    return false;
  }
  // A changed part is forgotten first and remembered only if no write came in between; otherwise
  // it stays empty and the next load records it again. An unchanged part that was written keeps
  // its old entry, which still describes what the host texture holds.
  if (changed.base) texture.base.reset();
  if (changed.mips) texture.mips.reset();
  if (!written.base) texture.base = base;
  if (!written.mips) texture.mips = mips;
  return true;
}

}  // namespace kestrane
