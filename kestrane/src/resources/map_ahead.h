// Reads all of guest memory once in the background, so that the renderer does not take a page
// fault for each page when it first copies a screen's textures.

#pragma once

#include <cstdint>
#include <span>
#include <thread>

namespace kestrane {

// The thread logs its result when it is through, or when it is stopped by being destroyed.
[[nodiscard]] std::jthread MapAhead(std::span<const uint8_t> memory);

}  // namespace kestrane
