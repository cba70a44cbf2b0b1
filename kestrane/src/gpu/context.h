// The device's one stream of GPU commands (Device::context). One thread at a time may use it.
//
// It begins and ends passes and places every barrier itself. What is set stays set, across Flush
// too, and reaches Vulkan at the next draw only if it changed: setting the same thing again costs a
// comparison. A draw that cannot work (a pipeline that is not ready, an empty slot, targets of
// other formats) is reported once and left out. Drawing allocates no memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "kestrane/src/gpu/binding.h"
#include "kestrane/src/gpu/buffer.h"
#include "kestrane/src/gpu/pipeline.h"
#include "kestrane/src/gpu/query.h"
#include "kestrane/src/gpu/texture.h"

namespace kestrane::gpu {

using Color = std::array<float, 4>;

// Views of ViewKind::kTarget; any may be null.
struct Targets {
  std::array<TextureView*, kMaxColorTargets> colors{};
  TextureView* depth = nullptr;

  // Pointer by pointer: every draw compares them, and the array's own comparison calls memcmp.
  bool operator==(const Targets& other) const {
    for (size_t i = 0; i < colors.size(); ++i) {
      if (colors[i] != other.colors[i]) return false;
    }
    return depth == other.depth;
  }
};

// In pixels from the target's top left corner.
struct Viewport {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  float min_depth = 0;
  float max_depth = 1;

  bool operator==(const Viewport&) const = default;
};

struct Rect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;

  bool empty() const { return width <= 0 || height <= 0; }
  bool operator==(const Rect&) const = default;
};

enum class WriteOrder : uint8_t {
  kAfterEarlierWrites,
  // The caller knows that the bytes overlap none written since the buffer's last barrier, which is
  // at the last kAfterEarlierWrites or when it last entered ResourceState::kCopyDest.
  kDisjoint,
};

enum class Aspect : uint8_t { kColorOrDepth, kStencil };

class Context {
 public:
  static constexpr size_t kMaxPushConstantBytes = 128;

  virtual ~Context() = default;

  // Also sets the viewport and the scissor to the whole of the targets.
  virtual void SetTargets(const Targets& targets) = 0;
  void SetColorTarget(TextureView* view) { SetTargets({.colors = {view}}); }
  virtual void SetViewport(const Viewport& viewport) = 0;
  virtual void SetScissor(const Rect& rect) = 0;
  // Sets both to `rect`, with depths from 0 to 1.
  void SetViewportAndScissor(const Rect& rect);
  virtual void SetStencilReference(uint8_t reference) = 0;
  virtual void SetBlendConstants(const Color& color) = 0;
  virtual void SetPipeline(Pipeline* pipeline) = 0;
  // A set of the pipeline's layout. Its resources are brought into their states at each draw.
  virtual void SetBindings(BindingSet* set) = 0;
  virtual void SetPushConstants(const void* data, size_t size) = 0;
  virtual void SetVertexBuffer(Buffer* buffer, uint64_t offset = 0) = 0;
  // `offset` is a multiple of the index's size.
  virtual void SetIndexBuffer(Buffer* buffer, uint64_t offset, IndexType type) = 0;

  virtual void Draw(uint32_t vertex_count, uint32_t first_vertex = 0) = 0;
  virtual void DrawIndexed(uint32_t index_count, uint32_t first_index = 0,
                           int32_t base_vertex = 0) = 0;
  virtual void Dispatch(uint32_t groups_x, uint32_t groups_y, uint32_t groups_z = 1) = 0;
  // A draw that repeats another with other bindings costs only their bind and the draw. Tag the
  // draw just made, if it was made from offset 0; Redraw then draws `count` again with `set`, of
  // the same layout, and all else as it was. It does nothing unless the last draw is the one of
  // that tag and since then nothing has been set or dispatched, no pass ended and nothing was
  // submitted. A clear or a query inside the pass leaves what the draw set.
  enum class RedrawResult : uint8_t {
    kDrawn,
    // Nothing was done: make the draw in full.
    kNotRepeated,
    // The draw cannot be made with `set` (a slot it uses is empty, a texture is one of its
    // targets), as a draw in full could not: reported once, and its work left out.
    kLeftOut,
  };
  virtual void TagLastDraw(uint64_t tag) = 0;
  [[nodiscard]] virtual RedrawResult Redraw(uint64_t tag, BindingSet* set, uint32_t count) = 0;

  // Clear the whole of a target view, bound or not, and leave what is set as it is.
  virtual void ClearColor(TextureView* target, const Color& color) = 0;
  virtual void ClearDepthStencil(TextureView* target, std::optional<float> depth,
                                 std::optional<uint8_t> stencil) = 0;

