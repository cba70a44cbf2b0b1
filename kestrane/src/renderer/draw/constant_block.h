// A dynamic buffer of constants that all game pipelines share. It is written only when a draw needs
// other contents than it has: writes go to memory that no cache holds, and cost more than
// comparing.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>

#include "kestrane/src/device/device.h"
#include "kestrane/src/renderer/draw/device_operations.h"

namespace kestrane {

template <typename Block>
class ConstantBlock {
 public:
  ConstantBlock(Device& device, gpu::Buffer& buffer) : device_(device), buffer_(buffer) {}

  // `contents` are the bytes of a Block.
  void Upload(const void* contents) {
    const uint64_t frame = device_.frames_executed();
    if (frame_ == frame && std::memcmp(&held_, contents, sizeof held_) == 0) return;
    std::memcpy(&held_, contents, sizeof held_);
    frame_ = frame;
    WriteBuffer(device_.record_queue(), buffer_, contents);
  }

  // The buffer has been written by other code.
  void Forget() { frame_.reset(); }

 private:
  Device& device_;
  gpu::Buffer& buffer_;
  Block held_{};
  std::optional<uint64_t> frame_;  // A dynamic buffer loses its contents with the frame.
};

}  // namespace kestrane
