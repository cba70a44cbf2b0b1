/*
 * Turns the game's D3D calls into commands on the ring that the renderer consumes. RecordCall sees
 * a call while its argument registers are still valid; it records clears and BeginTiling at once
 * and notes the others in pending_. RecordTrackedCall later joins that note with the register
 * writes and packets the tracker gathered. View events may come from other threads, so they wait
 * in a locked list until NewCommand publishes them ahead of the next command. RecordReadBack is
 * the one path that waits for the renderer.
 */
#include "kestrane/src/renderer/recorder.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "kestrane/src/capture/call_site.h"
#include "kestrane/src/device/options.h"
#include "kestrane/src/renderer/guest_texture.h"
#include "qorlith-sdk/src/graphics/pages.h"
#include "qorlith-sdk/src/graphics/registers.h"
#include "qorlith-sdk/src/memory/guest_memory.h"

namespace kestrane::renderer {
namespace {

namespace reg = qor::graphics::reg;
using Fence = CommandRing::Fence;

// Places among a call's integer arguments. A float argument takes up a place too.
constexpr size_t kDeviceArgument = 0;
constexpr size_t kFlagsArgument = 1;
namespace clear_argument {
// Place 4 is taken by the float that RecordClear reads from f1, which is why the stencil comes at
// 5.
enum : size_t { kRect = 2, kColor = 3, kStencil = 5 };
}
namespace resolve_argument {
enum : size_t { kRect = 2, kTexture = 3, kPoint = 4, kLevel = 5, kSlice = 6, kClearColor = 7 };
}
namespace begin_tiling_argument {
enum : size_t { kCount = 2, kRects = 3 };
}
namespace end_tiling_argument {
enum : size_t { kTexture = 3, kClearColor = 4 };
}
namespace present_argument {
enum : size_t { kTexture = 1 };
}
namespace lock_argument {
// Unlike the calls above, this one has the texture itself in the first place, not the device.
enum : size_t { kTexture = 0, kLevel = 3 };
}

// The count and the edges come straight from the game, so these two limits bound the loop and the
// sizes in RecordBeginTiling.
constexpr uint32_t kMaxTiles = 32;
constexpr int32_t kMaxTileEdge = 8192;
constexpr uint32_t kMaxInlineVertexBytes = 1 << 20;
// The library passes user-pointer vertices in the last vertex fetch constant.
constexpr uint32_t kInlineFetchRegister =
    reg::SHADER_CONSTANT_FETCH_00_0 + 95 * xenos::kVertexFetchConstantWords;
// Added to a masked physical address, this gives a guest address through which the memory can be
// read.
constexpr uint32_t kPhysicalView = 0xA0000000;

// A structure of 32-bit fields; nothing for a null pointer.
template <typename T>
std::optional<T> ReadWords(qor::GuestView guest, uint32_t address) {
  // An absent value keeps a null pointer distinct from a structure full of zeros.
  if (address == 0) return std::nullopt;
  std::array<uint32_t, sizeof(T) / sizeof(uint32_t)> words;
  for (uint32_t& word : words) {
    word = guest.Read<uint32_t>(address);
    address += sizeof(word);
  }
  return std::bit_cast<T>(words);
}

// Copies guest bytes into the command, because the game may reuse them before the command is
// executed. The range keeps the address as given; the masked one serves only for the check and the
// read. A range outside physical memory is left out. Offsets count from the start of inline_bytes:
// after 600 bytes of vertices, the indices begin at offset 600.
void AddInlineRange(Command& command, qor::GuestView guest, uint32_t address, uint32_t size) {
  const uint32_t physical = address & xenos::kPhysicalAddressMask;
  if (!qor::graphics::MemoryRange{physical, size}.InPhysicalMemory()) return;
  const auto offset = static_cast<uint32_t>(command.inline_bytes.size());
  command.inline_ranges[command.inline_range_count++] = {address, offset, size};
  const uint8_t* bytes = guest.Host(kPhysicalView + physical);
  command.inline_bytes.insert(command.inline_bytes.end(), bytes, bytes + size);
}

void CopyInlineVertices(Command& command, const StateTracker& tracker, qor::GuestView guest) {
  const auto first = tracker.FindWrite(kInlineFetchRegister);
  const auto second = tracker.FindWrite(kInlineFetchRegister + 1);
  // The constant spans two registers, and half of one describes nothing.
  if (!first || !second) return;
  const auto fetch = std::bit_cast<xenos::VertexFetchConstant>(std::array{*first, *second});
  // Texture fetch constants share these registers, so the words need not describe vertices.
  if (fetch.type != xenos::FetchConstantType::kVertex) return;
  if (fetch.SizeBytes() == 0 || fetch.SizeBytes() > kMaxInlineVertexBytes) return;
  AddInlineRange(command, guest, fetch.Address(), fetch.SizeBytes());
}

void CopyInlineIndices(Command& command, const StateTracker& tracker, qor::GuestView guest) {
  const auto initiator_word = tracker.FindWrite(reg::VGT_DRAW_INITIATOR);
  const auto address = tracker.FindWrite(reg::VGT_DMA_BASE);
  if (!initiator_word || !address) return;
  const auto initiator = std::bit_cast<reg::DrawInitiator>(*initiator_word);
  // Only indices that are fetched from memory have bytes to copy; an automatic index draw has
  // none.
  if (initiator.source != xenos::SourceSelect::kMemory || initiator.index_count == 0) return;
  // For example, 300 indices of two bytes each make a range of 600 bytes.
  AddInlineRange(command, guest, *address,
                 initiator.index_count * xenos::IndexSize(initiator.index_format));
}

// Negative values count as 0; cast directly, -1 would become the largest uint32_t and win every
// comparison.
void RaiseTo(uint32_t& largest, int32_t value) {
  largest = std::max(largest, static_cast<uint32_t>(std::max(value, 0)));
}

// Tells whether the profile distinguishes resolves by their caller, so that NotePendingCall looks
// for the caller only when the answer is used. A zero first entry in mid_scene_callers means an
// empty list.
bool AsksAboutCallers(const Profile& profile) {
  return profile.scene_resolve_caller || profile.mid_scene_callers[0] ||
         profile.upscale_resolve_caller || profile.view_pause_caller;
}

}  // namespace

GuestSurface ReadGuestSurface(qor::GuestView guest, uint32_t address, bool is_depth,
                              const Profile::ObjectLayout& layout) {
  if (address == 0) return {};
  // Width and height share this one word, and the layout knows how to take them apart.
  const auto size = guest.Read<uint32_t>(address + layout.surface_size);
  return {.address = address,
          .surface_info = guest.Read<uint32_t>(address + layout.surface_info),
          .info = guest.Read<uint32_t>(address + layout.surface_format),
          .width = layout.SurfaceWidth(size),
          .height = layout.SurfaceHeight(size),
          .is_depth = is_depth};
}

void Recorder::RecordCall(CallId id, PPCContext& context, uint8_t* base, bool nested) {
  const qor::GuestView guest(base);
  // Only an outermost call changes this, so a clear nested in BeginTiling still finds it true, and
  // the next outermost call resets it.
  if (!nested) in_begin_tiling_ = id == CallId::kBeginTiling;
  // The library's other clears, and BeginTiling's own, all end up in this one.
  if (id == CallId::kClearF) return RecordClear(context, guest);
  // Past this point a nested call would overwrite the note of the outer call that it belongs to.
  if (nested) return;

  switch (id) {
    case CallId::kDrawIndexedVertices:
    case CallId::kDrawVertices:
    case CallId::kDrawVerticesUP:
    case CallId::kEndVertices:
      // A draw needs only its id here, since RecordDraw takes the rest from the tracker and the
      // device.
      pending_.id = id;
      break;
    case CallId::kBeginTiling:
      // RecordBeginTiling reads its arguments from pending_, so they must be noted first.
      NotePendingCall(id, context, guest);
      RecordBeginTiling(guest);
      break;
    case CallId::kResolve:
    case CallId::kEndTiling:
    case CallId::kQueryIssue:
    case CallId::kPresent:
      NotePendingCall(id, context, guest);
      break;
    default:
      break;
  }
}

void Recorder::RecordTrackedCall(const StateTracker::Call& call, StateTracker& tracker,
                                 PPCContext& /*context*/, uint8_t* base) {
  // The noted arguments belong to the outermost call, so a tracked call with another id must not
  // be combined with them.
  if (call.call_id != pending_.id) return;
  const qor::GuestView guest(base);
  if (call.draw) return RecordDraw(call, tracker, guest);
  switch (call.call_id) {
    case CallId::kResolve:
      return RecordResolve(call, guest);
    case CallId::kEndTiling:
      return RecordEndTiling(call, guest);
    case CallId::kQueryIssue:
      return RecordQuery(*call.packets);
    case CallId::kPresent:
      return RecordPresent(tracker, guest);
    default:
      return;
  }
}

void Recorder::RecordReadBack(PPCContext& context, uint8_t* base) {
  const auto arguments = IntegerArguments(context);
  if (!cvars::kestrane_read_back_locks() || arguments[lock_argument::kLevel] != 0) return;
  const auto texture = ReadTexture(qor::GuestView(base), arguments[lock_argument::kTexture]);
  if (!texture) return;
  const uint32_t key = GuestTexture(*texture).PageKey();
  // Erasing the key lets only the first lock after a resolve pay for a read-back; later ones
  // return here until the texture is resolved to again. The mutex is released at the end of this
  // statement, before the wait below.
  if (const std::lock_guard lock(resolved_pages_mutex_); !resolved_pages_.erase(key)) return;

  Command& command = NewCommand(CommandKind::kReadBack);
  command.dest_texture = texture;
  // ReadBack::Execute uses the key both to find the resolve and as the address to write to.
  command.value = key;
  ring_.Publish(Fence::kFull);
  // Without this wait the game would go on to read memory that the renderer has not filled yet.
  ring_.WaitIdle();
}

void Recorder::RecordFrameEnd(uint32_t frame) {
  Command& command = NewCommand(CommandKind::kFrameEnd);
  command.frame_number = frame;
  // Taken after NewCommand, so the frame end counts itself: three draws and this command give 4.
  command.commands_since_frame_end = std::exchange(commands_since_frame_end_, 0);
  ring_.Publish(Fence::kFull);
}

void Recorder::RecordViewFlag(uint8_t value) {
  PostViewEvent({.kind = CommandKind::kViewFlag, .value = value});
}

void Recorder::RecordBeginView(const ViewMatrix* matrix) {
  ViewEvent event{.kind = CommandKind::kBeginView};
  if (matrix) event.matrix = *matrix;
  PostViewEvent(event);
}

void Recorder::RecordEndView() {
  PostViewEvent({.kind = CommandKind::kEndView});
}

Command& Recorder::NewCommand(CommandKind kind) {
  // Must come before the Acquire below, so that waiting events reach the ring ahead of this
  // command and no two commands are being filled at once.
  if (has_view_events_) PublishViewEvents();
  Command& command = AcquireCounted(kind);
  // The plain load spares most commands the exchange. The exchange clears the mark, so one command
  // carries it.
  command.view_mark = view_mark_ && view_mark_.exchange(false);
  return command;
}

// View events come through here and not through NewCommand, so they neither use up the view mark
// nor start another round of publishing when an event is posted meanwhile.
Command& Recorder::AcquireCounted(CommandKind kind) {
  Command& command = ring_.Acquire();
  command.kind = kind;
  ++commands_since_frame_end_;
  return command;
}

// The ring has one producer, so an event waits here for that thread's next command.
void Recorder::PostViewEvent(const ViewEvent& event) {
  const std::lock_guard lock(view_events_mutex_);
  view_events_.push_back(event);
  // Set under the mutex together with the push, so the flag and the list agree whenever the lock
  // is free.
  has_view_events_ = true;
}

void Recorder::PublishViewEvents() {
  {
    const std::lock_guard lock(view_events_mutex_);
    // Swapping keeps the lock short and lets both vectors reuse their storage. taken_view_events_
    // has to be empty here, or old events would go back on the list.
    view_events_.swap(taken_view_events_);
    // Cleared while the lock is held; an event posted afterwards sets it again and is published
    // with a later command.
    has_view_events_ = false;
  }
  for (const ViewEvent& event : taken_view_events_) {
    Command& command = AcquireCounted(event.kind);
    command.flag = event.value;
    command.view_matrix = event.matrix;
    ring_.Publish(Fence::kFull);
  }
  taken_view_events_.clear();
}

void Recorder::NotePendingCall(CallId id, const PPCContext& context, qor::GuestView guest) {
  // Replaces the whole note, so caller_site and tiled_source fall back to zero unless set below.
  pending_ = {.id = id,
              .arguments = IntegerArguments(context),
              .z = static_cast<float>(context.f1.f64),
              .call_site = CallSite(context)};
  if (id == CallId::kResolve && AsksAboutCallers(profile_)) {
    pending_.caller_site = CallerSite(context, guest);
  }
  if (id == CallId::kEndTiling && pending_.arguments[end_tiling_argument::kTexture]) {
    // Read now because the device may have another render target set by the time RecordEndTiling
    // runs.
    pending_.tiled_source = ReadDeviceSurface(guest, pending_.arguments[kDeviceArgument], 0);
  }
}

void Recorder::RecordClear(const PPCContext& context, qor::GuestView guest) {
  const auto arguments = IntegerArguments(context);
  const uint32_t flags = arguments[kFlagsArgument];
  Command& command = NewCommand(CommandKind::kClear);
  command.call_flags = flags;
  // Tells the renderer that the clear came from within BeginTiling.
  command.flag = in_begin_tiling_;
  command.clear_rect = ReadWords<GuestRect>(guest, arguments[clear_argument::kRect]);
  command.clear_color = ReadWords<ClearColor>(guest, arguments[clear_argument::kColor]);
  command.z = static_cast<float>(context.f1.f64);
  command.depth_clear_stencil = static_cast<uint8_t>(arguments[clear_argument::kStencil]);
  for (uint32_t slot = 0; slot < command.surfaces.size(); ++slot) {
    // A colour surface is selected by the flag bit of its own slot, so bit 1 selects slot 1. The
    // depth surface is selected by either the depth or the stencil flag. Slots not selected become
    // all zero.
    const uint32_t selectors =
        slot == kDepthSurface ? clear_flags::kDepth | clear_flags::kStencil : 1u << slot;
    command.surfaces[slot] = flags & selectors
                                 ? ReadDeviceSurface(guest, arguments[kDeviceArgument], slot)
                                 : GuestSurface{};
  }
  ring_.Publish(Fence::kFull);
}

// Reduces the tile list to two sizes: the extent that all tiles cover together and the largest
// single tile. Tiles (0, 0, 1280, 360) and (0, 360, 1280, 720) give an extent of 1280x720 and a
// size of 1280x360. tile_count keeps the game's number even where the loop stops at kMaxTiles.
void Recorder::RecordBeginTiling(qor::GuestView guest) {
  const uint32_t rects = pending_.arguments[begin_tiling_argument::kRects];
  Command& command = NewCommand(CommandKind::kBeginTiling);
  command.tile_count = pending_.arguments[begin_tiling_argument::kCount];
  command.tile_size = command.tile_extent = {};
  // Without a rectangle list both sizes stay zero.
  for (uint32_t i = 0; rects != 0 && i < std::min(command.tile_count, kMaxTiles); ++i) {
    auto tile = ReadWords<GuestRect>(guest, rects + i * sizeof(GuestRect)).value_or(GuestRect{});
    // Clamping before the subtractions below keeps them from overflowing. Edges the wrong way
    // round give a negative length, which RaiseTo ignores.
    for (int32_t* edge : {&tile.x1, &tile.y1, &tile.x2, &tile.y2}) {
      *edge = std::clamp(*edge, 0, kMaxTileEdge);
    }
    RaiseTo(command.tile_extent.width, tile.x2);
    RaiseTo(command.tile_extent.height, tile.y2);
    RaiseTo(command.tile_size.width, tile.x2 - tile.x1);
    RaiseTo(command.tile_size.height, tile.y2 - tile.y1);
  }
  ring_.Publish(Fence::kFull);
}

void Recorder::RecordDraw(const StateTracker::Call& call, StateTracker& tracker,
                          qor::GuestView guest) {
  Command& command = NewCommand(CommandKind::kDraw);
  command.call_id = call.call_id;
  tracker.TakeWriteList(command.writes);
  for (uint32_t slot = 0; slot < command.surfaces.size(); ++slot) {
    // All slots are read at the time of the call, since the game may bind other surfaces before
    // the draw is executed.
    command.surfaces[slot] = ReadDeviceSurface(guest, call.device, slot);
  }
  command.vertex_program = tracker.current_programs()[0];
  command.pixel_program = tracker.current_programs()[1];
  // These two calls draw from memory that the game or the library may reuse once they return, so
  // their data travels in the command.
  if (call.call_id == CallId::kDrawVerticesUP || call.call_id == CallId::kEndVertices) {
    CopyInlineVertices(command, tracker, guest);
    CopyInlineIndices(command, tracker, guest);
  }
  ring_.Publish(Fence::kNone);
}

void Recorder::RecordResolve(const StateTracker::Call& call, qor::GuestView guest) {
  const auto& arguments = pending_.arguments;
  Command& command = NewCommand(CommandKind::kResolve);
  const uint32_t source = arguments[kFlagsArgument] & resolve_flags::kSourceMask;
  // The source goes into slot 0 whatever its kind, and the other slots become zero. Source values
  // above kDepthSurface are taken as the depth surface.
  command.surfaces = {ReadDeviceSurface(guest, call.device, std::min(source, kDepthSurface))};
  command.dest_texture = ReadTexture(guest, arguments[resolve_argument::kTexture]);
  command.src_rect = ReadWords<GuestRect>(guest, arguments[resolve_argument::kRect]);
  command.dest_point = ReadWords<GuestPoint>(guest, arguments[resolve_argument::kPoint]);
  command.dest_level = arguments[resolve_argument::kLevel];
  command.dest_slice = arguments[resolve_argument::kSlice];
  // Comes after the surfaces are assigned, because it may fill the depth slot, which that
  // assignment clears.
  DescribeCopy(command, call, guest, arguments[resolve_argument::kClearColor]);
  if (command.dest_texture) {
    const std::lock_guard lock(resolved_pages_mutex_);
    // From now on a lock of this texture's base level makes RecordReadBack fetch it.
    resolved_pages_.insert(GuestTexture(*command.dest_texture).PageKey());
  }
  ring_.Publish(Fence::kFull);
}

void Recorder::RecordEndTiling(const StateTracker::Call& call, qor::GuestView guest) {
  Command& command = NewCommand(CommandKind::kEndTiling);
  command.dest_texture = ReadTexture(guest, pending_.arguments[end_tiling_argument::kTexture]);
  // EndTiling without a texture copies nothing, but its command is still published to mark the end
  // of tiling.
  if (command.dest_texture) {
    command.surfaces = {pending_.tiled_source};
    DescribeCopy(command, call, guest, pending_.arguments[end_tiling_argument::kClearColor]);
  }
  ring_.Publish(Fence::kFull);
}

// What Resolve and EndTiling have in common.
void Recorder::DescribeCopy(Command& command, const StateTracker::Call& call, qor::GuestView guest,
                            uint32_t clear_color) const {
  command.call_flags = pending_.arguments[kFlagsArgument];
  command.z = pending_.z;
  command.call_site = pending_.call_site;
  command.caller_site = pending_.caller_site;
  // A profile without a scene_resolve_caller accepts any caller at the right call site.
  command.scene_resolve =
      pending_.call_site == profile_.scene_resolve &&
      (!profile_.scene_resolve_caller || profile_.scene_resolve_caller == pending_.caller_site);
  // Where a register is written more than once, the last write counts, but a zero copy_dest_info
  // never replaces an earlier value.
  for (const auto [index, value] : call.packets->writes) {
    if (index == reg::RB_COPY_DEST_INFO && value != 0) command.copy_dest_info = value;
    // The cast keeps the low eight bits, which hold the stencil: 0x12345680 gives 0x80.
    if (index == reg::RB_DEPTH_CLEAR) command.depth_clear_stencil = static_cast<uint8_t>(value);
  }
  if (command.call_flags & resolve_flags::kClearColor) {
    command.clear_color = ReadWords<ClearColor>(guest, clear_color);
  }
  if (command.call_flags & resolve_flags::kClearDepthStencil) {
    // A copy can also clear depth, so that surface goes along in its own slot beside the source in
    // slot 0.
    command.surfaces[kDepthSurface] = ReadDeviceSurface(guest, call.device, kDepthSurface);
  }
}

void Recorder::RecordQuery(const Packets& packets) {
  if (!settings_.queries_measured) return;
  uint32_t address = 0;
  // The address may stand in either list. The predicated one is searched last, so its value wins,
  // and without an address no command is recorded.
  for (const auto* writes : {&packets.writes, &packets.predicated_writes}) {
    for (const auto [index, value] : *writes) {
      if (index == reg::RB_SAMPLE_COUNT_ADDR) address = value;
    }
  }
  if (address == 0) return;
  Command& command = NewCommand(CommandKind::kQuery);
  command.call_flags = pending_.arguments[kFlagsArgument];
  command.value = address;
  ring_.Publish(Fence::kFull);
}

void Recorder::RecordPresent(StateTracker& tracker, qor::GuestView guest) {
  Command& command = NewCommand(CommandKind::kPresent);
  if (settings_.present_with_swaps) {
    uint64_t written = 0, executed = 0;
    graphics_.GetSwapCounts(&written, &executed);
    // Swap numbers must rise with each present, even if the guest's count has not moved: after 7,
    // a count of 7 gives 8 and a count of 10 gives 10.
    command.swap_number = last_swap_number_ = std::max(last_swap_number_ + 1, written);
  }
  tracker.TakeWriteList(command.writes);
  command.dest_texture = ReadTexture(guest, pending_.arguments[present_argument::kTexture]);
  ring_.Publish(Fence::kFull);
}

GuestSurface Recorder::ReadDeviceSurface(qor::GuestView guest, uint32_t device,
                                         uint32_t slot) const {
  const bool is_depth = slot == kDepthSurface;
  // Colour targets are an array of four-byte pointers in the device, so slot 2 lies 8 bytes after
  // the first; depth has a field of its own.
  const uint32_t pointer =
      is_depth ? profile_.depth_stencil : profile_.render_targets + slot * sizeof(uint32_t);
  return ReadGuestSurface(guest, guest.Read<uint32_t>(device + pointer), is_depth,
                          profile_.objects);
}

std::optional<FetchWords> Recorder::ReadTexture(qor::GuestView guest, uint32_t texture) const {
  // Checked before the offset is added, as the sum would no longer be zero and ReadWords would
  // read from it.
  if (texture == 0) return std::nullopt;
  return ReadWords<FetchWords>(guest, texture + profile_.objects.texture_fetch);
}

}  // namespace kestrane::renderer
