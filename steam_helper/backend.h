// All that the relay asks of Steam. MakeSteamBackend gives the real one. One thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/paths.h"

namespace qor::system::online::steam_helper {

// Steam's app for testing, which every account owns.
inline constexpr uint32_t kAppId = 480;

// A "connect" text, as Steam hands it to a friend who joins, is this and a lobby's id.
inline constexpr std::string_view kConnectPrefix = "+connect_lobby ";
// 0 for any other text.
uint64_t LobbyInConnectText(const std::string& text);

struct FriendInApp {
  uint64_t steam_id = 0;
  std::string persona;
  uint64_t lobby = 0;
};

class Backend {
 public:
  // All five must be set.
  struct Events {
    // A creation or a join has ended. One success may be told twice.
    std::function<void(bool ok, uint64_t lobby)> on_lobby_result;
    std::function<void(uint64_t lobby)> on_lobby_changed;
    std::function<void(uint64_t lobby)> on_join_requested;
    std::function<void(uint64_t user)> on_session_request;
    std::function<void()> on_presence_changed;
  };
  using MessageHandler = std::function<void(uint64_t sender, std::span<const uint8_t> bytes)>;

  virtual ~Backend() = default;

  // Once. Only Shutdown may follow a failure.
  [[nodiscard]] virtual bool Init(std::string& error) = 0;
  virtual void Shutdown() = 0;
  virtual uint64_t SteamId() = 0;
  virtual std::string PersonaName() = 0;
  // The only place where events arrive.
  virtual void RunCallbacks(const Events& events) = 0;
  virtual bool SetRichPresence(const char* key, const std::string& value) = 0;

  virtual void CreateLobby(int max_members) = 0;
  // Abandons a creation that is under way: its failure is not told, but its success still is.
  virtual void JoinLobby(uint64_t lobby) = 0;
  virtual void LeaveLobby(uint64_t lobby) = 0;
  virtual uint64_t LobbyOwner(uint64_t lobby) = 0;
  virtual std::string LobbyData(uint64_t lobby, const char* key) = 0;
  virtual bool SetLobbyData(uint64_t lobby, const char* key, const std::string& value) = 0;
  virtual bool IsLobbyMember(uint64_t lobby, uint64_t user) = 0;

  virtual bool IsFriend(uint64_t user) = 0;
  virtual std::vector<FriendInApp> FriendsInApp() = 0;
  virtual std::string FriendRichPresence(uint64_t user, const char* key) = 0;
  virtual void RequestFriendRichPresence(uint64_t user) = 0;

  // Whether Steam took the message.
  virtual bool SendTo(uint64_t user, int channel, std::span<const uint8_t> bytes,
                      bool reliable) = 0;
  virtual void Receive(int channel, const MessageHandler& handler) = 0;
  virtual void AcceptSession(uint64_t user) = 0;
};

// Its Init loads the Steam library from `folder`, for the rest of the process's life.
std::unique_ptr<Backend> MakeSteamBackend(platform::Path folder);

}  // namespace qor::system::online::steam_helper
