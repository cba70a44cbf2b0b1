// The least of an online service: it starts the Steam relay, greets it, logs what it says, and
// sends it away at the end. No game traffic passes, since the sample title has none.
#pragma once

#include <chrono>
#include <memory>
#include <thread>

#include "platform/loopback_socket.h"
#include "platform/process.h"

namespace qor::system::online {

class RelayClient {
 public:
  // Null unless `online_play` and `online_steam` are on and the relay starts.
  static std::unique_ptr<RelayClient> StartIfWanted(uint32_t title_id);

  RelayClient(platform::LoopbackSocket socket, platform::ChildProcess relay, uint64_t token,
              uint32_t title_id);

 private:
  void Serve(std::stop_token stop);
  void Handle(const platform::LoopbackSocket::Datagram& datagram);
  // Logs the relay's end once, with its exit code, as soon as it is seen: a relay may end at any
  // time, and a crash of it leaves nothing else behind.
  bool Ended(std::chrono::milliseconds wait);
  void SendAway();

  platform::LoopbackSocket socket_;
  platform::ChildProcess relay_;
  const uint64_t token_;
  const uint32_t title_id_;
  uint16_t relay_port_ = 0;  // Known from its first beacon.
  bool relay_ended_ = false;
  std::jthread thread_;
};

}  // namespace qor::system::online
