/*
 * Reads release tags into Version values and orders them. ParseVersion takes what it can from the
 * left and reports text that is no version through `valid` alone, so callers test that before they
 * compare. VersionNewer goes by the numbers, then by whether there is a pre-release, and leaves
 * two pre-releases of the same numbers to PreReleaseNewer.
 */
#include "launcher/updates/release_version.h"

#include <algorithm>
#include <optional>

#include "common/strings.h"

namespace launcher {
namespace {

constexpr int kLargestBeforeLastDigit = 99'999;  // So a number has at most six digits.
constexpr size_t kLongestNumericIdentifier = 9;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

int ReadNumber(std::string_view text, size_t& at) {
  int value = 0;
  // The limit is tested before the multiplication, so the value stays within 999,999 and cannot
  // overflow. "1234567" gives 123456 and leaves the 7 unread.
  while (at < text.size() && IsDigit(text[at]) && value <= kLargestBeforeLastDigit) {
    value = value * 10 + (text[at++] - '0');
  }
  return value;
}

// Reads the number at `at` when there is one, and steps over a "." after it.
bool ReadPart(std::string_view text, size_t& at, int& part) {
  if (at >= text.size() || !IsDigit(text[at])) return false;
  part = ReadNumber(text, at);
  if (at < text.size() && text[at] == '.') ++at;
  return true;
}

std::optional<int> NumericIdentifier(std::string_view identifier) {
  // Nine digits always fit an int; a longer run of digits is compared as text.
  if (identifier.empty() || identifier.size() > kLongestNumericIdentifier ||
      !std::all_of(identifier.begin(), identifier.end(), IsDigit)) {
    return std::nullopt;
  }
  return common::ParseInteger<int>(identifier);
}

// Whether pre-release `b` is newer than `a`.
bool PreReleaseNewer(std::string_view a, std::string_view b) {
  while (true) {
    // When all identifiers so far are equal, the shorter list is older: "beta" comes before
    // "beta.1". Two equal lists give false.
    if (a.empty() || b.empty()) return a.empty() && !b.empty();
    const std::string_view left = a.substr(0, a.find('.'));
    const std::string_view right = b.substr(0, b.find('.'));
    const auto left_number = NumericIdentifier(left);
    const auto right_number = NumericIdentifier(right);
    if (left_number && right_number) {
      // As numbers, 2 comes before 10; as text it would not.
      if (*left_number != *right_number) return *left_number < *right_number;
    } else if (left_number || right_number) {
      // A number is older than a word, so "1" comes before "alpha".
      return left_number.has_value();
    } else if (left != right) {
      return left < right;
    }
    // The extra one steps over the dot, which the last identifier lacks; hence the minimum.
    a.remove_prefix(std::min(a.size(), left.size() + 1));
    b.remove_prefix(std::min(b.size(), right.size() + 1));
  }
}

}  // namespace

Version ParseVersion(std::string_view text) {
  Version version;
  size_t at = !text.empty() && (text[0] == 'v' || text[0] == 'V') ? 1 : 0;
  int count = 0;
  if (ReadPart(text, at, version.major)) {
    count = 1;
    // ReadPart has stepped over a dot if there was one, so the character behind `at` tells whether
    // another number may follow. "v1.2.3-beta.2+build.7" stops at the "-" with three numbers and
    // keeps "beta.2"; "v2" has one number and is not valid.
    if (text[at - 1] == '.' && ReadPart(text, at, version.minor)) {
      count = 2;
      if (text[at - 1] == '.' && ReadPart(text, at, version.patch)) count = 3;
    }
  }
  version.valid = count >= 2;
  version.has_pre = at < text.size() && text[at] == '-';
  if (version.has_pre) {
    const std::string_view rest = text.substr(at + 1);
    version.pre = std::string(rest.substr(0, rest.find('+')));
  }
  return version;
}

bool VersionNewer(const Version& a, const Version& b) {
  if (a.major != b.major) return a.major < b.major;
  if (a.minor != b.minor) return a.minor < b.minor;
  if (a.patch != b.patch) return a.patch < b.patch;
  // With equal numbers the full release is the newer: 1.2.0 follows 1.2.0-beta.
  if (a.has_pre != b.has_pre) return a.has_pre;
  if (!a.has_pre) return false;
  return PreReleaseNewer(a.pre, b.pre);
}

bool SameVersion(const Version& a, const Version& b) {
  return a.major == b.major && a.minor == b.minor && a.patch == b.patch && a.has_pre == b.has_pre &&
         (!a.has_pre || a.pre == b.pre);
}

}  // namespace launcher
