/*
 * Collects the calls captured in a range of frames and matches the command processor's draw
 * packets to them by physical address. Capture merges call spans into ring ranges and files draws
 * under their end address; Execute sorts out packets from elsewhere, moves the phase on and
 * compares a packet with the draw that holds it. A draw has to be captured before its packet is
 * executed to be matched.
 */
#include "kestrane/src/capture/verify_window.h"

#include <algorithm>
#include <bit>

namespace kestrane::observer {
namespace {

// A call that spans more has switched segments, and a smaller gap is the game's own packets.
constexpr uint32_t kContiguousBytes = 0x10000;
// Of a call that switched segments, only so much before its end is taken to be its own.
constexpr uint32_t kSwitchedCallBytes = 0x4000;
constexpr uint32_t kRingMargin = 0x800000;

uint32_t MinusOrZero(uint32_t address, uint32_t bytes) {
  return address - std::min(address, bytes);
}

bool AnyContains(const std::vector<AddressRange>& ranges, uint32_t address) {
  return std::ranges::any_of(ranges, [=](AddressRange range) { return range.Contains(address); });
}

}  // namespace

// Keeps a pointer to the profile, which therefore has to outlive the window.
VerifyWindow::VerifyWindow(const Profile& profile, uint32_t first_frame, uint32_t last_frame)
    : profile_(&profile) {
  data_.first_frame = first_frame;
  data_.last_frame = last_frame;
}

void VerifyWindow::Capture(const StateTracker::Call& call, const StateTracker& tracker,
                           uint32_t frame) {
  const Packets& packets = *call.packets;
  if (!packets.complete) ++data_.calls_not_fully_read;
  data_.indirect_buffers += packets.indirect_count;
  data_.literal_vectors += packets.alu_loads.size() / 4;
  for (const AddressRange buffer : packets.indirect_buffers) {
    if (std::ranges::count(indirect_ranges_, buffer) == 0) indirect_ranges_.push_back(buffer);
  }

  const AddressRange range{call.physical_begin, call.physical_end};
  data_.calls.push_back({range, call.call_id});
  AddRingRange(range);
  if (call.draw) {
    // When the ring is reused, a later draw can end at the same address, and then replaces the
    // earlier one.
    data_.draws.insert_or_assign(range.end,
                                 DrawRecord(call, tracker, *profile_, next_draw_id_++, frame));
  }
}

// Works on a copy, so the span in data_.calls stays uncut. A call from 0x1000000 to 0x1050000
// exceeds 64 KiB and counts here from 0x104C000.
void VerifyWindow::AddRingRange(AddressRange call) {
  if (call.end < call.begin || call.end - call.begin > kContiguousBytes) {
    call.begin = MinusOrZero(call.end, kSwitchedCallBytes);
  }
  // Comparing begin with the last end first keeps the unsigned gap from wrapping. A call that
  // starts before that end opens a new range.
  const bool continues = !ring_ranges_.empty() && call.begin >= ring_ranges_.back().end &&
                         call.begin - ring_ranges_.back().end < kContiguousBytes;
  if (continues) {
    ring_ranges_.back().end = call.end;
  } else {
    ring_ranges_.push_back(call);
  }
  ring_.begin = std::min(ring_.begin, MinusOrZero(call.begin, kRingMargin));
  ring_.end = std::max(ring_.end, call.end + kRingMargin);
}

void VerifyWindow::Execute(const DrawObservation& observation) {
  const uint32_t address = observation.packet_address;
  // These packets leave the phase alone, so a jump into an indirect buffer does not end the
  // window.
  if (AnyContains(indirect_ranges_, address) || !ring_.Contains(address)) {
    if (data_.phase == GpuPhase::kInside) data_.outside_ring.push_back(NoteOf(observation));
    return;
  }
  if (!CountRingPacket(address)) return;

  last_ring_packet_ = address;
  if (DrawRecord* draw = DrawAt(address)) {
    ++data_.packets_matched;
    CompareDraw(*draw, observation, data_.mismatches);
  } else {
    data_.unmatched.push_back(NoteOf(observation));
  }
}

// The phase never goes back. The first packet in a ring range enters the window; the next one
// outside them all ends it and is itself counted as after.
bool VerifyWindow::CountRingPacket(uint32_t address) {
  const bool inside = AnyContains(ring_ranges_, address);
  if (data_.phase == GpuPhase::kBefore && inside) data_.phase = GpuPhase::kInside;
  if (data_.phase == GpuPhase::kInside && !inside) data_.phase = GpuPhase::kAfter;

  if (data_.phase == GpuPhase::kBefore) ++data_.packets_before;
  if (data_.phase == GpuPhase::kInside) ++data_.packets_inside;
  if (data_.phase == GpuPhase::kAfter) ++data_.packets_after;
  return data_.phase == GpuPhase::kInside;
}

DrawRecord* VerifyWindow::DrawAt(uint32_t address) {
  // Finds the first draw that ends beyond the address, so a draw's end is exclusive.
  const auto next = data_.draws.upper_bound(address);
  if (next == data_.draws.end()) return nullptr;
  const AddressRange range = next->second.range;
  const bool wrapped = range.begin > range.end;
  // The begin of a wrapped span is no lower bound, so 64 KiB before its end are accepted: with end
  // 0x1200000, address 0x11F0000 still matches.
  const bool matches = wrapped ? address + kContiguousBytes >= range.end : address >= range.begin;
  return matches ? &next->second : nullptr;
}

PacketNote VerifyWindow::NoteOf(const DrawObservation& observation) const {
  const uint32_t* registers = observation.registers;
  return {.address = observation.packet_address,
          .initiator = std::bit_cast<reg::DrawInitiator>(registers[reg::VGT_DRAW_INITIATOR]),
          .surface = registers[reg::RB_SURFACE_INFO],
          .color = registers[reg::RB_COLOR_INFO],
          .depth = registers[reg::RB_DEPTH_INFO],
          .mode = std::bit_cast<reg::ModeControl>(registers[reg::RB_MODECONTROL]),
          .vertex_hash = observation.vertex_hash,
          .pixel_hash = observation.pixel_hash,
          .after = last_ring_packet_};
}

}  // namespace kestrane::observer
