/*
 * Records the SDK's immediate-mode drawing as plain lists that another thread can render. A paint
 * runs Begin, then batches each followed by their draws, then End; AddDraw depends on the bases
 * that the latest AddBatch stored. Lists change hands by swapping: building_ belongs to the
 * painting side, published_ to whoever holds mutex_, and the taker owns the third, so no geometry
 * is copied under the lock.
 */
#include "kestrane/src/post/overlay_collector.h"

#include <algorithm>
#include <utility>

namespace kestrane {
namespace {

using namespace qor::ui;

struct TextureHandle final : ImmediateTexture {
  using ImmediateTexture::ImmediateTexture;

  // Shared with the recorded draws, so a list can still be rendered after the UI has destroyed the
  // handle.
  const std::shared_ptr<OverlayTexture> texture =
      std::make_shared<OverlayTexture>(OverlayTexture{width(), height()});
};

}  // namespace

std::unique_ptr<ImmediateTexture> OverlayCollector::MakeTexture(uint32_t width, uint32_t height,
                                                                ImmediateTextureFilter /*filter*/,
                                                                bool /*repeat*/,
                                                                const uint8_t* rgba) {
  auto handle = std::make_unique<TextureHandle>(width, height);
  if (rgba) handle->texture->pixels.assign(rgba, rgba + handle->texture->ByteCount());
  return handle;
}

void OverlayCollector::Begin(UIDrawContext& context, float width, float height) {
  ImmediateDrawer::Begin(context, width, height);
  building_.width = coordinate_space_width();
  building_.height = coordinate_space_height();
  building_.vertices.clear();
  building_.indices.clear();
  building_.draws.clear();
}

void OverlayCollector::AddBatch(const ImmediateDrawBatch& batch) {
  auto& vertices = building_.vertices;
  auto& indices = building_.indices;
  batch_vertex_base_ = vertices.size();
  batch_index_base_ = indices.size();
  if (batch.vertices && batch.vertex_count > 0) {
    vertices.insert(vertices.end(), batch.vertices, batch.vertices + batch.vertex_count);
  }
  if (batch.indices && batch.index_count > 0) {
    indices.insert(indices.end(), batch.indices, batch.indices + batch.index_count);
    return;
  }
  // Without indices the vertices are numbered in order. Indices have 16 bits, so the numbering
  // stops after 65535 rather than wrapping to 0.
  constexpr int32_t kMostIndices = 1 << 16;
  for (int32_t index = 0; index < std::min(batch.vertex_count, kMostIndices); ++index) {
    indices.push_back(static_cast<uint16_t>(index));
  }
}

void OverlayCollector::AddDraw(const ImmediateDraw& draw) {
  if (draw.primitive_type != ImmediatePrimitiveType::kTriangles || draw.count <= 0) return;
  const auto* handle = dynamic_cast<const TextureHandle*>(draw.texture);
  if (draw.texture && !handle) return;

  OverlayListDraw& added = building_.draws.emplace_back();
  // Indices stay relative to their batch. After a batch of 100 vertices and 150 indices, a draw
  // with index_offset 6 gets first_index 156 and base_vertex 100.
  added.first_index = batch_index_base_ + draw.index_offset;
  added.count = draw.count;
  added.base_vertex = static_cast<int32_t>(batch_vertex_base_) + draw.base_vertex;
  if (handle) added.texture = handle->texture;
  if (draw.scissor) {
    added.scissor = {draw.scissor_left, draw.scissor_top, draw.scissor_right, draw.scissor_bottom};
  }
}

void OverlayCollector::End() {
  ImmediateDrawer::End();
  {
    const std::lock_guard lock(mutex_);
    // A list that was never taken comes back in building_ and is dropped: only the newest counts.
    std::swap(published_, building_);
    has_published_ = true;
  }
  building_.draws.clear();  // Lets go of an old list's textures, and keeps its storage.
}

void OverlayCollector::TakeNewest(OverlayList& list) {
  const std::lock_guard lock(mutex_);
  // With nothing new, `list` is left as it was, so the caller can draw it again.
  if (!std::exchange(has_published_, false)) return;
  std::swap(list, published_);
  published_.draws.clear();
}

}  // namespace kestrane
