/*
 * Plays the game's side of the relay conversation over a loopback socket, with a relay process
 * started beside a Steam double. The relay speaks first: the source of its first datagram becomes
 * the port that Send uses. Datagrams that Await passes over are kept in arrival order, and later
 * calls look through them before reading the socket.
 */
#include "tests/support/relay/player.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

#include "common/identity.h"

namespace test {
namespace {

using namespace std::chrono_literals;
using platform::Path;

constexpr size_t kTypeOffset = 4;
// The type is the single byte at offset 4. The token's eight bytes follow at 5 to 12, so the body
// starts at 13.
constexpr size_t kBodyOffset = 13;

void Copy(const Path& from, const Path& to) {
  if (const auto error = platform::CopyOneFile(from, to)) throw std::system_error(error);
}

bool IsOfType(const std::string& datagram, GameSocket::Type type) {
  return static_cast<GameSocket::Type>(datagram.at(kTypeOffset)) == type;
}

}  // namespace

void InstallSteamDouble(const Path& folder, const Path& world, uint64_t user,
                        const std::vector<uint64_t>& friends) {
  WriteFile(folder / "steam" / "world", platform::Utf8FromPath(world));
  WriteFile(folder / "steam" / "user", std::to_string(user));
  WriteFile(folder / "steam" / "friends", fmt::format("{}", fmt::join(friends, "\n")));
  Copy(BuildFolder() / "tests" / platform::LibraryFileName("steam_double"),
       folder / platform::LibraryFileName(common::relay::kSteamLibrary));
}

std::string GameSocket::Receive() {
  uint8_t buffer[8192];
  // The minute applies to one datagram, so an Await that keeps receiving other types can take
  // longer.
  for (const auto end = std::chrono::steady_clock::now() + 60s;
       std::chrono::steady_clock::now() < end;) {
    if (const auto datagram = socket_.Receive(buffer)) {
      if (!relay_port_) relay_port_ = datagram->source_port;
      return std::string(common::AsText(datagram->bytes));
    }
    socket_.Wait(100ms);
  }
  throw std::runtime_error("the relay sent nothing more");
}

std::string GameSocket::Next() {
  if (waiting_.empty()) return Receive();
  std::string datagram = std::move(waiting_.front());
  waiting_.pop_front();
  return datagram;
}

std::string GameSocket::Await(Type type) {
  // Searches the kept datagrams first, then receives more. With a log line and a beacon waiting,
  // awaiting the beacon skips index 0, removes index 1 and leaves the log line for later.
  for (size_t i = 0;; ++i) {
    if (i == waiting_.size()) waiting_.push_back(Receive());
    if (!IsOfType(waiting_[i], type)) continue;
    std::string body = waiting_[i].substr(kBodyOffset);
    waiting_.erase(waiting_.begin() + i);
    return body;
  }
}

void GameSocket::AwaitLog(std::string_view text) {
  while (Await(Type::kLog).find(text) == std::string::npos) {
  }
}

size_t GameSocket::CountWaiting(Type type) const {
  return std::ranges::count_if(waiting_,
                               [&](const auto& datagram) { return IsOfType(datagram, type); });
}

void GameSocket::SayHello(uint32_t protocol) {
  // Until something has been received there is no port to send to.
  if (!relay_port_) Await(Type::kBeacon);
  Send(Type::kHello, common::relay::kVersion, kToken, kTitle, protocol, uint64_t{0xAB}, "Player");
}

Player::Player(const Path& world, uint64_t user, const std::vector<uint64_t>& friends) {
  InstallSteamDouble(folder(), world, user, friends);
}

void Player::Start(std::vector<std::string> arguments) {
  const std::string name = platform::ProgramFileName(common::kRelayProgram);
  Copy(BinFolder() / name, folder() / name);
  // The token is kToken, 0x1F, written in hexadecimal without a prefix.
  arguments.insert(arguments.end(), {"--port", std::to_string(port()), "--token", "1f"});
  auto started = platform::ChildProcess::Start({folder() / name, std::move(arguments)});
  if (!started) throw std::system_error(started.error());
  relay_ = std::move(*started);
}

void Player::GoOnline(uint32_t protocol) {
  Start();
  SayHello(protocol);
  AwaitLog("created lobby");
  // Takes the oldest state waiting, which may have arrived before the log line.
  Await(Type::kLobbyState);
}

}  // namespace test
