// Shaders of random bits: every opcode and operand form, in control flow that goes anywhere.

#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "qorlith-sdk/src/graphics/pipeline/shader/ucode.h"

namespace qor::graphics::test {

// The clauses lie inside the microcode, so it passes the analysis.
inline std::vector<uint32_t> RandomMicrocode(std::mt19937& random) {
  constexpr uint32_t kPairs = 5;
  constexpr uint32_t kInstructions = 24;
  constexpr uint32_t kLongestClause = 7;
  const auto below = [&](uint32_t limit) { return static_cast<uint32_t>(random() % limit); };
  const auto bits = [&] { return static_cast<uint32_t>(random()); };

  const auto control_flow = [&](bool must_be_exec) {
    std::array<uint32_t, 2> words = {bits(), bits() & 0xFFFF};
    if (must_be_exec) cf_field::kOpcode.Write(words, static_cast<uint32_t>(CfOpcode::Exec));
    const auto opcode = static_cast<CfOpcode>(cf_field::kOpcode.Read(words));
    if (IsExecLike(opcode)) {
      const uint32_t start = must_be_exec ? 0 : below(kInstructions - kLongestClause);
      cf_field::kClauseAddress.Write(words, kPairs + start);
    } else if (HasTarget(opcode) && below(8) != 0) {
      cf_field::kTarget.Write(words, below(2 * kPairs + 1));
    }
    return words;
  };

  std::vector<uint32_t> ucode;
  for (uint32_t pair = 0; pair < kPairs; ++pair) {
    const auto first = control_flow(pair == 0);
    const auto second = control_flow(false);
    ucode.insert(ucode.end(),
                 {first[0], first[1] | second[0] << 16, second[0] >> 16 | second[1] << 16});
  }
  // An ALU instruction's destination lies where a fetch has its opcode. These numbers mean
  // something as either.
  constexpr uint32_t kLowBits[] = {0, 0, 1, 1, 1, 16, 17, 18, 19, 24, 25, 26, 32, 33, 61, 62, 63};
  for (uint32_t i = 0; i < kInstructions; ++i) {
    InstructionWords words = {bits(), bits(), bits()};
    alu_field::kVectorResult.Write(words, kLowBits[below(std::size(kLowBits))]);
    ucode.insert(ucode.end(), words.begin(), words.end());
  }
  return ucode;
}

}  // namespace qor::graphics::test
