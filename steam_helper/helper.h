// The relay's main loop: it calls the game until it answers, starts Steam then, and serves both
// until the game says QUIT or is gone.
#pragma once

#include <atomic>
#include <functional>
#include <optional>

#include "steam_helper/session.h"

namespace qor::system::online::steam_helper {

struct RelayOptions {
  uint16_t port = 0;  // The game's.
  uint64_t token = 0;
  std::function<bool()> parent_alive;  // Empty when no parent is watched.
  std::function<Time()> clock = [] { return std::chrono::steady_clock::now().time_since_epoch(); };
};

class Helper {
 public:
  Helper(Backend& backend, RelayOptions options)
      : backend_(backend), options_(std::move(options)) {}

  // Gives the program's exit code. Another thread may end it through `stop`.
  int Run(const std::atomic<bool>* stop = nullptr);

 private:
  void ReadDatagrams();
  void Handle(Reader datagram);
  void OnHello(Reader datagram);
  void SendHelloReply();

  Backend& backend_;
  const RelayOptions options_;
  std::optional<GameLink> link_;
  std::optional<Session> session_;  // While Steam is ready.
  bool quit_ = false;
  bool hello_received_ = false;
  std::string error_text_;  // Once there is one, Steam is not tried again.
};

}  // namespace qor::system::online::steam_helper
