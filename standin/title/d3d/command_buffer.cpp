/*
 * Writes the fence packets, hands finished stretches of the command buffer ring to the GPU, and
 * moves the device from one segment to the next. The state lives in guest memory, in the device's
 * fields. The write pointer and the kicked pointer both name the last dword done, not the next one
 * free, so what lies between them is still to be submitted. Outside tiling a kick submits that
 * stretch with a fence; while a tiled pass records, the stretch goes on a list in the device
 * instead. InitializeRing must run before anything else here.
 */
#include "standin/title/d3d/command_buffer.h"

#include <atomic>
#include <stdexcept>

#include "qor/runtime.h"
#include "qor/system/kernel_state.h"
#include "standin/title/d3d/bodies.h"
#include "standin/title/d3d/functions.h"
#include "standin/title/log.h"

namespace sample::d3d {
namespace {

namespace field = device_field;
using qor::memory::Memory;

// Every segment keeps room for a last fence beyond its write limit.
constexpr uint32_t kFenceDwords = 3;

// Hold stores this structure in the device and SubmitHeldBuffers reads it back, so its size and
// layout are also those of the held list.
struct Buffer {
  uint32_t address;  // Physical.
  uint32_t dwords;
};

// Null when the runtime has no GPU: then packets go nowhere and nothing is waited for.
qor::system::IGraphicsSystem* Graphics() {
  return qor::system::kernel_state()->runtime()->graphics_system();
}

uint32_t FenceAddress(const GuestDevice& device) {
  return Memory::GetPhysicalAddress(device.Get(field::kFenceAddress));
}

void Submit(Buffer buffer) {
  if (Graphics() && buffer.dwords > 0) Graphics()->Submit(buffer.address, buffer.dwords);
}

// Marks the stretch as kicked, so each dword is handed out once. With kicked at 0x0FFC and written
// at 0x100C it returns address 0x1000 and 4 dwords; with nothing new it returns 0 dwords, which
// Submit drops.
Buffer TakeWritten(const GuestDevice& device) {
  const uint32_t kicked = device.Get(field::kKickedPointer);
  const uint32_t written = device.Get(field::kWritePointer);
  device.Set(field::kKickedPointer, written);
  return {Memory::GetPhysicalAddress(kicked + 4), (written - kicked) / 4};
}

// Does not check for room: KickSegment reserves it, and NewSegment relies on the dwords kept
// beyond the write limit.
void SubmitWithFence(const GuestDevice& device) {
  const uint32_t fence = device.Get(field::kNextFence);
  const uint32_t packet[kFenceDwords] = {authoring::Operation(Opcode::kWriteFence, 2),
                                         FenceAddress(device), fence};
  const uint32_t written = device.Get(field::kWritePointer);
  CopyWords(device.guest().Host(written + 4), packet, sizeof packet);
  device.Set(field::kWritePointer, written + uint32_t{sizeof packet});
  device.Set(field::kNextFence, fence + 1);
  Submit(TakeWritten(device));
}

// Lets the GPU have a tiled pass once, untiled, so that its memory can be reused.
void ReleaseHeldBuffers(const GuestDevice& device) {
  Log(LogLevel::kWarn,
      "[sample] a tiled pass outgrew the command buffer: its start runs only once");
  // These go first, to keep the order of drawing, and before the count is cleared, since the loop
  // runs up to it.
  if (device.tiling() == TilingPhase::kRecording) SubmitHeldBuffers(device);
  device.Set(field::kHeldCount, 0);
  SubmitWithFence(device);
}

void Hold(const GuestDevice& device) {
  const uint32_t count = device.Get(field::kHeldCount);
  if (count == kMaxHeldBuffers) return ReleaseHeldBuffers(device);
  device.Set(field::kHeldBuffers + count * sizeof(Buffer), TakeWritten(device));
  device.Set(field::kHeldCount, count + 1);
}

// Returns the fence that follows what it kicked.
uint32_t Kick(const GuestDevice& device) {
  // Read before the switch, because SubmitWithFence advances it. Holding does not, so every
  // segment held in one pass notes the same, still unwritten number.
  const uint32_t fence = device.Get(field::kNextFence);
  switch (device.tiling()) {
    case TilingPhase::kNone:
      SubmitWithFence(device);
      break;
    case TilingPhase::kRecording:
      Hold(device);
      break;
    case TilingPhase::kReplaying:
      Submit(TakeWritten(device));
      break;
  }
  return fence;
}

void EnterSegment(const GuestDevice& device, uint32_t index) {
  const uint32_t bytes = device.Get(field::kSegmentBytes);
  // With segments of 0x20000 bytes, segment 1 gets ring + 0x1FFFC here and a limit of ring +
  // 0x3FFF0, which leaves the dwords at 0x3FFF4, 0x3FFF8 and 0x3FFFC for the fence.
  const uint32_t before_start = device.Get(field::kRing) + index * bytes - 4;
  device.Set(field::kSegmentIndex, index);
  device.Set(field::kWritePointer, before_start);
  device.Set(field::kKickedPointer, before_start);
  device.Set(field::kWriteLimit, before_start + bytes - 4 * kFenceDwords);
}

}  // namespace

void InitializeRing(const GuestDevice& device, uint32_t segment_count, uint32_t segment_bytes) {
  Memory& memory = *qor::system::kernel_state()->memory();
  const uint32_t ring = memory.AllocatePhysical(segment_count * segment_bytes);
  const uint32_t fence_address = memory.AllocatePhysical(sizeof(uint32_t));
  if (segment_count == 0 || segment_count > kMaxSegments || ring == 0 || fence_address == 0) {
    throw std::invalid_argument("no command buffer of this size can be made");
  }
  device.Set(field::kRing, ring);
  device.Set(field::kSegmentCount, segment_count);
  device.Set(field::kSegmentBytes, segment_bytes);
  device.Set(field::kFenceAddress, fence_address);
  device.Set(field::kNextFence, 1);
  // Comes last, since it reads the ring address and the segment size from the device.
  EnterSegment(device, 0);
}

bool FencePassed(const GuestDevice& device, uint32_t fence) {
  auto* word = reinterpret_cast<uint32_t*>(device.guest().Host(device.Get(field::kFenceAddress)));
  // The GPU's side can change the word at any time, hence the atomic load; it is big-endian, hence
  // the swap.
  return !Graphics() || qor::pm4::FencePassed(ByteSwap(std::atomic_ref(*word).load()), fence);
}

void WaitForFence(const GuestDevice& device, uint32_t fence) {
  if (fence == device.Get(field::kNextFence)) {
    if (device.tiling() != TilingPhase::kNone) return;
    device.Call(function::kKickSegment);
  }
  if (Graphics()) Graphics()->WaitForFence(FenceAddress(device), fence);
}

// Leaves the list and its count alone, so the same buffers can be submitted again for the next
// tile.
void SubmitHeldBuffers(const GuestDevice& device) {
  for (uint32_t i = 0; i < device.Get(field::kHeldCount); ++i) {
    Submit(device.Get<Buffer>(field::kHeldBuffers + i * sizeof(Buffer)));
  }
}

void NoteSwapWritten() {
  if (Graphics()) Graphics()->NoteSwapWritten();
}

void body::KickSegment(GuestDevice device) {
  device.Reserve(kFenceDwords);
  Kick(device);
}

void body::NewSegment(GuestDevice device, uint32_t dwords) {
  // The fence counts too: a segment of 0x20000 bytes has 32768 dwords and takes a packet of at
  // most 32765.
  if (4 * (dwords + kFenceDwords) > device.Get(field::kSegmentBytes)) {
    throw std::length_error("a packet is larger than a command buffer segment");
  }
  const uint32_t index = device.Get(field::kSegmentIndex);
  device.Set(field::kSegmentFences + 4 * index, Kick(device));

  const uint32_t next = (index + 1) % device.Get(field::kSegmentCount);
  const uint32_t fence = device.Get(field::kSegmentFences + 4 * next);
  // The ring has come round to a segment that the current pass still holds. If segments 3 to 5
  // noted fence 7 and 7 is still the next, waiting would return at once and the held packets would
  // be overwritten. Releasing them writes fence 7 and makes 8 the next, so the wait below is a
  // real one.
  if (fence == device.Get(field::kNextFence)) ReleaseHeldBuffers(device);
  WaitForFence(device, fence);
  EnterSegment(device, next);
}

}  // namespace sample::d3d
