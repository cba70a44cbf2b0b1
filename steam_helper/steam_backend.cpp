/*
 * Implements the backend on Steam's library, which is loaded at run time rather than linked. Init
 * binds the functions, starts Steam and fetches the interfaces; the other calls, apart from
 * Shutdown, rely on its success. Steam's events are pulled by RunCallbacks, which turns callbacks
 * and results of asynchronous calls into the handlers of Events. Lobby creations and joins are
 * matched by call number, so that the answer to a replaced call is not taken for the current one.
 */
#include <fmt/core.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "common/byte_reader.h"
#include "common/relay_protocol.h"
#include "platform/library.h"
#include "platform/process.h"
#include "steam_helper/backend.h"
#include "steam_helper/steam_api.h"

namespace qor::system::online::steam_helper {
namespace {

using namespace steam_api;

constexpr int kMessagesPerBatch = 64;
// Limits one Receive to 16 times 64, or 1024 messages, so that a flood on one channel cannot hold
// up the loop for good.
constexpr int kMostBatches = 16;
constexpr char kNotStarted[] = "Steam did not start (is it running and signed in?)";

// Copies the text, which belongs to Steam, and turns null into an empty string, since a
// std::string must not be made from null.
std::string TextOf(const char* text) {
  return text ? text : "";
}

// Nothing when the block is missing or too short.
template <typename Parameters>
std::optional<Parameters> Read(std::span<const uint8_t> block) {
  // Returns a copy, which stays valid after Steam frees the callback and which the caller may
  // change.
  return common::ByteReader(block).Little<Parameters>(0);
}

class SteamBackend final : public Backend {
 public:
  explicit SteamBackend(platform::Path folder) : folder_(std::move(folder)) {}

  bool Init(std::string& error) override {
    // Steam reads these when it starts, so they have to be set before Start.
    for (const char* variable : {"SteamAppId", "SteamGameId"}) {
      platform::SetEnvironment(variable, std::to_string(kAppId));
    }
    platform::Library library =
        platform::Library::Load(folder_ / platform::PathFromUtf8(library_name_));
    error = library ? Bind(library) : fmt::format("no {} next to qorsteam", library_name_);
    // Each step runs only if the ones before it left no error, since Start calls what Bind found
    // and Connect needs a started Steam.
    if (error.empty()) error = Start(library);
    if (error.empty()) error = Connect(library);
    // The pointers in api_ lead into the library and outlive this local object.
    library.KeepLoaded();
    return error.empty();
  }

  void Shutdown() override {
    // Does nothing if Steam never started or was already shut down. After a failed Connect, Steam
    // is running but friends_ may still be null, hence the second test.
    if (!std::exchange(started_, false)) return;
    if (friends_) api_.ISteamFriends_ClearRichPresence(friends_);
    api_.Shutdown();
  }

  uint64_t SteamId() override { return steam_id_; }
  std::string PersonaName() override { return TextOf(api_.ISteamFriends_GetPersonaName(friends_)); }

  void RunCallbacks(const Events& events) override {
    api_.ManualDispatch_RunFrame(pipe_);
    // The loop's last part frees the callback after each pass, whatever the body did with it.
    // Handlers therefore must not keep the block.
    for (Callback callback; api_.ManualDispatch_GetNextCallback(pipe_, &callback);
         api_.ManualDispatch_FreeLastCallback(pipe_)) {
      // A null pointer or a negative size gives an empty block, from which Read returns nothing.
      const std::span block(callback.parameters,
                            callback.parameters ? std::max(callback.size, 0) : 0);
      if (callback.id != CallCompleted::kId) {
        DispatchCallback(callback.id, block, /*call=*/0, events);
      } else if (const auto completed = Read<CallCompleted>(block)) {
        DispatchResult(*completed, events);
      }
    }
  }

  bool SetRichPresence(const char* key, const std::string& value) override {
    return api_.ISteamFriends_SetRichPresence(friends_, key, value.c_str());
  }

  void CreateLobby(int max_members) override {
    // A new call replaces the number of the old one, whose result then no longer matches and is
    // dropped.
    pending_create_ =
        api_.ISteamMatchmaking_CreateLobby(matchmaking_, kLobbyFriendsOnly, max_members);
    creation_abandoned_ = false;
  }

