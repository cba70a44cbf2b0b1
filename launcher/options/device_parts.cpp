/*
 * Reads and edits the device list as text. ParseList cuts it into entries, FindListValue picks the
 * value of one key, and DevicePart and DeviceFourLaneFlag take the subtype and the flags out of
 * that value. SetDeviceSubtype builds a new list from the other devices' entries and a fresh one
 * for the given device.
 */
#include "launcher/options/device_parts.h"

#include <fmt/format.h>

#include <cstdlib>
#include <vector>

#include "common/strings.h"

namespace launcher {
namespace {

// The console's controller subtypes.
constexpr long kGamepadSubtype = 1;
constexpr long kDrumKitSubtype = 8;
constexpr long kFourLanesFlag = 1;

struct Entry {
  std::string_view whole;
  std::string_view key;
  std::string_view value;
};

// Pieces without "=" are dropped, so SetDeviceSubtype does not carry them over either. The entries
// are views, so the text of `list` must outlive them.
std::vector<Entry> ParseList(std::string_view list) {
  std::vector<Entry> entries;
  for (const std::string_view piece : common::Split(list, ',')) {
    const size_t equals = piece.find('=');
    if (equals == std::string_view::npos) continue;
    entries.push_back({common::Trim(piece), common::Trim(piece.substr(0, equals)),
                       common::Trim(piece.substr(equals + 1))});
  }
  return entries;
}

// strtol stops at the first character that does not fit and gives 0 where there is no number:
// "8:1" in base 10 gives 8, and an empty text gives 0.
long LeadingNumber(std::string_view text, int base) {
  return std::strtol(std::string(text).c_str(), nullptr, base);
}

}  // namespace

std::string_view FindListValue(std::string_view list, std::string_view key) {
  std::string_view value;
  for (const Entry& entry : ParseList(list)) {
    // There is no early exit, so a later entry overrides an earlier one: "a=1,A=8" gives "8" for
    // the key "a".
    if (common::EqualsIgnoringCase(entry.key, key)) value = entry.value;
  }
  return value;
}

Instrument DevicePart(std::string_view list, std::string_view device) {
  const long subtype = LeadingNumber(FindListValue(list, device), 10);
  if (subtype == kDrumKitSubtype) return Instrument::kDrums;
  // A device without an entry reads as subtype 0 and so counts as a guitar, which is why
  // SetDeviceSubtype can leave guitars out.
  return subtype == kGamepadSubtype ? Instrument::kVocals : Instrument::kGuitar;
}

bool DeviceFourLaneFlag(std::string_view list, std::string_view device) {
  constexpr int kAnyBase = 0;
  const std::string_view value = FindListValue(list, device);
  const size_t colon = value.find(':');
  // Base 0 lets the prefix decide, so "8:0x1" and "8:1" both have the flag set. Only the lowest
  // bit is tested; other flags may be set beside it.
  return colon != std::string_view::npos &&
         (LeadingNumber(value.substr(colon + 1), kAnyBase) & kFourLanesFlag) != 0;
}

// With "a=1,b=8", making "a" a four-lane drum kit gives "b=8,a=8:1", and making it a guitar gives
// "b=8". `four_lanes` counts for drums alone.
std::string SetDeviceSubtype(std::string_view list, std::string_view device, Instrument part,
                             bool four_lanes) {
  std::vector<std::string> entries;
  for (const Entry& entry : ParseList(list)) {
    if (!common::EqualsIgnoringCase(entry.key, device)) entries.emplace_back(entry.whole);
  }
  if (part == Instrument::kVocals) {
    entries.push_back(fmt::format("{}={}", device, kGamepadSubtype));
  } else if (part == Instrument::kDrums) {
    entries.push_back(fmt::format("{}={}", device, kDrumKitSubtype));
    if (four_lanes) entries.back() += fmt::format(":{}", kFourLanesFlag);
  }
  return fmt::to_string(fmt::join(entries, ","));
}

}  // namespace launcher
