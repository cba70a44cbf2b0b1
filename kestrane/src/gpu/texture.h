// A texture, from Device::CreateTexture, and its views.
//
// A texture makes its views on first use and owns them. They share its count: a Ref to a view keeps
// the texture alive, and a plain pointer to one is good for as long as the texture lives.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "kestrane/src/gpu/enums.h"
#include "kestrane/src/gpu/object.h"
#include "kestrane/src/gpu/usage.h"

namespace kestrane::gpu {

enum class TextureType : uint8_t { k2D, k2DArray, k3D, kCube };

struct TextureDesc {
  std::string name{};
  TextureType type = TextureType::k2D;
  Format format = Format::kUnknown;
  uint32_t width = 1;
  uint32_t height = 1;
  uint32_t depth_or_layers = 1;  // 6 for a cube.
  uint32_t mip_levels = 1;
  uint32_t samples = 1;
  Usage usage = Usage::kSampled;
  // A second format of the same size under which the texels can be sampled (Texture::SignedView).
  Format signed_format = Format::kUnknown;

  uint32_t layers() const { return type == TextureType::k3D ? 1 : depth_or_layers; }
};

struct Extent {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t depth = 1;

  bool operator==(const Extent&) const = default;
};

// A mip level's size in texels.
Extent MipExtent(const TextureDesc& desc, uint32_t level);
// The bytes of one layer of a mip level, tightly packed in whole blocks, with all its 3D slices.
uint64_t MipBytes(const TextureDesc& desc, uint32_t level);
// The bytes of every level, layer and sample.
uint64_t TextureBytes(const TextureDesc& desc);

// A box in one mip level of one layer.
struct TextureRegion {
  uint32_t mip = 0;
  uint32_t layer = 0;
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t z = 0;
  // In texels. Cut to the level's edges, so the default is the rest of the level.
  Extent size{~0u, ~0u, ~0u};
};

// How texels lie in memory or in a buffer. Both are in bytes, count rows of blocks in a compressed
// format, and are 0 for tight packing.
struct TexelLayout {
  uint32_t row_pitch = 0;
  uint32_t slice_pitch = 0;
};

enum class ViewKind : uint8_t {
  kSampled,  // Of a depth texture: the depth, in red.
  kSigned,   // Sampled as TextureDesc::signed_format.
  kStencil,  // Sampled: the stencil, as an unsigned integer in red.
  kTarget,   // Colour or depth-stencil target.
  kStorage,
};

struct ViewDesc {
  static constexpr uint32_t kAll = ~0u;

  ViewKind kind = ViewKind::kSampled;
  std::optional<TextureType> type{};  // The texture's own when not given.
  uint32_t first_layer = 0;
  uint32_t layers = kAll;  // A 2D view and a target have one.
  uint32_t first_mip = 0;
  uint32_t mips = kAll;  // Target and storage views have one.

  bool operator==(const ViewDesc&) const = default;
};

class Texture;

class TextureView : public Object {
 public:
  Texture& texture() const { return texture_; }
  // With every default filled in.
  const ViewDesc& desc() const { return desc_; }
  Format format() const;
  // Of the view's first mip level.
  uint32_t width() const;
  uint32_t height() const;

 protected:
  TextureView(Texture& texture, const ViewDesc& desc);

 private:
  Texture& texture_;
  const ViewDesc desc_;
};

class Texture : public Object {
 public:
  const TextureDesc& desc() const { return desc_; }
  Format format() const { return desc_.format; }
  uint32_t width() const { return desc_.width; }
  uint32_t height() const { return desc_.height; }
  // Only for the thread that has the context.
  ResourceState state() const { return state_; }

  // Null when the texture's usage, format or size does not allow the view. Any thread; it takes a
  // lock, so keep the pointer rather than ask for every draw.
  virtual TextureView* View(const ViewDesc& desc) = 0;

  TextureView* SampledView() { return View({}); }
  TextureView* SignedView() { return View({.kind = ViewKind::kSigned}); }
  TextureView* StencilView() { return View({.kind = ViewKind::kStencil}); }
  // One layer of an array or a cube, sampled as a plain 2D texture.
  TextureView* LayerView(uint32_t layer) {
    return View({.type = TextureType::k2D, .first_layer = layer});
  }
  TextureView* TargetView(uint32_t layer = 0, uint32_t mip = 0) {
    return View({.kind = ViewKind::kTarget, .first_layer = layer, .first_mip = mip});
  }
  TextureView* StorageView(uint32_t mip = 0) {
    return View({.kind = ViewKind::kStorage, .first_mip = mip});
  }

  // The VkImage, for vendor libraries.
  virtual void* native_image() const = 0;

 protected:
  explicit Texture(TextureDesc desc) : desc_(std::move(desc)) {}

  ResourceState state_ = ResourceState::kUndefined;

 private:
  const TextureDesc desc_;
};

}  // namespace kestrane::gpu