  void JoinLobby(uint64_t lobby) override {
    pending_join_ = api_.ISteamMatchmaking_JoinLobby(matchmaking_, lobby);
    // pending_create_ is kept: if the creation still succeeds, the lobby is reported so that its
    // receiver can leave it. Only a failure is held back, because it would be taken for the
    // failure of this join.
    creation_abandoned_ = true;
  }

  void LeaveLobby(uint64_t lobby) override {
    api_.ISteamMatchmaking_LeaveLobby(matchmaking_, lobby);
  }

  uint64_t LobbyOwner(uint64_t lobby) override {
    return api_.ISteamMatchmaking_GetLobbyOwner(matchmaking_, lobby);
  }

  std::string LobbyData(uint64_t lobby, const char* key) override {
    return TextOf(api_.ISteamMatchmaking_GetLobbyData(matchmaking_, lobby, key));
  }

  bool SetLobbyData(uint64_t lobby, const char* key, const std::string& value) override {
    return api_.ISteamMatchmaking_SetLobbyData(matchmaking_, lobby, key, value.c_str());
  }

  bool IsLobbyMember(uint64_t lobby, uint64_t user) override {
    const int count = api_.ISteamMatchmaking_GetNumLobbyMembers(matchmaking_, lobby);
    for (int i = 0; i < count; ++i) {
      if (api_.ISteamMatchmaking_GetLobbyMemberByIndex(matchmaking_, lobby, i) == user) return true;
    }
    return false;
  }

  bool IsFriend(uint64_t user) override {
    return api_.ISteamFriends_GetFriendRelationship(friends_, user) == kRelationshipFriend;
  }

  std::vector<FriendInApp> FriendsInApp() override {
    std::vector<FriendInApp> found;
    const int count = api_.ISteamFriends_GetFriendCount(friends_, kImmediateFriends);
    for (int i = 0; i < count; ++i) {
      const uint64_t user = api_.ISteamFriends_GetFriendByIndex(friends_, i, kImmediateFriends);
      // Zeroed, so that lobby is 0 unless Steam fills it in.
      GameInfo game{};
      if (api_.ISteamFriends_GetFriendGamePlayed(friends_, user, &game) &&
          static_cast<uint32_t>(game.game_id) == kAppId) {
        found.push_back(
            {user, TextOf(api_.ISteamFriends_GetFriendPersonaName(friends_, user)), game.lobby});
      }
    }
    return found;
  }

  std::string FriendRichPresence(uint64_t user, const char* key) override {
    return TextOf(api_.ISteamFriends_GetFriendRichPresence(friends_, user, key));
  }

  void RequestFriendRichPresence(uint64_t user) override {
    api_.ISteamFriends_RequestFriendRichPresence(friends_, user);
  }

  bool SendTo(uint64_t user, int channel, std::span<const uint8_t> bytes, bool reliable) override {
    const Identity peer = {.steam_id = user};
    // Gives 8 | 32 = 40 for a reliable message and 1 | 32 = 33 for an unreliable one.
    const int flags = (reliable ? kSendReliable : kSendWithoutDelay) | kRestartBrokenSession;
    return api_.ISteamNetworkingMessages_SendMessageToUser(networking_messages_, &peer,
                                                           bytes.data(), bytes.size(), flags,
                                                           channel) == kResultOk;
  }

  void Receive(int channel, const MessageHandler& handler) override {
    Message* messages[kMessagesPerBatch];
    // Starts full so that the loop is entered. A batch that is not full ends it: 100 waiting
    // messages come as 64 and 36, with no third call.
    int count = kMessagesPerBatch;
    for (int batch = 0; batch < kMostBatches && count == kMessagesPerBatch; ++batch) {
      count = api_.ISteamNetworkingMessages_ReceiveMessagesOnChannel(networking_messages_, channel,
                                                                     messages, kMessagesPerBatch);
      for (Message* message : std::span(messages, std::max(count, 0))) {
        if (message->peer.type == Identity::kTypeSteamId && message->data && message->size > 0) {
          handler(message->peer.steam_id, {message->data, static_cast<size_t>(message->size)});
        }
        // Skipped messages are released as well, or they would leak. The bytes given to the
        // handler are gone after this.
        api_.SteamNetworkingMessage_t_Release(message);
      }
    }
  }

