#pragma once

#include <cstdint>
#include <span>

namespace common {

// The title id that a console executable's XEX2 header names; 0 when it names none.
uint32_t XexTitleId(std::span<const uint8_t> executable);

}  // namespace common
