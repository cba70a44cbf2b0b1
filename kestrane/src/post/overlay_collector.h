// The overlay's half on the UI thread: an immediate drawer that draws nothing, but gathers the
// dialogs' triangles into lists for the thread that presents.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "kestrane/src/gpu/binding.h"
#include "qor/ui/immediate_drawer.h"

namespace kestrane {

// Shared by the SDK's handle and by every list that draws with it.
struct OverlayTexture {
  static constexpr size_t kTexelBytes = 4;

  size_t ByteCount() const { return size_t{width} * height * kTexelBytes; }

  uint32_t width = 0;
  uint32_t height = 0;
  // When it is first drawn, the presenting thread turns the first into the second.
  std::vector<uint8_t> pixels{};
  gpu::Ref<gpu::BindingSet> bindings{};
};

struct OverlayListDraw {
  struct Scissor {
    float left, top, right, bottom;
  };

  uint32_t first_index = 0;
  uint32_t count = 0;
  int32_t base_vertex = 0;
  std::shared_ptr<OverlayTexture> texture;  // Null is opaque white.
  std::optional<Scissor> scissor;
};

struct OverlayList {
  // Of the coordinate space, which spans the whole target.
  float width = 0;
  float height = 0;
  std::vector<qor::ui::ImmediateVertex> vertices;
  std::vector<uint16_t> indices;
  std::vector<OverlayListDraw> draws;
};

class OverlayCollector final : public qor::ui::ImmediateDrawer {
 public:
  std::unique_ptr<qor::ui::ImmediateTexture> MakeTexture(uint32_t width, uint32_t height,
                                                         qor::ui::ImmediateTextureFilter filter,
                                                         bool repeat, const uint8_t* rgba) override;
  void Begin(qor::ui::UIDrawContext& context, float width, float height) override;
  void AddBatch(const qor::ui::ImmediateDrawBatch& batch) override;
  void AddDraw(const qor::ui::ImmediateDraw& draw) override;
  void CloseBatch() override {}
  void End() override;
  void OnLeavePresenter() override {}
  void OnEnterPresenter() override {}

  // Exchanges `list` for the last one finished, if that has not been taken yet. Any thread.
  void TakeNewest(OverlayList& list);

 private:
  OverlayList building_;
  uint32_t batch_vertex_base_ = 0;
  uint32_t batch_index_base_ = 0;

  std::mutex mutex_;  // Guards the rest.
  OverlayList published_;
  bool has_published_ = false;
};

}  // namespace kestrane
