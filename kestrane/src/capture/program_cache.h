// The shader programs that the game has loaded, each kept once. Programs never change and live as
// long as the cache, so commands on other threads may point at them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "kestrane/src/capture/calls.h"
#include "kestrane/src/capture/packets.h"

namespace kestrane {

struct Program {
  std::vector<uint32_t> microcode;  // Guest byte order.
  uint64_t hash = 0;                // XXH3-64 of the microcode's bytes.
  // Where it first came from, for error messages.
  uint32_t address = 0;
  uint32_t packet_position = 0;
  CallId call_id{};
  bool immediate = false;
};

class ProgramCache {
 public:
  // Finds or makes the program that `load` names; `microcode` is its bytes.
  const Program* Load(const ProgramLoad& load, std::span<const uint8_t> microcode, CallId call_id);

 private:
  static constexpr size_t kSlots = 256;

  struct AddressSlot {
    uint32_t address = 0;
    const Program* program = nullptr;
  };

  const Program* FindByHash(const ProgramLoad& load, std::span<const uint8_t> microcode,
                            CallId call_id);

  std::unordered_map<uint64_t, std::shared_ptr<const Program>> programs_;
  std::vector<std::shared_ptr<const Program>> retired_programs_;
  // Direct-mapped shortcuts: the first spares the map's look-up, the second the hashing too.
  std::array<const Program*, kSlots> program_by_hash_{};
  std::array<AddressSlot, kSlots> program_by_address_{};
};

}  // namespace kestrane
