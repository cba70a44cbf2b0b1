/*
 * Keeps the index buffers that draws use: the built-in patterns, and 32 MB for the indices
 * converted on the CPU in this frame. Converted indices are written to staging_, in space handed
 * out from written_ upwards. Upload sends what lies between uploaded_ and written_ to the same
 * offsets of the GPU buffer, so it has to come between the conversion and the draw. BeginFrame
 * sets both counts back to zero, which ends the life of the offsets given out before.
 */
#include "kestrane/src/resources/primitives.h"

#include <vector>

#include "kestrane/src/device/record_queue.h"
#include "kestrane/src/gpu/device.h"
#include "kestrane/src/resources/guest_memory.h"
#include "qorlith-sdk/src/base/log.h"
#include "qorlith-sdk/src/graphics/integer_math.h"

namespace kestrane {
namespace {

namespace xenos = qor::graphics::xenos;
using qor::graphics::AlignDown;
using qor::graphics::AlignUp;
using qor::graphics::IndexSource;

constexpr uint32_t kConvertedBytes = 32 << 20;
constexpr uint32_t kVectorBytes = 16;

}  // namespace

Primitives::Primitives(const qor::graphics::RegisterFile& registers, GuestMemory& guest_memory,
                       gpu::Device& device, RecordQueue& queue)
    : PrimitiveProcessor(registers, guest_memory.memory(), guest_memory),
      guest_memory_(guest_memory),
      device_(device),
      queue_(queue) {}

bool Primitives::Initialize() {
  if (!InitializeCommon({.full_32bit_indices = true})) return false;
  converted_buffer_ = device_.CreateBuffer({.name = "Kestrane converted indices",
                                            .size = kConvertedBytes,
                                            .usage = gpu::Usage::kIndices});
  // Left untouched, the part that no frame needs takes no memory.
  staging_ = std::make_unique_for_overwrite<uint8_t[]>(kConvertedBytes);
  return static_cast<bool>(converted_buffer_);
}

bool Primitives::BuiltinIndexBuffer(size_t size, const std::function<void(void*)>& fill) {
  std::vector<uint8_t> contents(size);
  fill(contents.data());
  builtin_buffer_ = device_.CreateBuffer(
      {.name = "Kestrane built-in indices", .size = size, .usage = gpu::Usage::kIndices},
      contents.data());
  return static_cast<bool>(builtin_buffer_);
}

void* Primitives::RequestHostConvertedIndexBufferForCurrentFrame(xenos::IndexFormat format,
                                                                 uint32_t index_count, bool coalign,
                                                                 uint32_t guest_address,
                                                                 size_t& handle) {
  const uint32_t index_size = xenos::IndexSize(format);
  // A start at a multiple of 4 suits 32-bit indices even after an odd number of 16-bit ones.
  const uint32_t position = AlignUp(written_, sizeof(uint32_t));
  // The sum is 64-bit, so a huge index_count fails the check below instead of wrapping around. The
  // 16 spare bytes make room for the shift that coalign adds to the handle.
  const uint64_t end = position + uint64_t{index_count} * index_size + (coalign ? kVectorBytes : 0);
  if (end > kConvertedBytes) {
    QOR_LOG_ERROR("[kestrane] converted indices: the frame needs more than {} MB",
                  kConvertedBytes >> 20);
    // written_ has not moved, so a smaller request can still succeed in this frame.
    return nullptr;
  }
  // With coalign the handle moves up to match the guest address modulo 16. For position 100, guest
  // address 4102 and 16-bit indices the shift is 4002 % 16 = 2: the handle is 102, and both leave
  // 6. The subtraction may wrap, which does no harm because 2^32 is a multiple of 16.
  written_ = static_cast<uint32_t>(end);
  // Indices widened from 16 bits may come from an address at which a 32-bit one cannot be.
  handle =
      position + (coalign ? AlignDown((guest_address - position) % kVectorBytes, index_size) : 0);
  return staging_.get() + handle;
}

bool Primitives::Upload() {
  // Most draws convert nothing; out of line, the upload's stack frame is not theirs to pay for.
  if (written_ == uploaded_) return false;
  const auto upload = [this]() __attribute__((noinline)) {
    // The exchange marks the range as sent, so the next call starts where this one ended.
    const uint32_t offset = std::exchange(uploaded_, written_);
    const uint32_t size = written_ - offset;
    const void* data = staging_.get() + offset;
    // A recorded update can run after staging_ has been written again, so it gets its own copy of
    // the bytes.
    if (queue_.Recording()) data = queue_.Copy(data, size);
    // The update's barrier also makes it wait for earlier frames' draws from the same bytes.
    queue_.Run([buffer = converted_buffer_, offset, data, size](gpu::Context& context) {
      context.UpdateBuffer(*buffer, offset, data, size);
    });
  };
  upload();
  return true;
}

gpu::BufferRange Primitives::IndexBuffer(const ProcessedDraw& draw) const {
  switch (draw.index_source) {
    case IndexSource::kGuestMemory:
      return {&guest_memory_.buffer(), draw.guest_index_base};
    case IndexSource::kConverted:
      return {converted_buffer_.get(), draw.index_buffer};
    case IndexSource::kBuiltinAuto:
    case IndexSource::kBuiltinGuest:
      return {builtin_buffer_.get(), draw.index_buffer};
    default:
      return {};
  }
}

void Primitives::BeginFrame() {
  // Processed draws hold offsets into the converted indices, so they are forgotten before the same
  // offsets are handed out again.
  ResetCache();
  written_ = uploaded_ = 0;
}

}  // namespace kestrane
