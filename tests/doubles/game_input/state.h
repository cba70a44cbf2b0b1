// What a test sets and sees in the GameInput double, which has one guitar (0E6F:0248) connected.
#pragma once

#include <cstdint>
#include <vector>

namespace test {

inline constexpr uint8_t kGuitarIdByte = 0xAB;  // Every byte of its device id.

struct GameInputState {
  std::vector<uint8_t> report = std::vector<uint8_t>(10);
  int references = 0;  // To all of its objects together.
};

using GameInputDoubleState = GameInputState*();

}  // namespace test
