// The context. Drawing is in context.cpp; clears, copies and read-backs are in transfers.cpp.
#pragma once

#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "kestrane/src/gpu/vulkan/command_stream.h"
#include "kestrane/src/gpu/vulkan/memory.h"
#include "kestrane/src/gpu/vulkan/pipeline.h"
#include "kestrane/src/gpu/vulkan/query.h"

namespace kestrane::gpu::vulkan {

class VulkanContext final : public Context {
 public:
  VulkanContext(const CorePtr& core, uint64_t dynamic_heap_size);
  [[nodiscard]] bool Initialize() { return heap_.valid() && stream_.Initialize(); }

  void SetTargets(const Targets& targets) override;
  void SetViewport(const Viewport& viewport) override {
    viewport_ = viewport;
    redraw_.reset();
  }
  void SetScissor(const Rect& rect) override {
    scissor_ = rect;
    redraw_.reset();
  }
  void SetStencilReference(uint8_t reference) override {
    stencil_reference_ = reference;
    redraw_.reset();
  }
  void SetBlendConstants(const Color& color) override {
    blend_constants_ = color;
    redraw_.reset();
  }
  void SetPipeline(Pipeline* pipeline) override;
  void SetBindings(BindingSet* set) override;
  void SetPushConstants(const void* data, size_t size) override;
  void SetVertexBuffer(Buffer* buffer, uint64_t offset) override;
  void SetIndexBuffer(Buffer* buffer, uint64_t offset, IndexType type) override;

  void Draw(uint32_t vertex_count, uint32_t first_vertex) override;
  void DrawIndexed(uint32_t index_count, uint32_t first_index, int32_t base_vertex) override;
  void Dispatch(uint32_t groups_x, uint32_t groups_y, uint32_t groups_z) override;
  void TagLastDraw(uint64_t tag) override {
    if (redraw_) redraw_->tag = tag;
  }
  RedrawResult Redraw(uint64_t tag, BindingSet* set, uint32_t count) override;

  void ClearColor(TextureView* target, const Color& color) override;
  void ClearDepthStencil(TextureView* target, std::optional<float> depth,
                         std::optional<uint8_t> stencil) override;

  void* Map(Buffer& buffer) override;
  std::optional<Mapping> LastMapping(const Buffer& buffer) const override;
  bool Remap(Buffer& buffer, Mapping mapping) override;
  void UpdateBuffer(Buffer& buffer, uint64_t offset, const void* data, uint64_t size,
                    WriteOrder order) override;
  Staged Stage(uint64_t size) override;
  bool StillStaged(const Staged& staged) const override {
    return staged.bytes && staged.submission == submissions_;
  }
  void CopyStaged(const Staged& staged, uint64_t from, Buffer& buffer, uint64_t offset,
                  uint64_t size, WriteOrder order) override;
  void UpdateTexture(Texture& texture, const TextureRegion& region, const void* data,
                     TexelLayout layout) override;
  void CopyBufferToTexture(Buffer& source, uint64_t source_offset, TexelLayout layout,
                           Texture& texture, const TextureRegion& region) override;
  void CopyTexture(Texture& source, Texture& dest, const TextureRegion& source_region,
                   const TextureRegion& dest_region) override;
  std::vector<uint8_t> ReadBuffer(const BufferRange& range) override;
  std::vector<uint8_t> ReadTexture(Texture& texture, const TextureRegion& region,
                                   Aspect aspect) override;

  void BeginQuery(Query& query) override;
  void EndQuery(Query& query) override;
  void Signal(Fence& fence, uint64_t value) override;

  void Flush() override { Submit(VK_NULL_HANDLE); }
  void FinishFrame() override { FinishFrame(VK_NULL_HANDLE); }
  void WaitIdle() override;

  void Transition(Buffer& buffer, ResourceState state) override { Require(Own(buffer), state); }
  void Transition(Texture& texture, ResourceState state) override { Require(Own(texture), state); }
  void* NativeCommandBuffer() override;

  // For the device and its swap chains.
  CommandStream& stream() { return stream_; }
  VkBuffer dynamic_heap() const { return heap_.handle(); }
  void FinishFrame(VkSemaphore signal);
  // Any thread: gives a resource that nothing has used yet its first contents.
  [[nodiscard]] bool FillNew(VulkanBuffer& buffer, const void* contents);
  [[nodiscard]] bool FillNew(VulkanTexture& texture, std::span<const TextureData> contents);

 private:
  struct BufferInput {
    Ref<VulkanBuffer> buffer;
    uint64_t offset = 0;
  };
  struct BoundBuffer {
    VkBuffer handle = VK_NULL_HANDLE;
    uint64_t offset = 0;
    IndexType type = IndexType::kUint16;

