/*
 * Moves between holding a lobby, joining one and creating one. A request leaves the held lobby and
 * starts a backend call; the answer comes back through OnResult, which enters the lobby, leaves
 * one that was not asked for, or handles a failure. A failed join turns into a creation at once,
 * while a failed creation waits until Poll finds the retry time reached.
 */
#include "steam_helper/lobby.h"

namespace qor::system::online::steam_helper {
namespace {

constexpr int kMostMembers = 8;
constexpr std::chrono::seconds kRetryCreationAfter{10};

}  // namespace

void Lobby::Leave() {
  if (lobby_) backend_.LeaveLobby(std::exchange(lobby_, 0));
}

void Lobby::CreateOwnLobby() {
  Leave();
  creating_lobby_ = true;
  joining_lobby_ = 0;
  backend_.CreateLobby(kMostMembers);
}

void Lobby::JoinLobby(uint64_t lobby, const char* reason) {
  // One of the two ids is 0 at any time, so a request for lobby 0 ends here too.
  if (lobby == lobby_ || lobby == joining_lobby_) return;
  link_.SendLog(LogLevel::kInformation, fmt::format("joining lobby {}: {}", lobby, reason));
  Leave();
  creating_lobby_ = false;
  joining_lobby_ = lobby;
  backend_.JoinLobby(lobby);
}

void Lobby::Poll(Time now) {
  if (!lobby_ && !joining_lobby_ && !creating_lobby_ && now >= lobby_retry_at_) CreateOwnLobby();
}

void Lobby::OnResult(bool ok, uint64_t lobby, Time now) {
  if (!ok) return OnFailure(now);
  // A created lobby can be reported twice, as the call's result and as an entry. Without this test
  // the second report would leave the lobby just entered.
  if (lobby == lobby_) return;

  // During a creation, the late entry of an abandoned join can arrive, or the second report of a
  // lobby that has just been refused. Only the owner tells ours from those.
  const bool asked_for =
      creating_lobby_ ? backend_.LobbyOwner(lobby) == backend_.SteamId() : lobby == joining_lobby_;
  asked_for ? OnEntered(lobby) : backend_.LeaveLobby(lobby);
}

void Lobby::OnFailure(Time now) {
  if (joining_lobby_) {
    link_.SendLog(
        LogLevel::kWarning,
        fmt::format("could not join lobby {}; a lobby of this game's own", joining_lobby_));
    CreateOwnLobby();
  } else if (std::exchange(creating_lobby_, false)) {
    link_.SendLog(LogLevel::kWarning, "could not create a Steam lobby; trying again in 10 s");
    lobby_retry_at_ = now + kRetryCreationAfter;
  }
}

void Lobby::OnEntered(uint64_t lobby) {
  const bool created = std::exchange(creating_lobby_, false);
  joining_lobby_ = 0;
  // Set before the title and protocol are compared, so that on a mismatch the Leave in
  // CreateOwnLobby gives this lobby back.
  lobby_ = lobby;

  const std::string protocol = std::to_string(game_.protocol);
  if (created) {
    backend_.SetLobbyData(lobby, kTitleKey, game_.TitleText());
    backend_.SetLobbyData(lobby, kProtocolKey, protocol);
  } else if (backend_.LobbyData(lobby, kTitleKey) != game_.TitleText() ||
             backend_.LobbyData(lobby, kProtocolKey) != protocol) {
    link_.SendLog(LogLevel::kWarning,
                  fmt::format("lobby {} is another game's or another version's: left", lobby));
    return CreateOwnLobby();
  }

  backend_.SetRichPresence(kConnectKey, fmt::format("{}{}", kConnectPrefix, lobby));
  link_.SendLog(LogLevel::kInformation,
                fmt::format("{} lobby {}", created ? "created" : "joined", lobby));
  SendLobbyState();
}

void Lobby::SendLobbyState(bool force) {
  if (force) sent_lobby_state_.reset();
  if (!lobby_) return;
  const std::pair state = {lobby_, backend_.LobbyOwner(lobby_)};
  // Stores the new state and compares the old one in one step. After a reset the optional is empty
  // and equals no state, so a forced call sends.
  if (std::exchange(sent_lobby_state_, state) == state) return;
  link_.Send(RelayMessageType::kLobbyState, state.first, state.second);
}

}  // namespace qor::system::online::steam_helper
