/*
 * Turns typed text into a port or a uniform IPv4 endpoint through the shared ParsePort, giving 0
 * or an empty string when the text does not qualify.
 */
#include "launcher/options/online_address.h"

#include <fmt/format.h>

#include <cstdint>
#include <vector>

#include "common/strings.h"

namespace launcher {
namespace {

constexpr size_t kMaxPortDigits = 5;
constexpr int kFirstUnprivilegedPort = 1024;
constexpr size_t kIpv4Numbers = 4;

// 0 when it is not a port.
int ParsePort(std::string_view text) {
  return text.size() <= kMaxPortDigits ? common::ParseInteger<uint16_t>(text).value_or(0) : 0;
}

}  // namespace

int ParseListenPort(std::string_view text) {
  const int port = ParsePort(common::Trim(text, " "));
  // Only here are ports below 1024 refused; an endpoint may name port 80.
  return port >= kFirstUnprivilegedPort ? port : 0;
}

std::string NormalizeIpv4Endpoint(std::string_view text, int default_port) {
  text = common::Trim(text, " ");
  const size_t colon = text.find(':');
  const int port =
      colon == std::string_view::npos ? default_port : ParsePort(text.substr(colon + 1));

  std::vector<int> numbers;
  for (const std::string_view piece : common::Split(text.substr(0, colon), '.')) {
    const auto number = common::ParseInteger<uint8_t>(piece);
    if (!number) return {};
    numbers.push_back(*number);
  }
  // Port 0 covers a port that failed to parse as well as a `default_port` of 0.
  if (numbers.size() != kIpv4Numbers || port == 0) return {};
  return fmt::format("{}:{}", fmt::join(numbers, "."), port);
}

}  // namespace launcher
