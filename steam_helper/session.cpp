/*
 * Ties the game's link, the Steam backend, the lobby and the peers together. Datagrams from the
 * game come in through OnDatagram and go out as Steam messages; Poll takes Steam's events and
 * messages the other way. Messages from Steam pass on only if their sender is a friend or, for
 * game data and invites, a member of the held lobby.
 */
#include "steam_helper/session.h"

namespace qor::system::online::steam_helper {
namespace {

constexpr std::chrono::milliseconds kRunCallbacksEvery{10};

}  // namespace

// The lobby and the peers keep references to the game_ member, and the peers one to lobby_, so the
// members have to stay declared in this order.
Session::Session(Backend& backend, const GameLink& link, GameIdentity game)
    : backend_(backend),
      link_(link),
      game_(std::move(game)),
      lobby_(backend, link, game_),
      peers_(backend, link, game_, lobby_) {
  backend_.SetRichPresence(kTitleKey, game_.TitleText());
  // Padded to 16 digits, 0x1A becomes 000000000000001A, which a friend's relay reads back with
  // ParseXuid.
  backend_.SetRichPresence(kXuidKey, fmt::format("{:016X}", game_.xuid));
  backend_.SetRichPresence(kNameKey, game_.name);
  link_.SendLog(LogLevel::kInformation,
                fmt::format("Steam started as app {}, user {} (\"{}\")", kAppId, backend_.SteamId(),
                            backend_.PersonaName()));
  lobby_.CreateOwnLobby();
}

Session::~Session() {
  // Leaving is a call into Steam, so it has to come before the shutdown.
  lobby_.Leave();
  backend_.Shutdown();
}

void Session::Poll(Time now) {
  // Callbacks run at most every 10 ms, but messages are fetched on each pass, so game data does
  // not wait for them.
  if (now >= next_callbacks_at_) {
    next_callbacks_at_ = now + kRunCallbacksEvery;
    RunCallbacks(now);
  }
  backend_.Receive(kGameChannel, [&](uint64_t sender, auto bytes) { OnGameData(sender, bytes); });
  backend_.Receive(kRelayChannel, [&](uint64_t sender, auto bytes) {
    OnRelayMessage(sender, Reader(bytes), now);
  });
  // Polled after the messages, so that an announcement that changes a peer is scanned and passed
  // to the game in the same pass.
  lobby_.Poll(now);
  peers_.Poll(now);
}

void Session::RunCallbacks(Time now) {
  backend_.RunCallbacks({
      .on_lobby_result = [&](bool ok, uint64_t lobby) { lobby_.OnResult(ok, lobby, now); },
      .on_lobby_changed =
          [&](uint64_t lobby) {
            // News of other lobbies is dropped here, and SendLobbyState drops news that leaves the
            // owner as it was.
            if (lobby == lobby_.id()) lobby_.SendLobbyState();
          },
      .on_join_requested =
          [&](uint64_t lobby) { lobby_.JoinLobby(lobby, "the player chose to join in Steam"); },
      .on_session_request = [&](uint64_t user) { OnSessionRequest(user); },
      .on_presence_changed = [&] { peers_.OnPresenceChanged(now); },
  });
}

void Session::SendWholeState(Time now) {
  lobby_.SendLobbyState(/*force=*/true);
  peers_.ScanPeers(/*force=*/true, now);
}

void Session::OnDatagram(RelayMessageType type, Reader datagram) {
  switch (type) {
    case RelayMessageType::kSend:
      return OnSend(datagram);
    case RelayMessageType::kJoin:
      return OnJoin(datagram);
    case RelayMessageType::kInvite:
      return OnInvite(datagram);
    default:
      return;
  }
}

void Session::OnSend(Reader datagram) {
  uint64_t user;
  if (!datagram.Take(user) || datagram.rest().empty()) return;
  backend_.SendTo(user, kGameChannel, datagram.rest(), /*reliable=*/false);
}

void Session::OnJoin(Reader datagram) {
  uint64_t lobby;
  if (datagram.Take(lobby) && lobby) lobby_.JoinLobby(lobby, "the player accepted an invite");
}

void Session::OnInvite(Reader datagram) {
  uint64_t user;
  if (!datagram.Take(user)) return;
  if (!lobby_.id())
    return link_.SendLog(LogLevel::kWarning, "an invite with no lobby yet: not sent");

  Writer message;
  // OnRelayMessage on the other side takes these in the same order: kind, lobby, then the game's
  // payload, which is passed through unread.
  message.Put(HelperMessageKind::kInvite, lobby_.id(), datagram.rest());
  const bool sent = backend_.SendTo(user, kRelayChannel, message.bytes(), /*reliable=*/true);
  link_.SendLog(sent ? LogLevel::kInformation : LogLevel::kWarning,
                fmt::format("invite to Steam user {} {}", user, sent ? "sent" : "not sent"));
}

bool Session::IsKnownSender(uint64_t user) {
  // While a lobby is being joined or created its id is 0, and only friends pass.
  return backend_.IsFriend(user) || (lobby_.id() && backend_.IsLobbyMember(lobby_.id(), user));
}

void Session::OnSessionRequest(uint64_t user) {
  if (IsKnownSender(user)) return backend_.AcceptSession(user);
  link_.SendLog(
      LogLevel::kWarning,
      fmt::format("a message from Steam user {}, neither a friend nor in the lobby: ignored",
                  user));
}

void Session::OnGameData(uint64_t sender, std::span<const uint8_t> bytes) {
  // A session stays open when its user leaves the lobby, so each message is tested.
  if (IsKnownSender(sender)) link_.Send(RelayMessageType::kMessage, sender, bytes);
}

void Session::OnRelayMessage(uint64_t sender, Reader message, Time now) {
  HelperMessageKind kind;
  if (!message.Take(kind)) return;
  // Announcements skip IsKnownSender because OnAnnounce asks for more: a friend, not just a lobby
  // member.
  if (kind == HelperMessageKind::kAnnounce) return peers_.OnAnnounce(sender, message, now);

  uint64_t lobby;
  if (kind == HelperMessageKind::kInvite && message.Take(lobby) && IsKnownSender(sender)) {
    link_.Send(RelayMessageType::kInviteReceived, sender, lobby, message.rest());
  }
}

}  // namespace qor::system::online::steam_helper
