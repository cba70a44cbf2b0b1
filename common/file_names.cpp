/*
 * Judges a single name by its characters, its ending and the device names that Windows reserves.
 */
#include "common/file_names.h"

#include <algorithm>
#include <array>
#include <string>

#include "common/strings.h"

namespace common {
namespace {

bool IsForbiddenCharacter(char c) {
  constexpr std::string_view kReserved = "<>:\"/\\|?*";
  // Where char is signed, the bytes of non-ASCII UTF-8 are negative; without the cast they would
  // count as control characters.
  return static_cast<unsigned char>(c) < ' ' || kReserved.find(c) != std::string_view::npos;
}

// A device answers to its name whatever the extension.
bool NamesDevice(std::string_view name) {
  constexpr std::array<std::string_view, 6> kDevices = {"con", "prn",    "aux",
                                                        "nul", "conin$", "conout$"};
  // Only the part before the first dot counts: "NUL .txt" becomes "nul " and, without its space,
  // "nul". "com1.tar.gz" is refused, while "com0" and "com10" pass.
  std::string stem = ToLower(name.substr(0, name.find('.')));
  while (stem.ends_with(' ')) stem.pop_back();
  const bool is_port = stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) &&
                       stem.back() >= '1' && stem.back() <= '9';
  return is_port || std::ranges::find(kDevices, stem) != kDevices.end();
}

}  // namespace

bool IsValidFileName(std::string_view name) {
  // The rule on a last dot also refuses "." and "..".
  if (name.empty() || name.ends_with(' ') || name.ends_with('.')) return false;
  return std::ranges::none_of(name, IsForbiddenCharacter) && !NamesDevice(name);
}

}  // namespace common