    bool operator==(const BoundBuffer&) const = default;
  };
  // What the dynamic state is set from: words without padding, compared as bits.
  struct DynamicInputs {
    Viewport viewport;
    Rect scissor;
    Rect target_area;
    Color blend_constants{};
    uint32_t stencil_reference = 0;

    bool operator==(const DynamicInputs& other) const {
      return std::memcmp(this, &other, sizeof other) == 0;
    }
  };
  static_assert(sizeof(DynamicInputs) == 19 * sizeof(uint32_t));
  // What the command buffer has been told.
  struct Bound {
    VkPipeline pipeline = VK_NULL_HANDLE;
    VkPipelineBindPoint bind_point = VK_PIPELINE_BIND_POINT_GRAPHICS;
    VkDescriptorSet descriptors = VK_NULL_HANDLE;
    DynamicOffsets dynamic_offsets;
    VkPipelineLayout push_constants_layout = VK_NULL_HANDLE;
    BoundBuffer vertices;
    BoundBuffer indices;
    std::optional<Viewport> viewport;
    std::optional<Rect> scissor;
    std::optional<uint8_t> stencil_reference;
    std::optional<Color> blend_constants;
    std::optional<DynamicInputs> dynamic_inputs;
  };

  VkCommandBuffer commands() const { return stream_.commands(); }
  void Submit(VkSemaphore signal);
  // Ends the pass, and takes the targets' formats and their common area.
  void ChangeTargets(const Targets& targets);

  // A barrier ends the pass. Two reads need none between them; anything else does.
  template <typename Resource>
  void Require(Resource& resource, ResourceState state) {
    const bool only_reads = state == ResourceState::kRead || state == ResourceState::kCopySource;
    if (only_reads && resource.state() == state) return;
    EndPass();
    RecordBarrier(*core_, commands(), resource, resource.state(), state);
    resource.set_state(state);
  }

  void BeginPass();
  void BeginRendering();
  void BeginRenderPass();
  void EndPass();
  void BeginOcclusion();
  void EndOcclusion();
  void WriteTimestamp(VulkanQuery& query, VkPipelineStageFlagBits stage);

  // Each gives the reason why the draw cannot be made, or null.
  const char* PrepareResources();
  VulkanSet::Prepared PreparedNow() const;
  const char* PrepareBuffer(VulkanBuffer* buffer, ResourceState state);
  const char* PrepareDraw(bool indexed);
  bool BeginDraw(bool indexed);
  bool Accept(const char* obstacle);
  bool IsTarget(const Texture& texture) const;

  bool BindPipelineAndResources();
  bool BindResources(VkPipelineBindPoint bind_point, const VulkanLayout& layout);
  void BindBuffers(bool indexed);
  void BindDynamicState();

  // Makes the bytes of the buffer ready to be copied to, or reports an error and gives false.
  bool PrepareCopyTo(Buffer& buffer, uint64_t offset, uint64_t size, WriteOrder order,
                     const char* call);
  bool ClearInPass(const TextureView& target, const VkClearAttachment& clear);
  std::vector<uint8_t> ReadBack(uint64_t size, const std::function<void(VkBuffer)>& copy);

  CorePtr core_;
  const VolkDeviceTable& vk_;
  CommandStream stream_;
  StagingMemory staging_;
  StagingMemory readable_staging_;  // For Stage.
  DynamicHeap heap_;
  std::vector<uint8_t> overflow_;  // What Map gives when the heap is full.
  uint64_t frame_ = 1;             // From 1: a buffer's mapped_frame of 0 is in no frame.
  uint64_t submissions_ = 0;       // Each ends what was staged before it.

  Targets targets_;
  uint64_t target_changes_ = 0;
  std::array<Ref<TextureView>, kMaxColorTargets + 1> target_views_;  // Colours, then depth.
  TargetFormats target_formats_;
  Rect target_area_;
  Viewport viewport_;
  Rect scissor_;
  uint8_t stencil_reference_ = 0;
  Color blend_constants_{};
  Ref<VulkanPipeline> pipeline_;
  Ref<VulkanSet> set_;
  std::array<uint8_t, kMaxPushConstantBytes> push_constants_{};
  BufferInput vertices_;
  BufferInput indices_;
  IndexType index_type_ = IndexType::kUint16;

  Bound bound_;
  // The last draw, while nothing has been set or recorded since.
  struct Redrawable {
    bool indexed = false;
    uint64_t tag = 0;
  };
  std::optional<Redrawable> redraw_;
  bool in_pass_ = false;
  Ref<VulkanQuery> occlusion_;
  std::optional<QuerySlot> occlusion_slot_;  // Open in this pass.
};

}  // namespace kestrane::gpu::vulkan
