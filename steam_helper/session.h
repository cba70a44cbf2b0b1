// The relay while Steam is ready: it carries the players' data and invitations, and keeps the
// lobby and the list of peers going.
#pragma once

#include "steam_helper/backend.h"
#include "steam_helper/game_link.h"
#include "steam_helper/lobby.h"
#include "steam_helper/peers.h"

namespace qor::system::online::steam_helper {

class Session {
 public:
  // Takes a backend whose Init has succeeded: publishes the player and starts on a lobby.
  Session(Backend& backend, const GameLink& link, GameIdentity game);
  Session(const Session&) = delete;
  // Leaves the lobby and shuts Steam down.
  ~Session();

  // On every pass of the loop.
  void Poll(Time now);
  // Tells the game the lobby and the peers, changed or not.
  void SendWholeState(Time now);

  // One of the game's datagrams, from behind its header. Those that are not the session's are
  // left alone.
  void OnDatagram(RelayMessageType type, Reader datagram);

 private:
  void OnSend(Reader datagram);
  void OnJoin(Reader datagram);
  void OnInvite(Reader datagram);
  void RunCallbacks(Time now);
  void OnSessionRequest(uint64_t user);
  void OnGameData(uint64_t sender, std::span<const uint8_t> bytes);
  void OnRelayMessage(uint64_t sender, Reader message, Time now);
  bool IsKnownSender(uint64_t user);

  Backend& backend_;
  const GameLink& link_;
  const GameIdentity game_;
  Lobby lobby_;
  Peers peers_;
  Time next_callbacks_at_{};
};

}  // namespace qor::system::online::steam_helper