  // Fresh, uninitialised memory for the whole of a dynamic buffer; never null. Write it (do not
  // read it) before the next call of the context; there is no unmapping. Earlier draws keep what
  // they had.
  virtual void* Map(Buffer& buffer) = 0;
  // A place of one dynamic buffer in the frame's memory.
  struct Mapping {
    const Buffer* buffer = nullptr;
    uint64_t frame = 0;
    uint32_t offset = 0;
  };
  // Where the last Map or Remap of this frame put a dynamic buffer; none when it has no place in
  // this frame's memory: not mapped in this frame, not dynamic, or mapped when the memory was full.
  virtual std::optional<Mapping> LastMapping(const Buffer& buffer) const = 0;
  // Puts the buffer back at a place that LastMapping gave for it in this frame, so that the draws
  // after it read again what was written there. False, having done nothing, for a place of an
  // earlier frame or of another buffer.
  virtual bool Remap(Buffer& buffer, Mapping mapping) = 0;
  template <typename T>
  void Write(Buffer& buffer, const T& value) {
    std::memcpy(Map(buffer), &value, sizeof(T));
  }

  // Updates have copied `data` when they return.
  virtual void UpdateBuffer(Buffer& buffer, uint64_t offset, const void* data, uint64_t size,
                            WriteOrder order = WriteOrder::kAfterEarlierWrites) = 0;
  // Memory for bytes on their way to buffers, which the processor may write and then read back
  // from its cache; good until the next Flush, FinishFrame, WaitIdle or read-back, and copied with
  // CopyStaged. Null bytes when there is none. At most kMostStagedBytes at a time.
  struct Staged {
    uint8_t* bytes = nullptr;
    uint64_t size = 0;
    // These mean something only to the context that gave them.
    uint64_t handle = 0;
    uint64_t offset = 0;
    uint64_t submission = 0;
  };
  static constexpr uint64_t kMostStagedBytes = uint64_t{4} << 20;
  virtual Staged Stage(uint64_t size) = 0;
  // Whether the staged bytes are still good: nothing has been submitted since Stage gave them.
  virtual bool StillStaged(const Staged& staged) const = 0;
  // As UpdateBuffer, with the `size` bytes at `from` in `staged`. Bytes that are no longer staged
  // are reported and not copied.
  virtual void CopyStaged(const Staged& staged, uint64_t from, Buffer& buffer, uint64_t offset,
                          uint64_t size, WriteOrder order = WriteOrder::kAfterEarlierWrites) = 0;
  virtual void UpdateTexture(Texture& texture, const TextureRegion& region, const void* data,
                             TexelLayout layout = {}) = 0;
  // `source_offset` and the pitches are multiples of the format's block size.
  virtual void CopyBufferToTexture(Buffer& source, uint64_t source_offset, TexelLayout layout,
                                   Texture& texture, const TextureRegion& region) = 0;
  // Between two textures whose texels have the same size; as much as fits both regions.
  virtual void CopyTexture(Texture& source, Texture& dest, const TextureRegion& source_region = {},
                           const TextureRegion& dest_region = {}) = 0;

  // Read-backs flush and wait for the GPU. They are empty on failure. Texels are tightly packed:
  // depth takes 4 bytes (a float, or 24 bits with the top byte undefined) and stencil takes 1.
  virtual std::vector<uint8_t> ReadBuffer(const BufferRange& range) = 0;
  virtual std::vector<uint8_t> ReadTexture(Texture& texture, const TextureRegion& region = {},
                                           Aspect aspect = Aspect::kColorOrDepth) = 0;

  // One occlusion query can be open at a time.
  virtual void BeginQuery(Query& query) = 0;
  virtual void EndQuery(Query& query) = 0;
  // The fence reaches `value` when the work of the next flush is done. Values must grow.
  virtual void Signal(Fence& fence, uint64_t value) = 0;

  // Submits what was recorded.
  virtual void Flush() = 0;
  // Flushes and ends the frame: dynamic buffers lose their contents; the pipeline, the bindings and
  // the vertex and index buffers are let go and must be set again.
  virtual void FinishFrame() = 0;
  // Flushes and waits for the GPU.
  virtual void WaitIdle() = 0;

  // Draws and copies need neither of these; commands that the context cannot see do.
  virtual void Transition(Buffer& buffer, ResourceState state) = 0;
  virtual void Transition(Texture& texture, ResourceState state) = 0;
  // The VkCommandBuffer, outside any pass, for a vendor library to record into before the next call
  // of the context. The library leaves resources in the states in which it found them; whatever it
  // binds, the context binds its own again.
  virtual void* NativeCommandBuffer() = 0;
};

}  // namespace kestrane::gpu
