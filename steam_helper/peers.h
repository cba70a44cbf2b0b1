// Finds the friends who play this game, and lets them find us. Both go two ways, since Steam is
// slow to pass rich presence on: by that presence, and by announcements between relays.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "steam_helper/backend.h"
#include "steam_helper/game_link.h"
#include "steam_helper/lobby.h"

namespace qor::system::online::steam_helper {

// Steam's channels: the games' own data, unreliable, and messages between relays, reliable.
inline constexpr int kGameChannel = 0;
inline constexpr int kRelayChannel = 1;

// The first byte of a message between relays.
enum class HelperMessageKind : uint8_t {
  kInvite = 1,    // u64 lobby, payload
  kAnnounce = 2,  // u32 title, u64 xuid, u64 lobby, string name, string persona
};

struct PeerInfo {
  uint64_t steam_id = 0;
  uint64_t xuid = 0;
  std::string name;
  std::string persona;
  uint64_t lobby = 0;

  bool operator==(const PeerInfo&) const = default;
};

class Peers {
 public:
  Peers(Backend& backend, const GameLink& link, const GameIdentity& game, const Lobby& lobby)
      : backend_(backend), link_(link), game_(game), lobby_(lobby) {}

  // Scans when one is due.
  void Poll(Time now);
  // Tells the game the list if it has changed, or if forced.
  void ScanPeers(bool force, Time now);

  void OnPresenceChanged(Time now);
  // `message` stands behind its kind.
  void OnAnnounce(uint64_t sender, Reader message, Time now);

 private:
  using PeerList = std::map<uint64_t, PeerInfo>;

  struct HeardPeer {
    PeerInfo info;
    Time expires_at{};
  };
  struct AnnounceState {
    Time next_at{};
    uint64_t lobby = 0;
  };

  void AddFromPresence(const FriendInApp& user, Time now, PeerList& found);
  void AddHeardPeers(Time now, PeerList& found);
  void AnnounceTo(uint64_t user, Time now);

  Backend& backend_;
  const GameLink& link_;
  const GameIdentity& game_;
  const Lobby& lobby_;

  PeerList peers_;  // As the game was last told.
  std::map<uint64_t, Time> presence_retry_at_;
  std::map<uint64_t, HeardPeer> heard_peers_;
  std::map<uint64_t, AnnounceState> announce_state_;
  Time next_scan_at_{};
  std::optional<Time> scan_at_;  // An early scan asked for, and when it is due.
};

}  // namespace qor::system::online::steam_helper
