// Our own declarations of the little of the Steamworks flat API that the relay calls.
#pragma once

#include <cstddef>
#include <cstdint>

namespace steam_api {

using Pipe = int32_t;
using Call = uint64_t;  // An asynchronous call; 0 is none.
using Interface = void*;

// Success for sends and lobby creations; the response in LobbyEnter is compared with it too.
inline constexpr int kResultOk = 1;
inline constexpr int kLobbyFriendsOnly = 1;
inline constexpr int kRelationshipFriend = 3;
// The count of friends and the lookup by index must be given the same flag, or the indices would
// belong to different lists.
inline constexpr int kImmediateFriends = 4;
inline constexpr size_t kInitMessageBytes = 1024;

// These three are bits and are combined with OR. A message without kSendReliable is unreliable.
inline constexpr int kSendWithoutDelay = 1;
inline constexpr int kSendReliable = 8;
inline constexpr int kRestartBrokenSession = 32;

// The setting, its scope and the type of its value go together in one SetConfigValue call; the
// value is passed by pointer, so the type has to match what the pointer leads to.
inline constexpr int kConfigIceTransport = 104;
inline constexpr int kConfigGlobalScope = 1;
inline constexpr int kConfigInt32 = 1;

// Names the other end of a message. Steam reads and writes it as a block of 136 bytes: 4 for the
// type, 4 for the size and 128 for the id itself, of which a Steam id takes the first 8.
struct Identity {
  static constexpr int32_t kTypeSteamId = 16;

