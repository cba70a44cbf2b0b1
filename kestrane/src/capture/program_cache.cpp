/*
 * Turns a shader load into a shared, immutable program, so that repeated loads can yield the same
 * pointer. Load first tries a slot chosen by address and compares the bytes there; on a miss, and
 * for immediate loads, FindByHash hashes the bytes and looks in a slot chosen by hash, then in the
 * map. Pointers in both slot arrays stay good because replaced programs are retired, not freed.
 */
#include "kestrane/src/capture/program_cache.h"

#include <xxhash.h>

#include <algorithm>

namespace kestrane {
namespace {

// An equal hash alone is not enough: the length and the immediate flag have to match too.
bool HasShapeOf(const Program& program, const ProgramLoad& load) {
  return program.microcode.size() == load.dwords && program.immediate == load.immediate;
}

// With both ends given, std::equal is false for different lengths, so a load that is only a prefix
// of the program does not match.
bool HasMicrocode(const Program& program, std::span<const uint8_t> microcode) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(program.microcode.data());
  return std::equal(microcode.begin(), microcode.end(), bytes,
                    bytes + program.microcode.size() * sizeof(uint32_t));
}

std::shared_ptr<const Program> MakeProgram(const ProgramLoad& load,
                                           std::span<const uint8_t> microcode, uint64_t hash,
                                           CallId call_id) {
  Program program{.microcode = std::vector<uint32_t>(load.dwords),
                  .hash = hash,
                  .address = load.address,
                  .packet_position = load.packet_position,
                  .call_id = call_id,
                  .immediate = load.immediate};
  std::ranges::copy(microcode, reinterpret_cast<uint8_t*>(program.microcode.data()));
  return std::make_shared<const Program>(std::move(program));
}

}  // namespace

const Program* ProgramCache::Load(const ProgramLoad& load, std::span<const uint8_t> microcode,
                                  CallId call_id) {
  // Microcode inside the command buffer never returns to the same address.
  if (load.immediate) return FindByHash(load, microcode, call_id);

  // Address 0x12340 gives 0x12 ^ 0x1234 = 0x1226, so slot 0x26.
  AddressSlot& slot = program_by_address_[(load.address >> 12 ^ load.address >> 4) % kSlots];
  // The game may have put another shader at the address, so the bytes decide.
  if (!slot.program || slot.address != load.address || !HasMicrocode(*slot.program, microcode)) {
    slot = {load.address, FindByHash(load, microcode, call_id)};
  }
  return slot.program;
}

const Program* ProgramCache::FindByHash(const ProgramLoad& load, std::span<const uint8_t> microcode,
                                        CallId call_id) {
  const uint64_t hash = XXH3_64bits(microcode.data(), microcode.size());
  // A reference, so that the assignment at the end refills this slot.
  const Program*& recent = program_by_hash_[hash % kSlots];
  if (recent && recent->hash == hash && HasShapeOf(*recent, load)) return recent;

  std::shared_ptr<const Program>& entry = programs_[hash];
  if (!entry || !HasShapeOf(*entry, load)) {
    // Commands in flight may still point at the program that is replaced.
    if (entry) retired_programs_.push_back(std::move(entry));
    entry = MakeProgram(load, microcode, hash, call_id);
  }
  recent = entry.get();
  return recent;
}

}  // namespace kestrane
