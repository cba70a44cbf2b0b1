/*
 * Reads and writes the game's script values where they lie in guest memory. A name's checksum
 * leads through the symbol table to an entry, and from there to a Value, which holds a type and
 * the guest address of the slot. The number functions then work through that address, so writing
 * to a found Value changes the global itself.
 */
#include "src/hooks/script_data.h"

#include <cmath>

#include "common/byte_order.h"
#include "common/crc32.h"
#include "common/strings.h"
#include "qorlith-sdk/src/memory/guest_memory.h"

namespace halvorn::script {
namespace {

// Bounds the walk along a bucket's chain, which stale memory could turn into a loop.
constexpr int kMostLinks = 100'000;
constexpr int kMostAliases = 3;

uint32_t FindEntry(uint32_t name) {
  const uint32_t table = ReadGuest(kSymbolTableAddress);
  // The low 15 bits choose the bucket, a 4-byte pointer: 0x00018005 gives bucket 5, at table + 20.
  uint32_t entry = table == 0 ? 0 : ReadGuest(table + 4 * (name % kBucketCount));
  for (int links = 0; entry != 0 && links < kMostLinks; ++links) {
    if (ReadGuest(entry + kEntryName) == name) return entry;
    entry = ReadGuest(entry + kEntryNext);
  }
  return 0;
}

}  // namespace

uint32_t Checksum(std::string_view name) {
  const std::string lower = common::ToLower(name);
  return ~common::Crc32(common::AsBytes(lower));
}

bool IsMapped(uint32_t address, uint32_t size) {
  return qor::guest::IsCommitted(address, size);
}

std::string ReadGuestText(uint32_t address, size_t longest) {
  std::string text;
  while (text.size() < longest) {
    // Unmapped memory reads as 0, so the text also ends there. Without a terminator it stops at
    // `longest` characters.
    const auto character = ReadGuest<uint8_t>(address++);
    if (character == 0) break;
    text += static_cast<char>(character);
  }
  return text;
}

std::optional<Value> FindGlobal(uint32_t name) {
  // Four lookups allow three aliases to be followed. If the fourth entry is an alias too, nothing
  // is found, which also ends a circle of aliases.
  for (int aliases = 0; aliases <= kMostAliases; ++aliases) {
    const uint32_t entry = FindEntry(name);
    if (entry == 0) break;
    if (TypeOf(entry) != Type::kAlias) return Value{TypeOf(entry), entry + kEntrySlot};
    name = ReadGuest(entry + kEntrySlot);
  }
  return std::nullopt;
}

std::optional<double> ReadNumber(Value value) {
  if (value.type == Type::kInteger) return ReadGuest<int32_t>(value.slot);
  if (value.type == Type::kFloat) return ReadGuest<float>(value.slot);
  return std::nullopt;
}

bool WriteNumber(Value value, double number) {
  if (value.type == Type::kInteger) {
    // Rounds to the nearest integer, halves away from zero: 7.5 is stored as 8 and -2.5 as -3.
    WriteGuest<int32_t>(value.slot, static_cast<int32_t>(std::llround(number)));
  } else if (value.type == Type::kFloat) {
    WriteGuest<float>(value.slot, static_cast<float>(number));
  } else {
    return false;
  }
  return true;
}

void ResolveToInteger(uint32_t component, int32_t number) {
  WriteGuest<uint8_t>(component + kTypeOffset, static_cast<uint8_t>(Type::kInteger));
  WriteGuest<int32_t>(component + kComponentSlot, number);
}

}  // namespace halvorn::script
