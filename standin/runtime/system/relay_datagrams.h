// The datagrams between the runtime and the Steam relay, on 127.0.0.1, as the relay speaks them.
// Each begins with "QOSL" and its type, and the relay's go on with the session's token. Integers
// are little-endian.
#pragma once

#include <concepts>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "standin/support/byte_order.h"

namespace qor::system::online::relay {

inline constexpr std::string_view kMagic = "QOSL";
inline constexpr uint32_t kVersion = 1;
inline constexpr size_t kLongestWrittenString = 1024;

enum class RelayMessageType : uint8_t {
  // To the relay.
  kHello = 1,  // u32 version, u64 token, u32 title, u32 protocol, u64 xuid, string name
  kQuit = 5,
  // From the relay.
  kHelloReply = 0x40,  // SteamStatus, u64 user, string persona, string error
  kLog = 0x45,         // LogLevel, string text
  kBeacon = 0x46,
};

enum class SteamStatus : uint8_t { kReady = 1, kNotReady = 2 };
enum class LogLevel : uint8_t { kInformation = 0, kWarning = 1 };

template <typename T>
concept Number = std::integral<T> || std::is_enum_v<T>;

// Numbers are written at their own size, and a text as a u16 count and at most 1024 of its bytes.
class Writer {
 public:
  static Writer Datagram(RelayMessageType type) {
    Writer writer;
    writer.bytes_ = kMagic;
    writer.Put(type);
    return writer;
  }

  template <typename... Fields>
  Writer& Put(const Fields&... fields) {
    (PutOne(fields), ...);
    return *this;
  }

  std::span<const uint8_t> bytes() const {
    return {reinterpret_cast<const uint8_t*>(bytes_.data()), bytes_.size()};
  }

 private:
  void PutOne(Number auto value) {
    bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
  }
  void PutOne(std::string_view text) {
    text = text.substr(0, kLongestWrittenString);
    PutOne(static_cast<uint16_t>(text.size()));
    bytes_ += text;
  }

  std::string bytes_;
};

// Reads what the relay wrote; a text may be of any length.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : rest_(bytes) {}

  // Nothing unless the bytes begin as a datagram does.
  std::optional<RelayMessageType> TakeHeader() {
    if (rest_.size() < kMagic.size() || std::memcmp(rest_.data(), kMagic.data(), kMagic.size())) {
      return std::nullopt;
    }
    rest_ = rest_.subspan(kMagic.size());
    RelayMessageType type;
    return Take(type) ? std::optional(type) : std::nullopt;
  }

  // False when the bytes end before the fields do.
  template <typename... Fields>
  [[nodiscard]] bool Take(Fields&... fields) {
    return (TakeOne(fields) && ...);
  }

 private:
  template <Number T>
  bool TakeOne(T& value) {
    if (rest_.size() < sizeof value) return false;
    value = support::LoadLittle<T>(rest_.data());
    rest_ = rest_.subspan(sizeof value);
    return true;
  }
  bool TakeOne(std::string& text) {
    uint16_t size;
    if (!TakeOne(size) || size > rest_.size()) return false;
    text.assign(reinterpret_cast<const char*>(rest_.data()), size);
    rest_ = rest_.subspan(size);
    return true;
  }

  std::span<const uint8_t> rest_;
};

}  // namespace qor::system::online::relay
