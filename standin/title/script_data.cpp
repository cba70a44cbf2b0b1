/*
 * Reads typed values out of guest memory and changes none of them. A path is walked from left to
 * right: its first name is hashed and looked up in the symbol table, and each later step turns one
 * typed slot into the next, through a structure's component or an array's element. A step that
 * does not fit the type at hand gives nothing and ends the walk.
 */
#include "standin/title/script_data.h"

#include <array>

namespace sample::script {
namespace {

constexpr auto kCrcTable = [] {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < table.size(); ++i) {
    uint32_t value = i;
    // The shift binds tighter than the XOR, so the value moves right first. For i = 1 the first
    // step gives 0xEDB88320 ^ 0.
    for (int bit = 0; bit < 8; ++bit) value = value & 1 ? 0xEDB88320 ^ value >> 1 : value >> 1;
    table[i] = value;
  }
  return table;
}();

Type TypeOf(GuestView guest, uint32_t object) {
  return Type{guest.Read<uint8_t>(object + kTypeOffset)};
}

// Names that share a bucket are chained, so the full checksum is compared at each entry.
// 0x87F1EF1B falls in bucket 0x6F1B, at byte 0x1BC6C of the table. A missing table, an empty
// bucket and the end of a chain all give 0.
uint32_t FindEntry(GuestView guest, uint32_t name) {
  const uint32_t table = guest.Read<uint32_t>(kSymbolTableAddress);
  uint32_t entry = table == 0 ? 0 : guest.Read<uint32_t>(table + 4 * (name % kBucketCount));
  while (entry != 0 && guest.Read<uint32_t>(entry + kEntryName) != name) {
    entry = guest.Read<uint32_t>(entry + kEntryNext);
  }
  return entry;
}

// The name at the start of `path`, taken from it.
std::string_view TakeName(std::string_view& path) {
  // Without a separator the whole rest is the name. "props.pos[1]" gives "props" and leaves
  // ".pos[1]", since ReadNumber needs the separator to choose its next step.
  const std::string_view name = path.substr(0, path.find_first_of(".["));
  path.remove_prefix(name.size());
  return name;
}

std::optional<Value> Component(GuestView guest, Value structure, uint32_t name) {
  if (structure.type != Type::kStructure) return std::nullopt;
  uint32_t component = guest.Read<uint32_t>(guest.Read<uint32_t>(structure.slot) + kFirstComponent);
  for (; component != 0; component = guest.Read<uint32_t>(component + kComponentNext)) {
    if (guest.Read<uint32_t>(component + kComponentName) == name) {
      return Value{TypeOf(guest, component), component + kComponentSlot};
    }
  }
  return std::nullopt;
}

std::optional<Value> Element(GuestView guest, Value array, uint32_t index) {
  if (array.type != Type::kArray) return std::nullopt;
  const uint32_t data = guest.Read<uint32_t>(array.slot);
  const uint32_t count = guest.Read<uint32_t>(data + kArrayCount);
  // With a count of 1 only index 0 passes, so the lone element's slot is never stepped beyond.
  if (index >= count) return std::nullopt;
  // A lone element lies where the pointer to the elements would.
  const uint32_t slots =
      count == 1 ? data + kArrayElements : guest.Read<uint32_t>(data + kArrayElements);
  // The type byte of the array's data is that of its elements, so each index yields the same type.
  return Value{TypeOf(guest, data), slots + 4 * index};
}

}  // namespace

uint32_t Checksum(std::string_view name) {
  uint32_t crc = 0xFFFFFFFF;
  for (const char c : name) {
    const auto lower = static_cast<uint8_t>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    crc = kCrcTable[(crc ^ lower) & 0xFF] ^ crc >> 8;
  }
  return crc;
}

std::optional<Value> FindGlobal(GuestView guest, uint32_t name) {
  constexpr int kMostAliases = 3;
  // Up to three aliases are followed, in four lookups. A longer chain, or one that loops back on
  // itself, ends with nothing.
  for (int aliases = 0; aliases <= kMostAliases; ++aliases) {
    const uint32_t entry = FindEntry(guest, name);
    if (entry == 0) break;
    if (TypeOf(guest, entry) != Type::kAlias)
      return Value{TypeOf(guest, entry), entry + kEntrySlot};
    name = guest.Read<uint32_t>(entry + kEntrySlot);
  }
  return std::nullopt;
}

std::optional<double> ReadNumber(GuestView guest, std::string_view path) {
  std::optional<Value> value = FindGlobal(guest, Checksum(TakeName(path)));
  while (value && !path.empty()) {
    const char step = path.front();
    path.remove_prefix(1);
    if (step == '.') {
      value = Component(guest, *value, Checksum(TakeName(path)));
    } else {
      const size_t close = path.find(']');
      uint32_t index = 0;
      for (const char digit : path.substr(0, close)) index = index * 10 + (digit - '0');
      // Without a closing bracket the rest of the path was taken as the index, so the path is
      // emptied and the loop ends.
      path.remove_prefix(close == path.npos ? path.size() : close + 1);
      value = Element(guest, *value, index);
    }
  }
  if (!value) return std::nullopt;
  if (value->type == Type::kInteger) return guest.Read<int32_t>(value->slot);
  if (value->type == Type::kFloat) return guest.Read<float>(value->slot);
  return std::nullopt;
}

}  // namespace sample::script
