// The host textures that stand in for the guest's EDRAM surfaces: one for each distinct surface and
// kind, made on first use, single-sampled, and sized by the kind's scale. Renderer thread only.

#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <map>
#include <set>

#include "kestrane/src/gpu/texture.h"
#include "kestrane/src/resources/guest_surface.h"
#include "kestrane/src/resources/target_kind.h"
#include "qorlith-sdk/src/graphics/xenos.h"

namespace kestrane {

namespace gpu {
class Device;
}

using gpu::TextureBytes;

struct RenderTarget {
  gpu::Ref<gpu::Texture> texture;
  gpu::TextureView* target_view = nullptr;
  gpu::TextureView* shader_view = nullptr;
  gpu::TextureView* stencil_view = nullptr;  // Of a depth target only.
  uint32_t host_width = 0;
  uint32_t host_height = 0;
  uint32_t sample_count = 1;
  uint32_t guest_width = 0;
  uint32_t guest_height = 0;
  gpu::Format host_format = gpu::Format::kUnknown;
  bool is_depth = false;
  bool float_depth = false;  // The guest's format is kD24FS8.
  TargetKind kind = TargetKind::kNormal;
  Scale scale;
  uint64_t last_used_frame = 0;

  // The rest is kept by the code that draws into the target.
  uint64_t sequence = 0;  // Of the last write, from one counter for all targets.
  uint32_t source_resolve_address = 0;
  uint64_t source_resolve_sequence = 0;
  uint32_t last_drawn_frame = 0;
  uint32_t frames_drawn_in_a_row = 0;
};

class RenderTargets {
 public:
  // A surface's identity. The finders rely on the order of the fields.
  struct Key {
    bool is_depth = false;
    uint32_t base = 0;
    uint32_t pitch = 0;
    qor::graphics::xenos::MsaaSamples msaa_samples = {};
    uint32_t format = 0;  // Colour formats that differ only in blending precision count as one.
    uint32_t width = 0;
    uint32_t height = 0;

    auto operator<=>(const Key&) const = default;
  };

  struct ResolveSource {
    RenderTarget* target = nullptr;
    // Pixels of the target for each pixel of the surface.
    uint32_t samples_x = 1;
    uint32_t samples_y = 1;
  };

  // Comes before everything else, and sets all of scales() to `render_scale`.
  void Initialize(gpu::Device& device, Scale render_scale);
  // They apply to targets made from then on.
  TargetScales& scales() { return scales_; }

  static Key KeyFor(const renderer::GuestSurface& surface);

  // A target stays where it is until FreeUnused frees it. All of these give null for no surface.

  // Null also for a surface that the host cannot make, which is logged once.
  RenderTarget* Get(const renderer::GuestSurface& surface, TargetKind kind);
  // Neither creates the target nor counts as a use of it.
  RenderTarget* Find(const renderer::GuestSurface& surface, TargetKind kind);
  // For a multisampled surface: the last written single-sampled target over the same samples.
  ResolveSource FindResolveSource(const renderer::GuestSurface& surface);
  // The last written k_8_8_8_8 target over the same EDRAM as a single-sampled depth surface, if it
  // was written after `after_sequence`.
  RenderTarget* FindColorAt(const renderer::GuestSurface& depth_surface, TargetKind kind,
                            uint64_t after_sequence);

  // Call once a frame. Now and then it frees the targets unused for more than `frames`.
  FreedTextures FreeUnused(uint64_t frames);
  uint64_t TotalBytes() const;
  size_t size() const { return targets_.size(); }

  // The depth surfaces that the draw path has recognised as shadow maps.
  std::set<Key>& shadow_map_keys() { return shadow_map_keys_; }

 private:
  struct Id {
    Key key;
    TargetKind kind = {};

    auto operator<=>(const Id&) const = default;
  };

  struct RecentLookup {
    Id id;
    RenderTarget* target = nullptr;
  };

  RenderTarget* FindOrCreate(const Id& id);
  void Create(const Id& id, RenderTarget& target);
  gpu::Format HostFormat(const Key& key) const;
  auto OfAnySize(Key key);

  gpu::Device* device_ = nullptr;
  bool d24s8_usable_ = true;
  TargetScales scales_;
  // An entry without a texture remembers that it could not be made.
  std::map<Id, RenderTarget> targets_;
  // Draw after draw asks for the same few targets.
  std::array<RecentLookup, 4> recent_{};
  size_t next_recent_ = 0;
  std::set<Key> shadow_map_keys_;
  uint64_t frame_ = 0;
};

}  // namespace kestrane
