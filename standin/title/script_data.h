// The game's script data in guest memory: named globals that hold numbers, vectors, structures and
// arrays, found through a symbol table by the checksums of their names.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "standin/title/guest_memory.h"

namespace sample::script {

enum class Type : uint8_t {
  kInteger = 1,
  kFloat = 2,
  kText = 3,
  kVector2 = 5,
  kVector3 = 6,
  kStructure = 10,
  kArray = 12,
  kName = 13,
  kAlias = 26,
};

// A typed 32-bit slot: a number, a checksum, or the address of the value's data.
struct Value {
  Type type;
  uint32_t slot;
};

inline constexpr uint32_t kSymbolTableAddress = 0x82A8D9E0;
inline constexpr uint32_t kBucketCount = 0x8000;
// Of a global's entry, a structure's component and an array's data alike.
inline constexpr uint32_t kTypeOffset = 2;
inline constexpr uint32_t kEntryName = 4, kEntrySlot = 12, kEntryNext = 16;
inline constexpr uint32_t kFirstComponent = 4;
inline constexpr uint32_t kComponentName = 4, kComponentSlot = 8, kComponentNext = 12;
inline constexpr uint32_t kComponentSize = 16;
inline constexpr uint32_t kArrayCount = 4, kArrayElements = 8;
inline constexpr uint32_t kVectorComponents = 4;
// The checksum of a script object's name.
inline constexpr uint32_t kScriptName = 216;

// What the game knows a name by: the CRC-32 of its lower case, without the final inversion.
uint32_t Checksum(std::string_view name);

// Through aliases.
std::optional<Value> FindGlobal(GuestView guest, uint32_t name);

// The number at a path such as "props.pos[1]": nothing where there is none.
std::optional<double> ReadNumber(GuestView guest, std::string_view path);

}  // namespace sample::script
