// One verification window: the calls that the game made in its frames, and the matching of the
// command processor's draw packets to them by physical address. Its owner does the locking.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "kestrane/src/capture/verify_comparison.h"

namespace kestrane::observer {

struct CallSpan {
  AddressRange range;
  CallId call_id;
};

// A draw packet that belongs to no captured draw.
struct PacketNote {
  uint32_t address;
  reg::DrawInitiator initiator;
  uint32_t surface;
  uint32_t color;
  uint32_t depth;
  reg::ModeControl mode;
  uint64_t vertex_hash;
  uint64_t pixel_hash;
  uint32_t after;  // The last packet of the window's that was executed before it.
};

// Where the command processor is, relative to the window's packets.
enum class GpuPhase { kBefore, kInside, kAfter };

// What the report is written from.
struct WindowData {
  uint32_t first_frame = 0;
  uint32_t last_frame = 0;

  std::vector<CallSpan> calls;
  std::map<uint32_t, DrawRecord> draws;  // By end address.
  uint64_t calls_not_fully_read = 0;
  uint64_t indirect_buffers = 0;
  uint64_t literal_vectors = 0;

  GpuPhase phase = GpuPhase::kBefore;
  uint64_t packets_before = 0;
  uint64_t packets_inside = 0;
  uint64_t packets_after = 0;
  uint64_t packets_matched = 0;
  std::vector<PacketNote> unmatched;
  std::vector<PacketNote> outside_ring;

  Mismatches mismatches;
};

class VerifyWindow {
 public:
  VerifyWindow(const Profile& profile, uint32_t first_frame, uint32_t last_frame);

  void Capture(const StateTracker::Call& call, const StateTracker& tracker, uint32_t frame);
  void Execute(const DrawObservation& observation);

  const WindowData& data() const { return data_; }

 private:
  void AddRingRange(AddressRange call);
  // Follows the command processor's phase; false for a packet of an earlier or later frame.
  bool CountRingPacket(uint32_t address);
  DrawRecord* DrawAt(uint32_t address);
  PacketNote NoteOf(const DrawObservation& observation) const;

  const Profile* profile_;
  WindowData data_;
  std::vector<AddressRange> ring_ranges_;  // The calls' packets, with small gaps closed.
  std::vector<AddressRange> indirect_ranges_;
  AddressRange ring_{0xFFFFFFFF, 0};  // A generous guess at the whole command buffer ring.
  uint32_t last_ring_packet_ = 0;
  int32_t next_draw_id_ = 0;
};

}  // namespace kestrane::observer
