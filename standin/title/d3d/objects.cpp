/*
 * Lets the CPU at buffers, textures and query results in step with the GPU's fences. A lock waits
 * until the GPU no longer needs the object, then hands out the address of its data; an unlock
 * passes the range to FlushCpuRange. A query's end notes the fence that will follow its packets,
 * and QueryGetData polls that fence instead of waiting.
 */
#include "qor/memory/memory.h"
#include "standin/title/d3d/bodies.h"
#include "standin/title/d3d/command_buffer.h"
#include "standin/title/d3d/functions.h"
#include "standin/title/guest_memory.h"

namespace sample::d3d::body {
namespace {

namespace field = device_field;

bool IsBound(const GuestDevice& device, uint32_t object) {
  const auto among = [&](uint32_t first_field, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
      if (device.Get(first_field + 4 * i) == object) return true;
    }
    return false;
  };
  return among(field::kIndexBuffer, 1) || among(field::kStreams, kStreams) ||
         among(field::kTextures, kSamplers);
}

void WaitUntilUnused(const GuestObject& object) {
  const GuestDevice device = GuestDevice::Of(object);
  // Packets already written may use a bound object without its own fence covering them, so the
  // wait is for the next fence, which follows them all.
  WaitForFence(device, IsBound(device, object.address()) ? device.Get(field::kNextFence)
                                                         : object.Get(object_field::kFence));
}

uint32_t BaseLevelOf(const GuestObject& texture) {
  return kPhysicalWindow +
         texture.Get<xenos::TextureFetchConstant>(texture_field::kFetchConstant).BaseAddress();
}

void Flush(const GuestObject& object, uint32_t data, uint32_t bytes) {
  // Call passes an object's address first, so the start of the range is wrapped as an object.
  object.At(data).Call(function::kFlushCpuRange, data + bytes);
}

}  // namespace

uint32_t VertexBufferLock(GuestObject buffer, uint32_t offset, uint32_t /*size*/,
                          uint32_t data_pointer) {
  WaitUntilUnused(buffer);
  const uint32_t data = buffer.Get(buffer_field::kData) + offset;
  if (data_pointer != 0) buffer.guest().Write<uint32_t>(data_pointer, data);
  return data;
}

void VertexBufferUnlock(GuestObject buffer) {
  Flush(buffer, buffer.Get(buffer_field::kData), buffer.Get(buffer_field::kBytes));
}

uint32_t TextureLock(GuestObject texture) {
  WaitUntilUnused(texture);
  return BaseLevelOf(texture);
}

void TextureUnlock(GuestObject texture) {
  Flush(texture, BaseLevelOf(texture), texture.Get(texture_field::kBaseBytes));
}

// The console writes its caches back here. The host's are coherent.
void FlushCpuRange(GuestObject /*start*/, uint32_t /*end*/) {}

void QueryIssue(GuestObject query, uint32_t flags) {
  const GuestDevice device = GuestDevice::Of(query);
  // The packet counts registers from RB_SURFACE_INFO, so it takes the difference and not the
  // register's own number.
  const uint32_t target = authoring::ConstantOffset(
      authoring::ConstantType::kRegister, reg::RB_SAMPLE_COUNT_ADDR - reg::RB_SURFACE_INFO);
  const uint32_t samples =
      qor::memory::Memory::GetPhysicalAddress(query.address() + query_field::kSamples);
  device.WriteOperation(Opcode::kSetConstant, {target, samples}, device.Predication());
  if (flags & kQueryEnd) {
    device.WriteOperation(Opcode::kWriteSampleCount, {0}, device.Predication());
    query.Set(object_field::kFence, device.Get(field::kNextFence));
  }
}

uint32_t QueryGetData(GuestObject query, uint32_t data) {
  const GuestDevice device = GuestDevice::Of(query);
  const uint32_t fence = query.Get(object_field::kFence);
  // Polling for a fence that is still the next one would get nowhere until the segment is kicked.
  // During tiling no kick is made here, as the packets are being held back or replayed.
  if (fence == device.Get(field::kNextFence) && device.tiling() == TilingPhase::kNone) {
    device.Call(function::kKickSegment);
  }
  if (!FencePassed(device, fence)) return 1;
  query.guest().Write<uint32_t>(data, query.Get(query_field::kSamples));
  return 0;
}

}  // namespace sample::d3d::body
