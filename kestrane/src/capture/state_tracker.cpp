/*
 * Follows the command buffer's write pointer around the game's calls, reads the packets that
 * appeared and commits them to the register shadow and the program cache. BeginCall notes the
 * position in a frame and EndCall reads on from there; the outermost frame owns the packets, and
 * nested calls matter only when they switch the segment. An inline draw is committed when it
 * begins, but its record waits for TakeCommittedInlineDraw, which has to run before the next
 * BeginCall clears the packets.
 */
#include "kestrane/src/capture/state_tracker.h"

#include <algorithm>
#include <atomic>

#include "qorlith-sdk/src/base/log.h"
#include "qor/memory/memory.h"
#include "qorlith-sdk/src/memory/guest_memory.h"

namespace kestrane {
namespace {

// No call writes this much: such a range means that the write pointer jumped.
constexpr uint32_t kMaxCallBytes = 0x400000;
// How far the write pointer and an inline draw's reserved end may lie apart.
constexpr uint32_t kMaxInlineBytes = 0x10000;

// The first test keeps the subtraction from wrapping. An address equal to start passes, one
// exactly limit bytes on fails.
bool WithinAfter(uint32_t address, uint32_t start, uint32_t limit) {
  return address >= start && address - start < limit;
}

uint32_t PhysicalAddress(uint32_t address) {
  return (address & qor::guest::kPhysicalAddressMask) + qor::GuestWindowOffset(address);
}

bool SwitchesSegment(CallId id) {
  return id == CallId::kKickSegment || id == CallId::kNewSegment;
}

}  // namespace

StateTracker::StateTracker(const Profile& profile, Consumers consumers)
    : profile_(profile), consumers_(consumers), shadow_(profile), registers_(reg::kCount) {}

void StateTracker::BeginCall(CallId id, uint32_t device, uint8_t* base, bool nested) {
  // Pushed even for calls that are then ignored, because EndCall pops a frame for those too.
  CallFrame& frame = frames_.emplace_back();
  if (nested) {
    if (SwitchesSegment(id) && frames_.front().valid) BeginSegmentSwitch(base);
    return;
  }

  const CallInfo& info = InfoOf(id);
  if (info.takes_device) {
    last_device_ = device;
    // An outermost segment switch only records the device: its frame stays invalid, so EndCall
    // returns null.
    if (SwitchesSegment(id)) return;
  } else if (!info.Has(kCallIssuesQuery) || last_device_ == 0) {
    return;
  }

  const uint32_t position = Position(base, last_device_);
  frame = {.valid = true,
           .draw = info.Has(kCallDraws),
           .device = last_device_,
           .begin = position,
           .read_position = position,
           .dirty = MasksFor(info, base, last_device_)};
  packets_.Clear();
}

const StateTracker::Call* StateTracker::EndCall(CallId id, uint8_t* base, bool nested) {
  if (frames_.empty()) return nullptr;
  CallFrame frame = frames_.back();
  frames_.pop_back();
  // The write pointer may have moved to another segment, so the outer call's unread packets begin
  // where it now stands.
  if (frame.segment_switch) {
    frames_.front().read_position = Position(base, frames_.front().device);
    return nullptr;
  }
  if (nested || !frame.valid) return nullptr;

  uint32_t end = Position(base, frame.device);
  const bool inline_draw =
      InfoOf(id).Has(kCallBeginsInlineDraw) && ReserveInlineDraw(base, frame.device, end);
  if (inline_draw) {
    // The end address names the last reserved dword: 0x20FC gives an end of 0x2100, which from
    // position 0x2000 makes 64 dwords.
    end = inline_draw_->end_address + 4;
    frame.draw = true;
  }
  const bool empty = !frame.draw && end == frame.begin && end == frame.read_position;
  // After a segment switch the same position can come round again with packets already read.
  if (empty && !frame.switched && initialised_ && !consumers_.observer) return nullptr;

  ReadUpTo(end, frame, base, /*copy_microcode=*/false);
  Commit(id, frame, base);
  record_ = {.call_id = id,
             .draw = frame.draw,
             .device = frame.device,
             .physical_begin = PhysicalAddress(frame.begin),
             .physical_end = PhysicalAddress(end),
             .packets = &packets_};
  return inline_draw ? nullptr : &record_;
}

uint32_t StateTracker::BeginSetter(uint32_t device, uint8_t* base) {
  last_device_ = device;
  return Position(base, device);
}

void StateTracker::EndSetter(uint32_t device, uint32_t position) {
  // Stands in for the frame that BeginCall would have pushed, with the position from before the
  // call; EndCall pops it. The dirty masks stay empty, as the frame is not a draw.
  frames_.push_back(
      {.valid = true, .device = device, .begin = position, .read_position = position});
  packets_.Clear();
}

const StateTracker::Call* StateTracker::EndLeanSetter(CallId id, uint32_t device, uint32_t position,
                                                      uint8_t* base) {
  // Until the first commit has loaded the registers, even a setter that wrote nothing takes the
  // full path.
  if (initialised_ && Position(base, device) == position) return nullptr;
  EndSetter(device, position);
  return EndCall(id, base, /*nested=*/false);
}

const StateTracker::Call* StateTracker::TakeCommittedInlineDraw(uint8_t* base) {
  if (!inline_draw_ || inline_draw_->end_address == 0) return nullptr;
  const uint32_t end = inline_draw_->end_address;
  const uint32_t pointer = WritePointer(base, inline_draw_->device);
  inline_draw_.reset();

  // A pointer below the reserved end means that the game has not advanced over the draw. With an
  // end of 0x1000, a pointer of 0x1010 is 16 bytes on and still counts as committed.
  if (!WithinAfter(pointer, end, kMaxInlineBytes)) {
    static std::atomic<bool> logged;
    if (!logged.exchange(true)) {
      QOR_LOG_WARN(
          "[kestrane] an inline draw was not committed before the next device call: dropped (D77)");
    }
    return nullptr;
  }
  static std::atomic<bool> logged;
  if (pointer != end && !logged.exchange(true)) {
    QOR_LOG_INFO(
        "[kestrane] an inline draw was followed by {} bytes of the game's own packets before the "
        "next device call: drawn (D88)",
        pointer - end);
  }
  record_.call_id = CallId::kEndVertices;
  return &record_;
}

void StateTracker::TakeWriteList(std::vector<uint32_t>& words) {
  shadow_.write_list().MoveInto(words);
  // The list starts afresh, so the observer's place in the old one no longer applies.
  observer_position_ = 0;
}

std::optional<uint32_t> StateTracker::FindWrite(uint32_t reg) const {
  // Backwards, so that the last write wins; ALU loads are not searched.
  for (auto write = packets_.writes.rbegin(); write != packets_.writes.rend(); ++write) {
    if (write->reg == reg) return write->value;
  }
  return std::nullopt;
}

uint32_t StateTracker::WritePointer(uint8_t* base, uint32_t device) const {
  return qor::GuestView(base).Read<uint32_t>(device + profile_.device.command_buffer_write);
}

// Where the next packet goes: the write pointer names the last dword written.
uint32_t StateTracker::Position(uint8_t* base, uint32_t device) const {
  return WritePointer(base, device) + 4;
}

// An inline draw flushes, and so clears, the masks when it begins: they are kept for its end.
DirtyMasks StateTracker::MasksFor(const CallInfo& info, uint8_t* base, uint32_t device) {
  if (!info.Has(kCallDraws) && !info.Has(kCallBeginsInlineDraw)) return {};
  const qor::GuestView guest(base);
  DirtyMasks masks{guest.Read<uint64_t>(device + profile_.device.vs_constants_dirty),
                   guest.Read<uint64_t>(device + profile_.device.ps_constants_dirty),
                   guest.Read<uint64_t>(device + profile_.device.fetch_constants_dirty)};
  if (info.Has(kCallBeginsInlineDraw)) {
    inline_draw_ = InlineDraw{.dirty = masks, .device = device};
  } else if (info.Has(kCallEndsInlineDraw) && inline_draw_) {
    masks = inline_draw_->dirty;
    // The ending call makes its own record, so TakeCommittedInlineDraw must find nothing left to
    // return.
    inline_draw_.reset();
  }
  return masks;
}

// The segment may be reused before the outer call ends, so what it holds is read now.
void StateTracker::BeginSegmentSwitch(uint8_t* base) {
  // Asked before the new frame is marked, or it would find itself. Inside another switch, the
  // outer call's packets have already been dealt with.
  const bool already_switching =
      std::ranges::any_of(frames_, [](const CallFrame& frame) { return frame.segment_switch; });
  frames_.back().segment_switch = true;
  if (already_switching) return;
  CallFrame& outer = frames_.front();
  outer.switched = true;
  ReadUpTo(Position(base, outer.device), outer, base, /*copy_microcode=*/true);
}

bool StateTracker::ReserveInlineDraw(uint8_t* base, uint32_t device, uint32_t position) {
  if (!inline_draw_ || profile_.inline_end == Profile::kAbsent) return false;
  const auto end = qor::GuestView(base).Read<uint32_t>(device + profile_.inline_end);
  if (!WithinAfter(end, position, kMaxInlineBytes)) return false;
  inline_draw_->end_address = end;
  return true;
}

void StateTracker::ReadUpTo(uint32_t end, CallFrame& frame, uint8_t* base, bool copy_microcode) {
  if (!WithinAfter(end, frame.read_position, kMaxCallBytes)) {
    // The range is left unread and the read position stays; the flag tells users of the record
    // that packets are lacking.
    packets_.complete = false;
    return;
  }
  // A draw's constants are skipped because CommitDraw takes them from the device's memory.
  ReadPackets(base, {frame.read_position, end},
              {.skip_constants = frame.draw, .copy_microcode = copy_microcode}, packets_);
  frame.read_position = end;
}

void StateTracker::Commit(CallId id, const CallFrame& frame, uint8_t* base) {
  const uint8_t* device = qor::GuestView(base).Host(frame.device);
  // Comes before the packets are committed, so that they apply on top of the device's copies.
  if (!initialised_) {
    shadow_.LoadEverything(device);
    initialised_ = true;
  }
  if (frame.draw) {
    shadow_.CommitDraw(packets_, device, frame.dirty);
  } else {
    shadow_.CommitCall(packets_);
  }
  LoadPrograms(id, base);

  WriteList& writes = shadow_.write_list();
  if (consumers_.observer) {
    ApplyRegisterWrites(writes.data().subspan(observer_position_), registers_);
    // The position has to stay on a run's header.
    writes.EndRun();
    observer_position_ = writes.data().size();
  }
  // Without a renderer nobody takes the list, so it is emptied here to keep it from growing.
  if (!consumers_.renderer) {
    writes.Clear();
    observer_position_ = 0;
  }
}

void StateTracker::LoadPrograms(CallId id, uint8_t* base) {
  for (const ProgramLoad& load : packets_.program_loads) {
    if (load.kind >= current_programs_.size()) continue;
    // A copy made at a segment switch is preferred, because the original address may hold other
    // data by now.
    const uint8_t* microcode =
        load.microcode_index == ProgramLoad::kNotCopied
            ? PacketData(base, load.address)
            : reinterpret_cast<const uint8_t*>(packets_.microcode.data() + load.microcode_index);
    // Of several loads of one kind, the last stays current.
    current_programs_[load.kind] = programs_.Load(load, {microcode, 4 * size_t{load.dwords}}, id);
  }
}

}  // namespace kestrane
