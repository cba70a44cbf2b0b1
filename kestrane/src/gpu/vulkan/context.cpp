/*
 * Stores the state that callers set and turns it into Vulkan commands when a draw or dispatch
 * needs it. A draw first checks its resources and records their barriers, then opens a pass if
 * none is open, then binds what differs from the record in bound_. That order matters, because a
 * barrier closes the pass. Submitting closes the pass and clears bound_, as a new command buffer
 * knows nothing of the old one. Finishing a frame also advances frame_, which makes the mappings
 * of dynamic buffers stale.
 */
#include "kestrane/src/gpu/vulkan/context.h"

#include <fmt/core.h>

#include <algorithm>

#include "kestrane/src/gpu/format.h"
#include "kestrane/src/gpu/vulkan/convert.h"

namespace kestrane::gpu::vulkan {
namespace {

// True, after assigning, when `value` is not what `bound` held.
template <typename Bound, typename T>
bool Changes(Bound& bound, const T& value) {
  if (bound == value) return false;
  bound = value;
  return true;
}

// Setting the same object again skips the assignment and its reference counting; null lets go of
// the held one. The cast is unchecked, so the object must really be an Own.
template <typename Own, typename Interface>
void Hold(Ref<Own>& held, Interface* object) {
  if (held.get() != object) held = static_cast<Own*>(object);
}

// Right and bottom edges are summed in 64 bits, so x + width cannot overflow. {0, 0, 100, 100}
// with {60, 20, 100, 50} has edges 60, 20, 100 and 70, which gives {60, 20, 40, 50}. Rectangles
// that merely touch give an empty one.
Rect Intersection(const Rect& a, const Rect& b) {
  const int32_t left = std::max(a.x, b.x);
  const int32_t top = std::max(a.y, b.y);
  const int64_t right = std::min(int64_t{a.x} + a.width, int64_t{b.x} + b.width);
  const int64_t bottom = std::min(int64_t{a.y} + a.height, int64_t{b.y} + b.height);
  if (right <= left || bottom <= top) return {};
  return {left, top, static_cast<int32_t>(right - left), static_cast<int32_t>(bottom - top)};
}

VkRect2D ToVulkan(const Rect& rect) {
  return {{rect.x, rect.y},
          {static_cast<uint32_t>(rect.width), static_cast<uint32_t>(rect.height)}};
}

// Loaded and stored.
VkRenderingAttachmentInfo AttachmentFor(TextureView* view, ResourceState state) {
  // The load and store operations are left at zero, which in Vulkan means load and store. A null
  // view gives a null handle, which marks the attachment as unused.
  return {.sType = VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO,
          .imageView = view ? Own(*view).handle : VK_NULL_HANDLE,
          .imageLayout = TextureAccess(state).layout};
}

}  // namespace

VulkanContext::VulkanContext(const CorePtr& core, uint64_t dynamic_heap_size)
    : core_(core),
      vk_(core->vk),
      stream_(core),
      staging_(core),
      readable_staging_(core, BufferMemory::Place::kReadBack),
      heap_(core, dynamic_heap_size) {}

void VulkanContext::SetTargets(const Targets& targets) {
  redraw_.reset();
  // Setting equal targets again leaves an open pass running, but the viewport and scissor below
  // are reset either way.
  if (targets != targets_) ChangeTargets(targets);
  // The whole of the targets, with depths from 0 to 1.
  viewport_ = {static_cast<float>(target_area_.x), static_cast<float>(target_area_.y),
               static_cast<float>(target_area_.width), static_cast<float>(target_area_.height)};
  scissor_ = target_area_;
}

void VulkanContext::ChangeTargets(const Targets& targets) {
  EndPass();
  targets_ = targets;
  // Part of the stamp from PreparedNow: a set found ready against the old targets is checked
  // again, as it may read one of the new ones.
  ++target_changes_;
  target_formats_ = {};
  std::optional<Rect> area;
  decltype(target_views_) views;
  for (uint32_t i = 0; i < views.size(); ++i) {
    const bool is_depth = i == kMaxColorTargets;
    TextureView* view = is_depth ? targets.depth : targets.colors[i];
    if (!view) continue;
    views[i] = view;
    (is_depth ? target_formats_.depth : target_formats_.colors[i]) = view->format();
    // Each view overwrites the count, so the targets are taken to share one.
    target_formats_.samples = static_cast<uint16_t>(view->texture().desc().samples);
    const Rect whole = {0, 0, static_cast<int32_t>(view->width()),
                        static_cast<int32_t>(view->height())};
    // The first view is intersected with itself. A 1280x720 colour target with a 1024x1024 depth
    // target then leaves 1024x720. With no view at all the area is empty, and BeginDraw refuses to
    // draw.
    area = Intersection(area.value_or(whole), whole);
  }
  target_views_ = std::move(views);
  target_area_ = area.value_or(Rect{});
}

void VulkanContext::SetPipeline(Pipeline* pipeline) {
  redraw_.reset();
  Hold(pipeline_, pipeline);
}

void VulkanContext::SetBindings(BindingSet* set) {
  redraw_.reset();
  Hold(set_, set);
}

void VulkanContext::SetPushConstants(const void* data, size_t size) {
  redraw_.reset();
  // Bytes beyond the block are dropped, and a shorter update leaves the rest of the block as it
  // was.
  std::memcpy(push_constants_.data(), data, std::min(size, push_constants_.size()));
  // Forgetting the layout makes the next draw or dispatch whose pipeline has push constants send
  // the block again.
  bound_.push_constants_layout = VK_NULL_HANDLE;
}

void VulkanContext::SetVertexBuffer(Buffer* buffer, uint64_t offset) {
  redraw_.reset();
  Hold(vertices_.buffer, buffer);
  vertices_.offset = offset;
}

void VulkanContext::SetIndexBuffer(Buffer* buffer, uint64_t offset, IndexType type) {
  redraw_.reset();
  Hold(indices_.buffer, buffer);
  indices_.offset = offset;
  index_type_ = type;
}

// Each Map of a dynamic buffer moves it to a new place in the heap, so draws already recorded keep
// reading the old one. They were bound with its offset.
void* VulkanContext::Map(Buffer& buffer) {
  VulkanBuffer& own = Own(buffer);
  const auto place = [&](uint32_t offset) {
    own.heap_offset = offset;
    own.mapped_frame = frame_;
    return static_cast<void*>(heap_.mapped() + offset);
  };
  // A draw's mapping mostly fits in the pages that the heap has taken: then it calls nothing and
  // needs no stack frame, which the rest, out of line, would make it pay for.
  if (const auto offset = own.desc().dynamic ? heap_.AllocateInTaken(own.size()) : std::nullopt) {
    return place(*offset);
  }
  const auto take_or_overflow = [&]() __attribute__((noinline)) {
    if (const auto offset = own.desc().dynamic ? heap_.Allocate(own.size()) : std::nullopt) {
      return place(*offset);
    }
    // Reported while overflow_ is still empty, so a frame full of failed maps does not repeat the
    // error.
    if (overflow_.empty()) {
      core_->Error(fmt::format("no dynamic memory for '{}'", own.desc().name), "Map");
    }
    // No frame has number 0, so PrepareBuffer refuses a dynamic buffer until a later Map or Remap
    // succeeds. The caller still gets memory to write to, though no draw reads it.
    own.mapped_frame = 0;
    CountStateChange();  // A draw that was ready may no longer be.
    overflow_.resize(std::max<size_t>(overflow_.size(), own.size()));
    return static_cast<void*>(overflow_.data());
  };
  return take_or_overflow();
}

// A Map that finds no room in the heap leaves the buffer unmapped in this frame (mapped_frame 0),
// and so does one of a buffer that is not dynamic.
std::optional<Context::Mapping> VulkanContext::LastMapping(const Buffer& buffer) const {
  const auto& own = static_cast<const VulkanBuffer&>(buffer);
  if (own.mapped_frame != frame_) return std::nullopt;
  return Mapping{.buffer = &buffer, .frame = frame_, .offset = own.heap_offset};
}

// The heap gives each Map fresh memory and takes none back before the frame ends, so an earlier
// place of this frame holds what was written there.
bool VulkanContext::Remap(Buffer& buffer, Mapping mapping) {
  // In a later frame the offset may have been handed out again, and another buffer's offset leads
  // to other contents.
  if (mapping.frame != frame_ || mapping.buffer != &buffer) return false;
  VulkanBuffer& own = Own(buffer);
  own.heap_offset = mapping.offset;
  own.mapped_frame = frame_;
  return true;
}

// Another draw, even one that is refused, is not the tagged one.
void VulkanContext::Draw(uint32_t vertex_count, uint32_t first_vertex) {
  redraw_.reset();
  if (!BeginDraw(/*indexed=*/false)) return;
  vk_.vkCmdDraw(commands(), vertex_count, 1, first_vertex, 0);
  // Redraw starts from vertex 0, so a draw with another start cannot be repeated by it. The tag
  // stays 0 until TagLastDraw sets it.
  if (first_vertex == 0) redraw_ = Redrawable{.indexed = false};
}

void VulkanContext::DrawIndexed(uint32_t index_count, uint32_t first_index, int32_t base_vertex) {
  redraw_.reset();
  if (!BeginDraw(/*indexed=*/true)) return;
  vk_.vkCmdDrawIndexed(commands(), index_count, 1, first_index, base_vertex, 0);
  if (first_index == 0 && base_vertex == 0) redraw_ = Redrawable{.indexed = true};
}

Context::RedrawResult VulkanContext::Redraw(uint64_t tag, BindingSet* set, uint32_t count) {
  // Returns before anything is changed, so the caller can still make the whole draw in the
  // ordinary way. A redraw_ that is present also means that a pipeline is set, since both
  // SetPipeline and EndPass clear it.
  if (!redraw_ || redraw_->tag != tag) return RedrawResult::kNotRepeated;
  // Copied because a barrier recorded below ends the pass, and EndPass resets redraw_. It is put
  // back once the draw is recorded, so that a chain of redraws can go on.
  const Redrawable redraw = *redraw_;
  Hold(set_, set);
  // Only the set has changed: the targets' formats, the viewport and the bound buffers are as the
  // last draw found them. A dynamic index buffer may have moved in the heap, so it is bound again.
  const bool buffers = redraw.indexed || pipeline_->has_vertex_input();
  // A set that a draw of this pipeline found ready, with nothing that its check reads changed
  // since, needs neither the check nor a pass begun: the stamp holds whether one was open.
  const bool prepared = !buffers && set_ && set_->prepared == PreparedNow() && in_pass_;
  if (!prepared) {
    if (!Accept(buffers ? PrepareDraw(redraw.indexed) : PrepareResources())) {
      redraw_.reset();
      return RedrawResult::kLeftOut;
    }
    // A barrier for a newly bound texture ends the pass; what is bound outlives it.
    BeginPass();
    if (buffers) BindBuffers(redraw.indexed);
  }
  // The pipeline, push constants and dynamic state are still bound from the last draw, so the
  // descriptors are all that is left to bind.
  if (!BindResources(pipeline_->bind_point(), pipeline_->layout())) {
    redraw_.reset();
    return RedrawResult::kLeftOut;
  }
  if (redraw.indexed) {
    vk_.vkCmdDrawIndexed(commands(), count, 1, 0, 0, 0);
  } else {
    vk_.vkCmdDraw(commands(), count, 1, 0, 0);
  }
  redraw_ = redraw;
  return RedrawResult::kDrawn;
}

void VulkanContext::Dispatch(uint32_t groups_x, uint32_t groups_y, uint32_t groups_z) {
  redraw_.reset();
  if (!pipeline_) return core_->Error("no pipeline is set", "Dispatch");
  // Vulkan allows no dispatch inside a pass. Ending it first also lets a compute pipeline use
  // textures that are targets.
  EndPass();
  const bool computes = pipeline_->bind_point() == VK_PIPELINE_BIND_POINT_COMPUTE;
  if (Accept(computes ? PrepareResources() : "it is a graphics pipeline") &&
      BindPipelineAndResources()) {
    vk_.vkCmdDispatch(commands(), groups_x, groups_y, groups_z);
  }
}

bool VulkanContext::BeginDraw(bool indexed) {
  // Such a draw could show nothing or would break Vulkan's rule of a positive viewport width, so
  // it is dropped without an error.
  if (target_area_.empty() || viewport_.width <= 0) return false;
  if (!pipeline_) {
    core_->Error("no pipeline is set", "Draw");
    return false;
  }
  if (!Accept(PrepareDraw(indexed))) return false;
  // Comes after PrepareDraw, whose barriers may have ended the pass that was open.
  BeginPass();
  BindBuffers(indexed);
  BindDynamicState();
  return BindPipelineAndResources();
}

// FirstComplaint decides whether a refusal is reported, not whether the work is refused. It is
// called on the current pipeline, so one must be set whenever there is an obstacle.
bool VulkanContext::Accept(const char* obstacle) {
  if (obstacle && pipeline_->FirstComplaint()) {
    core_->Error(fmt::format("work with '{}' is left out: {}", pipeline_->name(), obstacle),
                 "Context");
  }
  return !obstacle;
}

const char* VulkanContext::PrepareDraw(bool indexed) {
  // Tested before anything that can record a barrier, so a mismatch leaves the open pass alone.
  if (pipeline_->targets() != target_formats_) return "it is for targets of other formats";
  if (indexed) {
    if (auto* obstacle = PrepareBuffer(indices_.buffer.get(), ResourceState::kRead))
      return obstacle;
  }
  if (pipeline_->has_vertex_input()) {
    if (auto* obstacle = PrepareBuffer(vertices_.buffer.get(), ResourceState::kRead))
      return obstacle;
  }
  return PrepareResources();
}

const char* VulkanContext::PrepareBuffer(VulkanBuffer* buffer, ResourceState state) {
  if (!buffer) return "a buffer is not set";
  // Dynamic buffers need no barrier here, just contents from this frame: one mapped in frame 5 is
  // refused in frame 6 until it is mapped again.
  if (buffer->desc().dynamic) {
    return buffer->mapped_frame == frame_ ? nullptr : "a dynamic buffer has no contents this frame";
  }
  Require(*buffer, state);
  return nullptr;
}

const char* VulkanContext::PrepareResources() {
  if (!pipeline_->handle()) return "it is not ready";
  // BindResources has the same early exit, so such a pipeline works with no set bound at all.
  if (pipeline_->layout().resources().empty()) return nullptr;
  // Layouts are compared by address: a set made for another layout object is refused even if the
  // two are alike.
  if (!set_ || &set_->layout() != &pipeline_->layout()) return "no set of its layout is bound";
  // Nothing that the loop looks at has changed since it last found the set ready.
  if (set_->prepared == PreparedNow()) return nullptr;

  bool writes_storage = false;
  for (const auto [slot, kind] : pipeline_->uses()) {
    Object* object = set_->object(slot);
    if (!object) return "a slot that it uses is empty";
    // A sampler has no contents, so it has no state to track.
    if (kind == ResourceKind::kSampler) continue;

    const bool writes = kind == ResourceKind::kStorageBuffer || kind == ResourceKind::kStorageImage;
    writes_storage |= writes;
    const ResourceState state = writes ? ResourceState::kStorage : ResourceState::kRead;
    if (VulkanSet::HoldsOf(kind) == VulkanSet::Holds::kBuffer) {
      if (auto* obstacle = PrepareBuffer(static_cast<VulkanBuffer*>(object), state))
        return obstacle;
      continue;
    }
    Texture& texture = static_cast<TextureView*>(object)->texture();
    // Outside a pass a target may be in any state; inside, one that is readable is no target.
    const bool may_be_target = !in_pass_ || texture.state() != ResourceState::kRead;
    // The state test spares most reads the search through the targets. IsTarget compares textures,
    // not views, so reading one mip level while drawing to another is refused as well.
    if (may_be_target && pipeline_->bind_point() == VK_PIPELINE_BIND_POINT_GRAPHICS &&
        IsTarget(texture)) {
      return "it reads one of its own targets";
    }
    Require(Own(texture), state);
  }
  // A write must wait for the writes before it, so that check is never skipped.
  if (!writes_storage) set_->prepared = PreparedNow();
  return nullptr;
}

// Gathers what the check in PrepareResources depends on, so that one comparison can replace the
// loop. The context is included because frame numbers start from 1 in each of them and could
// coincide. The state count is merely compared, so a relaxed load is enough.
VulkanSet::Prepared VulkanContext::PreparedNow() const {
  return {.context = this,
          .pipeline = pipeline_->id(),
          .frame = frame_,
          .target_changes = target_changes_,
          .state_changes = resource_state_changes.load(std::memory_order_relaxed),
          .in_pass = in_pass_};
}

bool VulkanContext::IsTarget(const Texture& texture) const {
  return std::ranges::any_of(
      target_views_, [&](const auto& view) { return view && &view->texture() == &texture; });
}

bool VulkanContext::BindPipelineAndResources() {
  const VkPipelineBindPoint bind_point = pipeline_->bind_point();
  const VulkanLayout& layout = pipeline_->layout();
  // Vulkan keeps descriptor bindings apart for graphics and compute, while bound_ remembers one
  // set. After a switch, even the same set has to be bound again.
  if (Changes(bound_.bind_point, bind_point)) bound_.descriptors = VK_NULL_HANDLE;
  if (Changes(bound_.pipeline, pipeline_->handle())) {
    vk_.vkCmdBindPipeline(commands(), bind_point, bound_.pipeline);
  }
  // A pipeline without push constants leaves the pending block unsent, and the next one that has
  // them sends it. The layout is compared too, as values pushed for one layout need not hold for
  // another.
  if (pipeline_->has_push_constants() &&
      Changes(bound_.push_constants_layout, layout.pipeline_layout())) {
    vk_.vkCmdPushConstants(commands(), layout.pipeline_layout(), kPushConstantStages, 0,
                           kMaxPushConstantBytes, push_constants_.data());
  }
  return BindResources(bind_point, layout);
}

bool VulkanContext::BindResources(VkPipelineBindPoint bind_point, const VulkanLayout& layout) {
  if (layout.resources().empty()) return true;
  const VkDescriptorSet descriptors = set_->Descriptors();
  // Without a descriptor set the draw or dispatch is left out, though the pipeline may already
  // have been bound.
  if (!descriptors) return false;
  const DynamicOffsets& dynamic = set_->dynamic_offsets();
  // Evaluated on its own line so that bound_ takes the new offsets every time. As the right side
  // of the `||` below, it would be skipped when the descriptors change, and bound_ would keep old
  // offsets.
  const bool moved = Changes(bound_.dynamic_offsets, dynamic);
  if (Changes(bound_.descriptors, descriptors) || moved) {
    vk_.vkCmdBindDescriptorSets(commands(), bind_point, layout.pipeline_layout(), 0, 1,
                                &descriptors, dynamic.count, dynamic.offsets);
  }
  return true;
}

void VulkanContext::BindBuffers(bool indexed) {
  // Heap place and caller's offset are added: a buffer mapped at 4096 and set with offset 256 is
  // bound at 4352. A new Map therefore shows up as a changed offset and causes a new bind.
  const auto place = [](const BufferInput& input, IndexType type = {}) {
    return BoundBuffer{input.buffer->handle, input.buffer->heap_offset + input.offset, type};
  };
  if (pipeline_->has_vertex_input() && Changes(bound_.vertices, place(vertices_))) {
    vk_.vkCmdBindVertexBuffers(commands(), 0, 1, &bound_.vertices.handle, &bound_.vertices.offset);
  }
  // The index type is part of the comparison, so going from 16-bit to 32-bit indices in the same
  // buffer binds it again.
  if (indexed && Changes(bound_.indices, place(indices_, index_type_))) {
    vk_.vkCmdBindIndexBuffer(
        commands(), bound_.indices.handle, bound_.indices.offset,
        index_type_ == IndexType::kUint16 ? VK_INDEX_TYPE_UINT16 : VK_INDEX_TYPE_UINT32);
  }
}

void VulkanContext::BindDynamicState() {
  // Each state is compared, and set if it differs, only when the viewport, the scissor, the target
  // area, the blend constants or the stencil reference has changed since the last draw, or since a
  // new command buffer began.
  if (!Changes(bound_.dynamic_inputs, DynamicInputs{viewport_, scissor_, target_area_,
                                                    blend_constants_, stencil_reference_})) {
    return;
  }
  // With y 0 and height 720, Vulkan gets y 720 and height -720, so clip-space y of +1 lands on row
  // 0.
  if (Changes(bound_.viewport, viewport_)) {
    // The negative height turns y up.
    const VkViewport viewport = {viewport_.x,
                                 viewport_.y + viewport_.height,
                                 viewport_.width,
                                 -viewport_.height,
                                 std::clamp(viewport_.min_depth, 0.0f, 1.0f),
                                 std::clamp(viewport_.max_depth, 0.0f, 1.0f)};
    vk_.vkCmdSetViewport(commands(), 0, 1, &viewport);
  }
  // Clipping keeps the scissor inside the render area and its offset from going negative, which
  // Vulkan forbids. {-10, 0, 50, 50} on a 1280x720 area becomes {0, 0, 40, 50}. Since the clipped
  // result is compared, two scissors that clip alike cost one command.
  if (Changes(bound_.scissor, Intersection(scissor_, target_area_))) {
    const VkRect2D scissor = ToVulkan(*bound_.scissor);
    vk_.vkCmdSetScissor(commands(), 0, 1, &scissor);
  }
  if (Changes(bound_.stencil_reference, stencil_reference_)) {
    vk_.vkCmdSetStencilReference(commands(), VK_STENCIL_FACE_FRONT_AND_BACK, stencil_reference_);
  }
  if (Changes(bound_.blend_constants, blend_constants_)) {
    vk_.vkCmdSetBlendConstants(commands(), blend_constants_.data());
  }
}

void VulkanContext::BeginPass() {
  if (in_pass_) return;
  // Target states are not read-only ones, so Require records a barrier for each target at every
  // new pass, making it wait for earlier writes. This must precede the begin command, as Require
  // would otherwise end the pass.
  for (TextureView* color : targets_.colors) {
    if (color) Require(Own(color->texture()), ResourceState::kColorTarget);
  }
  if (targets_.depth) Require(Own(targets_.depth->texture()), ResourceState::kDepthTarget);

  core_->info.features.dynamic_rendering ? BeginRendering() : BeginRenderPass();
  // Set before BeginOcclusion, which does nothing outside a pass.
  in_pass_ = true;
  BeginOcclusion();
}

void VulkanContext::BeginRendering() {
  VkRenderingAttachmentInfo colors[kMaxColorTargets];
  for (uint32_t i = 0; i < kMaxColorTargets; ++i) {
    colors[i] = AttachmentFor(targets_.colors[i], ResourceState::kColorTarget);
  }
  // One attachment serves both depth and stencil, as they share a view.
  const VkRenderingAttachmentInfo depth =
      AttachmentFor(targets_.depth, ResourceState::kDepthTarget);
  const VkRenderingInfo rendering = {
      .sType = VK_STRUCTURE_TYPE_RENDERING_INFO,
      .renderArea = ToVulkan(target_area_),
      .layerCount = 1,
      .colorAttachmentCount = target_formats_.color_count(),
      .pColorAttachments = colors,
      .pDepthAttachment = targets_.depth ? &depth : nullptr,
      .pStencilAttachment = Describe(target_formats_.depth).has_stencil ? &depth : nullptr};
  vk_.vkCmdBeginRenderingKHR(commands(), &rendering);
}

void VulkanContext::BeginRenderPass() {
  VkImageView views[kMaxColorTargets + 1];
  uint32_t view_count = 0;
  // Empty slots are skipped, leaving the views packed with colours first and depth last. The
  // render pass for these formats must list its attachments in the same order.
  for (const auto& view : target_views_) {
    if (view) views[view_count++] = Own(*view).handle;
  }
  const VkRect2D area = ToVulkan(target_area_);
  const VkFramebufferCreateInfo create = {.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO,
                                          .renderPass = core_->RenderPassFor(target_formats_),
                                          .attachmentCount = view_count,
                                          .pAttachments = views,
                                          .width = area.extent.width,
                                          .height = area.extent.height,
                                          .layers = 1};
  // A framebuffer is cheap to make, and one that is not kept cannot outlive its views.
  VkFramebuffer framebuffer = VK_NULL_HANDLE;
  core_->Check(vk_.vkCreateFramebuffer(core_->device, &create, nullptr, &framebuffer),
               "vkCreateFramebuffer");
  core_->Retire(vk_.vkDestroyFramebuffer, framebuffer);

  const VkRenderPassBeginInfo begin = {VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO, nullptr,
                                       create.renderPass, framebuffer, area};
  vk_.vkCmdBeginRenderPass(commands(), &begin, VK_SUBPASS_CONTENTS_INLINE);
}

void VulkanContext::EndPass() {
  // What comes between two draws outside a pass may use or bind anything.
  redraw_.reset();
  // With no pass open, nothing is recorded, so callers need not check first.
  if (!std::exchange(in_pass_, false)) return;
  // A query begun inside a pass has to end inside the same one, so this comes before the end
  // command.
  EndOcclusion();
  if (core_->info.features.dynamic_rendering) {
    vk_.vkCmdEndRenderingKHR(commands());
  } else {
    vk_.vkCmdEndRenderPass(commands());
  }
}

void VulkanContext::BeginOcclusion() {
  if (!occlusion_ || !in_pass_) return;
  // Each pass takes a slot of its own, so an occlusion query that spans three passes uses three.
  // If no slot is to be had, this pass goes uncounted.
  occlusion_slot_ = occlusion_->AddSlot();
  if (!occlusion_slot_) return;
  vk_.vkCmdBeginQuery(commands(), occlusion_slot_->pool, occlusion_slot_->index,
                      VK_QUERY_CONTROL_PRECISE_BIT);
}

void VulkanContext::EndOcclusion() {
  if (const auto slot = std::exchange(occlusion_slot_, std::nullopt)) {
    vk_.vkCmdEndQuery(commands(), slot->pool, slot->index);
  }
}

void VulkanContext::WriteTimestamp(VulkanQuery& query, VkPipelineStageFlagBits stage) {
  if (const auto slot = query.AddSlot()) {
    vk_.vkCmdWriteTimestamp(commands(), stage, slot->pool, slot->index);
  }
}

void VulkanContext::BeginQuery(Query& query) {
  auto& own = static_cast<VulkanQuery&>(query);
  // One occlusion query is open at a time, so beginning another ends the earlier one. This comes
  // before Restart, in case both are the same query.
  if (own.type == QueryType::kOcclusion && occlusion_) EndQuery(*occlusion_);
  own.Restart();
  if (own.type == QueryType::kDuration) WriteTimestamp(own, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT);
  if (own.type == QueryType::kOcclusion) {
    occlusion_ = &own;
    // Starts counting at once if a pass is open; otherwise BeginPass does it later.
    BeginOcclusion();
  }
}

void VulkanContext::EndQuery(Query& query) {
  // Holds a reference of its own, because clearing occlusion_ below may drop the last other one
  // before NoteEnded is called.
  const Ref<VulkanQuery> own = static_cast<VulkanQuery*>(&query);
  // A timestamp has no start to record, so its restart happens here, just before its single write.
  if (own->type == QueryType::kTimestamp) own->Restart();
  if (own->type != QueryType::kOcclusion) {
    WriteTimestamp(*own, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT);
  } else if (own == occlusion_) {
    EndOcclusion();
    occlusion_ = nullptr;
  }
  own->NoteEnded();
}

void VulkanContext::Signal(Fence& fence, uint64_t value) {
  static_cast<VulkanFence&>(fence).Signal(value);
}

void VulkanContext::Submit(VkSemaphore signal) {
  // A pass cannot run on into the next command buffer.
  EndPass();
  staging_.Close();
  readable_staging_.Close();
  // Makes StillStaged false for whatever was staged before this point.
  ++submissions_;
  stream_.Submit(signal);
  // The new command buffer starts with no state, so the next draw must bind everything again. The
  // targets and other settings stay as the caller left them.
  bound_ = {};
}

void VulkanContext::FinishFrame(VkSemaphore signal) {
  // Lets go of the objects, so a pipeline, set and buffers have to be set again in the next frame.
  // The targets carry over.
  pipeline_ = nullptr;
  set_ = nullptr;
  vertices_ = indices_ = {};
  Submit(signal);
  heap_.FinishFrame();
  staging_.Trim();
  readable_staging_.Trim();
  // From here on no earlier mapped_frame equals frame_, so each dynamic buffer must be mapped anew
  // before it is drawn with.
  ++frame_;
}

void VulkanContext::WaitIdle() {
  Flush();
  // Flush has just submitted all that was recorded, so the submission before the next one is the
  // last to wait for.
  core_->WaitForSubmission(core_->next_submission() - 1);
  core_->DestroyRetired();
}

void* VulkanContext::NativeCommandBuffer() {
  EndPass();
  // The caller may bind anything in this buffer, so nothing recorded in bound_ can be relied on.
  // The handle is the current one just until the next submission.
  bound_ = {};
  return commands();
}

}  // namespace kestrane::gpu::vulkan
