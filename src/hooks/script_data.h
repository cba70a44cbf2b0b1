// The game's script data in guest memory: named globals that hold numbers, vectors, structures and
// arrays. Its pointers may be stale, so every access is checked against the runtime's memory map.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "qor/memory/memory.h"
#include "qorlith-sdk/src/memory/guest_memory.h"

namespace halvorn::script {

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

bool IsMapped(uint32_t address, uint32_t size);

// 0 where there is no memory.
template <typename T = uint32_t>
T ReadGuest(uint32_t address) {
  return IsMapped(address, sizeof(T)) ? qor::GuestView::Current()->Read<T>(address) : T();
}

// Skipped where there is no memory.
template <typename T>
void WriteGuest(uint32_t address, std::type_identity_t<T> value) {
  if (IsMapped(address, sizeof(T))) qor::GuestView::Current()->Write<T>(address, value);
}

std::string ReadGuestText(uint32_t address, size_t longest);

inline Type TypeOf(uint32_t object) {
  return Type{ReadGuest<uint8_t>(object + kTypeOffset)};
}

// Through up to three aliases.
std::optional<Value> FindGlobal(uint32_t name);

// Nothing, and false, for a value that is neither an integer nor a float.
std::optional<double> ReadNumber(Value value);
bool WriteNumber(Value value, double number);

// Fills a component that names a global, as the game does when it resolves the name.
void ResolveToInteger(uint32_t component, int32_t number);

// Visits a structure's first 64 components for as long as `visit` returns true.
template <typename Visit>
void VisitComponents(uint32_t structure, Visit visit) {
  constexpr int kMostComponents = 64;
  if (structure % 4 != 0 || !IsMapped(structure, kFirstComponent + 4)) return;
  uint32_t component = ReadGuest(structure + kFirstComponent);
  for (int seen = 0; seen < kMostComponents; ++seen) {
    if (component % 4 != 0 || !IsMapped(component, kComponentSize) || !visit(component)) return;
    component = ReadGuest(component + kComponentNext);
  }
}

}  // namespace halvorn::script
