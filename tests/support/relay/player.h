// One player for the relay's tests: a copy of the real qorsteam beside the Steam double, and a
// socket in the game's place. Whatever does not come in time throws.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "common/relay_protocol.h"
#include "platform/loopback_socket.h"
#include "platform/process.h"
#include "tests/support/files.h"

namespace test {

// Installs the double, and the files that make it this user's, for programs in `folder`.
void InstallSteamDouble(const platform::Path& folder, const platform::Path& world, uint64_t user,
                        const std::vector<uint64_t>& friends);

// The game's end of the conversation.
class GameSocket {
 public:
  using Type = common::relay::RelayMessageType;
  static constexpr uint64_t kToken = 0x1F;
  static constexpr uint32_t kTitle = 0x48560001;

  uint16_t port() const { return socket_.port(); }
  uint16_t relay_port() const { return relay_port_; }

  template <typename... Fields>
  void Send(Type type, const Fields&... fields) {
    socket_.Send(relay_port_, common::relay::Writer::Datagram(type).Put(fields...).bytes());
  }
  // After the first beacon. The xuid is 0xAB and the name "Player".
  void SayHello(uint32_t protocol = 1);

  // The next datagram of any type, whole.
  std::string Next();
  // The next of one type, from behind its token. The others wait their turn.
  std::string Await(Type type);
  // Passes over log lines until one holds the text.
  void AwaitLog(std::string_view text);
  // Those of one type that have been received and not yet awaited.
  size_t CountWaiting(Type type) const;

 private:
  std::string Receive();

  platform::LoopbackSocket socket_ = *platform::LoopbackSocket::Open();
  uint16_t relay_port_ = 0;
  std::deque<std::string> waiting_;
};

class Player : public GameSocket {
 public:
  Player(const platform::Path& world, uint64_t user, const std::vector<uint64_t>& friends = {});

  void Start(std::vector<std::string> more_arguments = {});
  // Starts, says hello, and waits for a lobby of the player's own.
  void GoOnline(uint32_t protocol = 1);

  platform::ChildProcess& relay() { return *relay_; }
  const platform::Path& folder() const { return folder_.path(); }
  // A file that steers the double.
  platform::Path Control(std::string_view name) const { return folder_ / "steam" / name; }

 private:
  TempFolder folder_;
  std::optional<platform::ChildProcess> relay_;
};

}  // namespace test
