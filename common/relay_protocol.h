#pragma once

// The datagrams between the game's runtime and the Steam relay, on 127.0.0.1. Each begins with
// "QOSL" and its type, and the relay's go on with the session's token. Integers are little-endian.

#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_reader.h"
#include "platform/paths.h"

namespace common::relay {

inline constexpr std::string_view kMagic = "QOSL";
inline constexpr uint32_t kVersion = 1;
inline constexpr size_t kLongestDatagramToRelay = 2048;
inline constexpr size_t kLongestWrittenString = 1024;

// For platform::LibraryFileName: what the relay loads from its own folder.
inline constexpr std::string_view kSteamLibrary =
    platform::kIsWindows ? "steam_api64" : "steam_api";

enum class RelayMessageType : uint8_t {
  // To the relay.
  kHello = 1,   // u32 version, u64 token, u32 title, u32 protocol, u64 xuid, string name
  kSend = 2,    // u64 user, payload
  kJoin = 3,    // u64 lobby
  kInvite = 4,  // u64 user, payload
  kQuit = 5,
  // From the relay.
  kHelloReply = 0x40,  // SteamStatus, u64 user, string persona, string error
  kMessage = 0x41,     // u64 sender, payload
  kLobbyState = 0x42,  // u64 lobby, u64 owner
  kPeers = 0x43,  // u16 count, each: u64 user, u64 xuid, string name, string persona, u64 lobby
  kInviteReceived = 0x44,  // u64 sender, u64 lobby, payload
  kLog = 0x45,             // LogLevel, string text
  kBeacon = 0x46,
};

enum class SteamStatus : uint8_t { kReady = 1, kNotReady = 2 };
enum class LogLevel : uint8_t { kInformation = 0, kWarning = 1 };

template <typename T>
concept Number = std::integral<T> || std::is_enum_v<T>;

// Numbers are written at their own size, a text as a u16 count and at most 1024 of its bytes, and
// a span of bytes as it is.
class Writer {
 public:
  static Writer Datagram(RelayMessageType type) { return Writer().Put(AsBytes(kMagic), type); }

  template <typename... Fields>
  Writer& Put(const Fields&... fields) {
    (PutOne(fields), ...);
    return *this;
  }

  std::span<const uint8_t> bytes() const { return AsBytes(bytes_); }

 private:
  void PutOne(Number auto value) {
    bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
  }
  void PutOne(std::span<const uint8_t> bytes) { bytes_ += AsText(bytes); }
  void PutOne(std::string_view text) {
    text = text.substr(0, kLongestWrittenString);
    Put(static_cast<uint16_t>(text.size()), AsBytes(text));
  }

  std::string bytes_;
};

// Reads what a Writer wrote; a text may be of any length.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : rest_(bytes) {}

  // Nothing unless the bytes begin as a datagram does.
  std::optional<RelayMessageType> TakeHeader() {
    if (!ByteReader(rest_).HasText(0, kMagic)) return std::nullopt;
    rest_ = rest_.subspan(kMagic.size());
    RelayMessageType type;
    return Take(type) ? std::optional(type) : std::nullopt;
  }

  // False when the bytes end before the fields do.
  template <typename... Fields>
  [[nodiscard]] bool Take(Fields&... fields) {
    return (TakeOne(fields) && ...);
  }

  std::span<const uint8_t> rest() const { return rest_; }

 private:
  template <Number T>
  bool TakeOne(T& value) {
    const std::optional<T> read = ByteReader(rest_).Little<T>(0);
    if (!read) return false;
    value = *read;
    rest_ = rest_.subspan(sizeof value);
    return true;
  }
  bool TakeOne(std::string& text) {
    uint16_t size;
    if (!TakeOne(size) || size > rest_.size()) return false;
    text = AsText(rest_.first(size));
    rest_ = rest_.subspan(size);
    return true;
  }

  std::span<const uint8_t> rest_;
};

}  // namespace common::relay