  void AcceptSession(uint64_t user) override {
    const Identity peer = {.steam_id = user};
    api_.ISteamNetworkingMessages_AcceptSessionWithUser(networking_messages_, &peer);
  }

 private:
  // The three steps of Init. Each gives the text of its failure, or an empty one.

  std::string Bind(const platform::Library& library) {
// For Shutdown this looks up SteamAPI_Shutdown. The first missing export ends Bind with its name,
// so later calls need not test their pointers.
#define STEAM_API_BIND(name, Result, parameters)                  \
  api_.name = library.Find<Result parameters>("SteamAPI_" #name); \
  if (!api_.name) return fmt::format("{} has no SteamAPI_" #name, library_name_);
    STEAM_API_REQUIRED(STEAM_API_BIND)
#undef STEAM_API_BIND
    return {};
  }

  std::string Start(const platform::Library& library) {
    // A library without SteamAPI_InitFlat is started with the older SteamAPI_Init, which gives no
    // reason when it fails. The first returns 0 on success, the second true.
    if (const auto init_flat = library.Find<int(char*)>("SteamAPI_InitFlat")) {
      // Zeroed and one byte longer than what Steam may write, so the text always ends.
      char message[kInitMessageBytes + 1] = {};
      if (init_flat(message) != 0)
        return *message ? fmt::format("Steam: {}", +message) : kNotStarted;
    } else if (const auto init = library.Find<bool()>("SteamAPI_Init"); !init || !init()) {
      return kNotStarted;
    }
    // Set before Connect runs, so that Shutdown also stops a Steam that started but could not be
    // used.
    started_ = true;
    api_.ManualDispatch_Init();
    pipe_ = api_.GetHSteamPipe();
    return {};
  }

  std::string Connect(const platform::Library& library) {
    // Takes the first accessor that the library exports, so the names must be listed from newest
    // to oldest. If that one returns null, the older ones are not tried.
    const auto newest = [&](std::initializer_list<const char*> accessors) -> Interface {
      for (const char* name : accessors) {
        if (const auto accessor = library.Find<Interface()>(name)) return accessor();
      }
      return nullptr;
    };
    const Interface user =
        newest({"SteamAPI_SteamUser_v023", "SteamAPI_SteamUser_v022", "SteamAPI_SteamUser_v021"});
    friends_ = newest({"SteamAPI_SteamFriends_v018", "SteamAPI_SteamFriends_v017"});
    const Interface utils = newest({"SteamAPI_SteamUtils_v011", "SteamAPI_SteamUtils_v010"});
    matchmaking_ = newest({"SteamAPI_SteamMatchmaking_v009"});
    networking_messages_ = newest({"SteamAPI_SteamNetworkingMessages_SteamAPI_v002"});
    const Interface networking_utils = newest({"SteamAPI_SteamNetworkingUtils_SteamAPI_v004"});
    if (!pipe_ || !user || !friends_ || !utils || !matchmaking_ || !networking_messages_ ||
        !networking_utils) {
      return fmt::format("this {} lacks an interface qorsteam needs", library_name_);
    }
    // The environment only asks for the app id; this checks which one Steam really took.
    if (api_.ISteamUtils_GetAppID(utils) != kAppId) return "Steam started as another app";
    if (!api_.ISteamUser_BLoggedOn(user)) return "Steam is offline";
    steam_id_ = api_.ISteamUser_GetSteamID(user);

    // No direct connections: all traffic goes through Steam's relays.
    constexpr int32_t kOff = 0;
    api_.ISteamNetworkingUtils_SetConfigValue(networking_utils, kConfigIceTransport,
                                              kConfigGlobalScope, 0, kConfigInt32, &kOff);
    // Starts getting ready for the relays now, rather than when the first message is sent.
    api_.ISteamNetworkingUtils_InitRelayNetworkAccess(networking_utils);
    return {};
  }

  void DispatchResult(const CallCompleted& completed, const Events& events) {
    // Steam checks the size it is given against the result, so the buffer is made as long as the
    // notice says.
    std::vector<uint8_t> result(completed.result_size);
    bool failed = false;
    if (!api_.ManualDispatch_GetAPICallResult(pipe_, completed.call, result.data(), result.size(),
                                              completed.result_id, &failed)) {
      return;
    }
    // An empty block makes the handlers below use zeroed parameters. For a join, response is then
    // 0 rather than 1, and on_lobby_result gets false and lobby 0.
    if (failed) result.clear();
    DispatchCallback(completed.result_id, result, completed.call, events);
  }

  // `call` is 0 for a plain notice.
  void DispatchCallback(int32_t id, std::span<const uint8_t> block, Call call,
                        const Events& events) {
    const auto join = [&](uint64_t lobby) {
      if (lobby) events.on_join_requested(lobby);
    };
    switch (id) {
      case kPersonaStateChange:
      case kFriendRichPresenceUpdate:
        return events.on_presence_changed();
      case LobbyJoinRequested::kId:
        if (const auto request = Read<LobbyJoinRequested>(block)) join(request->lobby);
        return;
      case RichPresenceJoinRequested::kId:
        if (auto request = Read<RichPresenceJoinRequested>(block)) {
          // The text may fill all 256 bytes with no zero at the end, so the last byte is made one
          // before it is read as a string.
          std::end(request->connect)[-1] = '\0';
          join(LobbyInConnectText(request->connect));
        }
        return;
      case LobbyEnter::kId:
        return OnLobbyEnter(Read<LobbyEnter>(block).value_or(LobbyEnter{}), call, events);
      case LobbyCreated::kId:
        return OnLobbyCreated(Read<LobbyCreated>(block).value_or(LobbyCreated{}), call, events);
      case LobbyDataUpdate::kId:
        if (const auto update = Read<LobbyDataUpdate>(block))
          events.on_lobby_changed(update->lobby);
        return;
      case LobbyChatUpdate::kId:
        if (const auto update = Read<LobbyChatUpdate>(block))
          events.on_lobby_changed(update->lobby);
        return;
      case SessionRequest::kId:
        if (const auto request = Read<SessionRequest>(block);
            request && request->peer.type == Identity::kTypeSteamId) {
          events.on_session_request(request->peer.steam_id);
        }
        return;
    }
  }

  void OnLobbyEnter(const LobbyEnter& entry, Call call, const Events& events) {
    const bool ok = entry.response == kResultOk;
    // A plain notice counts only if the entry succeeded, as a failed join is reported by its
    // call's result. A result counts only for the latest join.
    if (call == 0 ? !ok : call != pending_join_) return;
    if (call != 0) pending_join_ = 0;
    events.on_lobby_result(ok, entry.lobby);
  }

  void OnLobbyCreated(const LobbyCreated& created, Call call, const Events& events) {
    // The test for 0 is needed because pending_create_ is 0 when no creation is under way, and a
    // plain notice would match it.
    if (call == 0 || call != pending_create_) return;
    pending_create_ = 0;
    if (created.result == kResultOk) {
      events.on_lobby_result(true, created.lobby);
    } else if (!creation_abandoned_) {
      events.on_lobby_result(false, 0);
    }
  }

  const platform::Path folder_;
  const std::string library_name_ = platform::LibraryFileName(common::relay::kSteamLibrary);
  // All null until Bind has filled them in.
  Functions api_;
  bool started_ = false;
  Pipe pipe_ = 0;
  Interface friends_ = nullptr;
  Interface matchmaking_ = nullptr;
  Interface networking_messages_ = nullptr;
  uint64_t steam_id_ = 0;
  // The calls whose results are awaited; 0 when there is none.
  Call pending_create_ = 0;
  Call pending_join_ = 0;
  bool creation_abandoned_ = false;
};

}  // namespace

// Reverses the connect text that Lobby::OnEntered publishes: the prefix followed by 123 gives 123.
// Another prefix, or no digits after it, gives 0, which callers take as no lobby.
uint64_t LobbyInConnectText(const std::string& text) {
  if (!text.starts_with(kConnectPrefix)) return 0;
  return std::strtoull(text.c_str() + kConnectPrefix.size(), nullptr, 10);
}

std::unique_ptr<Backend> MakeSteamBackend(platform::Path folder) {
  return std::make_unique<SteamBackend>(std::move(folder));
}

}  // namespace qor::system::online::steam_helper
