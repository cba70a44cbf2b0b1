// The relay's way to the game, and what the game has said of itself.
#pragma once

#include <fmt/core.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "common/relay_protocol.h"
#include "platform/loopback_socket.h"

namespace qor::system::online::steam_helper {

using common::relay::LogLevel;
using common::relay::Reader;
using common::relay::RelayMessageType;
using common::relay::Writer;

// On a monotonic clock, which began before the relay did.
using Time = std::chrono::nanoseconds;

// Keys of rich presence and of lobby data.
inline constexpr char kTitleKey[] = "qorlith_title";
inline constexpr char kProtocolKey[] = "qorlith_protocol";
inline constexpr char kXuidKey[] = "qorlith_xuid";
inline constexpr char kNameKey[] = "qorlith_name";
inline constexpr char kConnectKey[] = "connect";

// From the game's HELLO.
struct GameIdentity {
  uint32_t title = 0;
  uint32_t protocol = 0;
  uint64_t xuid = 0;
  std::string name;

  std::string TitleText() const { return fmt::format("{:08X}", title); }
};

struct Hello {
  uint32_t version = 0;
  uint64_t token = 0;
  GameIdentity game;
};

// The fields of a HELLO after its header; nothing when the datagram ends before they do.
inline std::optional<Hello> ReadHello(Reader datagram) {
  Hello hello;
  GameIdentity& game = hello.game;
  if (!datagram.Take(hello.version, hello.token, game.title, game.protocol, game.xuid, game.name))
    return std::nullopt;
  return hello;
}

struct GameLink {
  template <typename... Fields>
  void Send(RelayMessageType type, const Fields&... fields) const {
    socket.Send(port, Writer::Datagram(type).Put(token, fields...).bytes());
  }

  void SendLog(LogLevel level, const std::string& text) const {
    Send(RelayMessageType::kLog, level, text);
  }

  platform::LoopbackSocket socket;
  uint16_t port;
  uint64_t token;
};

}  // namespace qor::system::online::steam_helper
