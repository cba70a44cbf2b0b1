#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "standin/authoring/pm4.h"

namespace test {

// Hostile command buffer contents. Noise alone would hardly ever pass a length check, so most
// headers are short and name a real operation, and many words point at the end of physical memory.
inline std::vector<uint32_t> RandomPackets(std::mt19937& random) {
  constexpr uint8_t kOpcodes[] = {0x22, 0x27, 0x2B, 0x2D, 0x2F, 0x36, 0x3F, 0x55, 0x56};
  const auto below = [&](uint32_t limit) { return static_cast<uint32_t>(random() % limit); };
  std::vector<uint32_t> words(1 + below(24));
  for (uint32_t& word : words) {
    const auto opcode = authoring::Opcode{kOpcodes[below(std::size(kOpcodes))]};
    const uint32_t choices[] = {authoring::Operation(opcode, 1 + below(4)) | (below(8) == 0),
                                authoring::Operation(opcode, 1 + below(4)),
                                authoring::RegisterRun(below(0x10000), 1 + below(4)),
                                0x1FFFFFFF - below(64),
                                below(40),
                                static_cast<uint32_t>(random())};
    word = choices[below(std::size(choices))];
  }
  return words;
}

}  // namespace test
