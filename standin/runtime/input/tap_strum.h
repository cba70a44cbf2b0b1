// Makes frets strum as they are pressed, for players without a strum bar.
#pragma once

#include <chrono>
#include <cstdint>

namespace qor::input {

// One for each user. Reads its flags by name through the registry, like KeyboardPad. Not
// thread-safe.
class TapStrum {
 public:
  // `buttons` with the strum added while one is due. The keyboard and gamepads have flags of their
  // own that name the frets and the strum.
  uint16_t Apply(uint16_t buttons, bool from_keyboard, std::chrono::steady_clock::time_point now);

 private:
  uint16_t previous_buttons_ = 0;
  std::chrono::steady_clock::time_point strum_end_;
};

}  // namespace qor::input
