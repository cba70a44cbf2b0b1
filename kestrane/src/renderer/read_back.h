// Resolves stay on the host's GPU. When the game locks such a texture to look at it, this writes it
// into guest memory as the console would have: at the guest's size, in its layout and byte order.
#pragma once

#include <cstdint>

#include "kestrane/src/renderer/core.h"

namespace kestrane::renderer {

class ReadBack {
 public:
  explicit ReadBack(Core& core) : core_(core) {}

  // Waits for the GPU. Whatever it cannot read back leaves guest memory as it is.
  void Execute(const Command& command);

 private:
  Core& core_;
  uint32_t logged_count_ = 0;
  bool logged_format_ = false;
};

}  // namespace kestrane::renderer