  int32_t type = kTypeSteamId;
  // The size of the id in use, 8 bytes for a Steam id, not that of the whole struct.
  int32_t size = sizeof steam_id;
  uint64_t steam_id = 0;
  // Fills the space that longer kinds of identity need. Without it, peer in SessionRequest would
  // be too short, and Steam would read past the end of an Identity passed to it.
  uint8_t other_kinds[120] = {};
};

// Steam's own goes on after these fields.
struct Message {
  // Messages are handled only through the pointers Steam gives out. As this struct is shorter than
  // Steam's, it must not be created, copied or put in an array by value.
  const uint8_t* data;
  int32_t size;
  uint32_t connection;
  Identity peer;
};

struct GameInfo {
  uint64_t game_id;  // The app's id is its low half.
  // Not read here, but Steam fills in the whole struct, so these 8 bytes must stay to keep lobby
  // at offset 16.
  uint8_t server[8];
  uint64_t lobby;
};

struct Callback {
  int32_t user;
  int32_t id;
  // Belongs to Steam and is valid only until ManualDispatch_FreeLastCallback.
  const uint8_t* parameters;
  int32_t size;
};

// The parameters of callbacks.

inline constexpr int32_t kPersonaStateChange = 304;
inline constexpr int32_t kFriendRichPresenceUpdate = 336;

struct LobbyJoinRequested {
  static constexpr int32_t kId = 333;
  uint64_t lobby;
  uint64_t user;
};

struct RichPresenceJoinRequested {
  static constexpr int32_t kId = 337;
  uint64_t user;
  // The text the friend published for joining. SteamBackend ends it with a zero itself before
  // reading it as a string.
  char connect[256];
};

struct LobbyEnter {
  static constexpr int32_t kId = 504;
  uint64_t lobby;
  uint8_t permissions[8];
  // Stays 0 in the empty LobbyEnter that stands in for a failed call, and so counts as a refusal.
  uint32_t response;
};

struct LobbyDataUpdate {
  static constexpr int32_t kId = 505;
  uint64_t lobby;
  uint8_t details[16];
};

struct LobbyChatUpdate {
  static constexpr int32_t kId = 506;
  uint64_t lobby;
  uint8_t details[24];
};

struct LobbyCreated {
  static constexpr int32_t kId = 513;
  // Followed by 4 bytes of padding, which put lobby at offset 8 and make the struct 16 bytes.
  uint32_t result;
  uint64_t lobby;
};

// Says that an asynchronous call is done, without its result. That is fetched separately, into a
// buffer of result_size bytes, and has the layout of the callback whose id is result_id.
struct CallCompleted {
  static constexpr int32_t kId = 703;
  Call call;
  int32_t result_id;
  uint32_t result_size;
};

struct SessionRequest {
  static constexpr int32_t kId = 1251;
  Identity peer;
};

// Steam fills these blocks by its own layout, so a changed field or packing must stop the build
// rather than shift what is read.
static_assert(sizeof(RichPresenceJoinRequested) == 264 && sizeof(LobbyEnter) == 24 &&
              sizeof(LobbyCreated) == 16 && sizeof(SessionRequest) == 136);

// The exports that must be there, in the order in which they are looked up: X(name after
// "SteamAPI_", result, parameters).
// clang-format off
#define STEAM_API_REQUIRED(X)                                                                      \
  X(Shutdown, void, ())                                                                            \
  X(GetHSteamPipe, Pipe, ())                                                                       \
  X(ManualDispatch_Init, void, ())                                                                 \
  X(ManualDispatch_RunFrame, void, (Pipe))                                                         \
  X(ManualDispatch_GetNextCallback, bool, (Pipe, Callback*))                                       \
  X(ManualDispatch_FreeLastCallback, void, (Pipe))                                                 \
  X(ManualDispatch_GetAPICallResult, bool, (Pipe, Call, void*, int size, int id, bool* failed))    \
  X(ISteamUser_GetSteamID, uint64_t, (Interface))                                                  \
  X(ISteamUser_BLoggedOn, bool, (Interface))                                                       \
  X(ISteamUtils_GetAppID, uint32_t, (Interface))                                                   \
  X(ISteamFriends_GetPersonaName, const char*, (Interface))                                        \
  X(ISteamFriends_GetFriendCount, int, (Interface, int flags))                                     \
  X(ISteamFriends_GetFriendByIndex, uint64_t, (Interface, int index, int flags))                   \
  X(ISteamFriends_GetFriendRelationship, int, (Interface, uint64_t user))                          \
  X(ISteamFriends_GetFriendPersonaName, const char*, (Interface, uint64_t user))                   \
  X(ISteamFriends_GetFriendGamePlayed, bool, (Interface, uint64_t user, GameInfo*))                \
  X(ISteamFriends_GetFriendRichPresence, const char*, (Interface, uint64_t user, const char* key)) \
  X(ISteamFriends_RequestFriendRichPresence, void, (Interface, uint64_t user))                     \
  X(ISteamFriends_SetRichPresence, bool, (Interface, const char* key, const char* value))          \
  X(ISteamFriends_ClearRichPresence, void, (Interface))                                            \
  X(ISteamMatchmaking_CreateLobby, Call, (Interface, int type, int max_members))                   \
  X(ISteamMatchmaking_JoinLobby, Call, (Interface, uint64_t lobby))                                \
  X(ISteamMatchmaking_LeaveLobby, void, (Interface, uint64_t lobby))                               \
  X(ISteamMatchmaking_GetNumLobbyMembers, int, (Interface, uint64_t lobby))                        \
  X(ISteamMatchmaking_GetLobbyMemberByIndex, uint64_t, (Interface, uint64_t lobby, int index))     \
  X(ISteamMatchmaking_GetLobbyData, const char*, (Interface, uint64_t lobby, const char* key))     \
  X(ISteamMatchmaking_SetLobbyData, bool, (Interface, uint64_t lobby, const char*, const char*))   \
  X(ISteamMatchmaking_GetLobbyOwner, uint64_t, (Interface, uint64_t lobby))                        \
  X(ISteamNetworkingMessages_SendMessageToUser, int,                                               \
    (Interface, const Identity*, const void* data, uint32_t size, int flags, int channel))         \
  X(ISteamNetworkingMessages_ReceiveMessagesOnChannel, int,                                        \
    (Interface, int channel, Message**, int most))                                                 \
  X(ISteamNetworkingMessages_AcceptSessionWithUser, bool, (Interface, const Identity*))            \
  X(SteamNetworkingMessage_t_Release, void, (Message*))                                            \
  X(ISteamNetworkingUtils_InitRelayNetworkAccess, void, (Interface))                               \
  X(ISteamNetworkingUtils_SetConfigValue, bool,                                                    \
    (Interface, int setting, int scope, intptr_t scope_object, int type, const void* value))
// clang-format on

struct Functions {
// Turns each entry of the list into a function pointer: X(Shutdown, void, ()) becomes
// void(*Shutdown)() = nullptr. Lookup goes by name alone, so a wrong signature in the list is
// noticed neither by the compiler nor when the library is loaded.
#define STEAM_API_POINTER(name, Result, parameters) Result(*name) parameters = nullptr;
  STEAM_API_REQUIRED(STEAM_API_POINTER)
#undef STEAM_API_POINTER
};

}  // namespace steam_api
