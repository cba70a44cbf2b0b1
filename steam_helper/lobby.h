// Keeps the player in one Steam lobby of this game and protocol: one that was asked for, or else
// one of the player's own.
#pragma once

#include <optional>
#include <utility>

#include "steam_helper/backend.h"
#include "steam_helper/game_link.h"

namespace qor::system::online::steam_helper {

class Lobby {
 public:
  Lobby(Backend& backend, const GameLink& link, const GameIdentity& game)
      : backend_(backend), link_(link), game_(game) {}

  // The lobby that is held; 0 on the way into one.
  uint64_t id() const { return lobby_; }

  void CreateOwnLobby();
  void JoinLobby(uint64_t lobby, const char* reason);
  void Leave();
  // Tries again, in time, after a creation that failed.
  void Poll(Time now);

  void OnResult(bool ok, uint64_t lobby, Time now);
  // Tells the game the held lobby and its owner, if that is news or if forced.
  void SendLobbyState(bool force = false);

 private:
  void OnFailure(Time now);
  void OnEntered(uint64_t lobby);

  Backend& backend_;
  const GameLink& link_;
  const GameIdentity& game_;

  // At most one of these three is set.
  uint64_t lobby_ = 0;
  uint64_t joining_lobby_ = 0;
  bool creating_lobby_ = false;

  Time lobby_retry_at_{};
  std::optional<std::pair<uint64_t, uint64_t>> sent_lobby_state_;
};

}  // namespace qor::system::online::steam_helper
