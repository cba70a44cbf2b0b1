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

  // `contents` are the bytes of a Block; unless `may_differ`, they are those of the last call.
  // Returns whether the buffer was written.
  bool Upload(const void* contents, bool may_differ = true) {
    const uint64_t frame = device_.frames_executed();
    if (frame_ == frame && (!may_differ || std::memcmp(&held_, contents, sizeof held_) == 0)) {
      return false;
    }
    std::memcpy(&held_, contents, sizeof held_);
    frame_ = frame;
    WriteBuffer(device_.record_queue(), buffer_, contents);
    return true;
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
