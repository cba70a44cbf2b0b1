// Stands in for the Steamworks library; see world.h. It lays its structures out by hand, so that a
// mistake in the relay's declarations shows.

#include <algorithm>
#include <deque>
#include <map>
#include <set>

#include "common/relay_protocol.h"
#include "platform/library.h"
#include "platform/loopback_socket.h"
#include "platform/process.h"
#include "tests/doubles/steam/world.h"

namespace steam_double {
namespace {

using common::relay::Reader;
using common::relay::Writer;
using Bytes = std::vector<uint8_t>;

// The relay tells its callbacks apart by these numbers.
enum CallbackId : int32_t {
  kPresenceUpdate = 336,
  kLobbyEnter = 504,
  kLobbyChatUpdate = 506,
  kLobbyCreated = 513,
  kCallCompleted = 703,
  kSessionRequest = 1251,
};
// An identity is its type, the size of what follows and then the id: 4 + 4 bytes, which puts the
// user's id at 8.
constexpr uint32_t kOk = 1, kFailed = 2, kIdentityOfUser = 16;
constexpr size_t kIdentityBytes = 136, kUserInIdentity = 8;
constexpr uint64_t kZero = 0;

// Packs the fields one after another by the width of their types, with no padding but what is
// passed, then fills up with zeros to `size`. Block(16, kOk, 0u, lobby) has the lobby at 8;
// without the 0u it would be at 4.
template <typename... Fields>
Bytes Block(size_t size, const Fields&... fields) {
  Writer writer;
  writer.Put(fields...);
  Bytes block(writer.bytes().begin(), writer.bytes().end());
  block.resize(size);
  return block;
}

// The first bytes are what the relay is given a pointer to.
struct Message {
  // Eight bytes of pointer, four of size and four more stand before the identity, hence 16. It
  // stays zero until the message is handed to the relay.
  uint8_t header[16 + kIdentityBytes] = {};
  uint64_t sender;
  Bytes bytes;
};

// One user's end of the shared world. Lasting facts are files in `world`; notices and messages
// come by `socket` and wait in `callbacks` and `channels` until the relay asks.
struct Client {
  void Post(uint64_t to, const Writer& packet) {
    uint16_t& port = ports[to];
    // Port 0 stands for a user who has not started: the packet is dropped, and the file is read
    // again for the next one. A port once found is kept.
    if (!port) port = static_cast<uint16_t>(ReadNumber(world.User(to) / "port"));
    if (port) socket.Send(port, packet.bytes());
  }

  void Notify(const std::vector<uint64_t>& users, CallbackId id, const Bytes& block) {
    for (const uint64_t to : users) Post(to, Writer().Put(Packet::kNotice, id, std::span(block)));
  }

  void Pump() {
    uint8_t buffer[8192];
    while (const auto datagram = socket.Receive(buffer)) {
      Reader packet(datagram->bytes);
      Packet kind;
      uint64_t sender = 0;
      int32_t number;
      // `number` is the callback's id in a notice and the channel in a message, which has its
      // sender before it. A packet too short for these is skipped.
      if (!packet.Take(kind) || (kind == Packet::kMessage && !packet.Take(sender)) ||
          !packet.Take(number)) {
        continue;
      }
      Bytes rest(packet.rest().begin(), packet.rest().end());
      if (kind == Packet::kNotice) {
        callbacks.emplace_back(number, std::move(rest));
        continue;
      }
      // The insert succeeds once for a sender, so a burst of messages before the session is
      // accepted asks for it only once.
      if (!sessions.contains(sender) && asking.insert(sender).second) {
        callbacks.emplace_back(kSessionRequest, Block(kIdentityBytes, kIdentityOfUser, 8u, sender));
      }
      channels[number].push_back({{}, sender, std::move(rest)});
    }
  }

  // Queues the news that a call is done and keeps its result for GetAPICallResult. Numbers start
  // at 1, and the size in the news tells how much room the result needs.
  uint64_t Complete(CallbackId id, Bytes result) {
    callbacks.emplace_back(kCallCompleted,
                           Block(16, ++last_call, id, static_cast<uint32_t>(result.size())));
    results[last_call] = std::move(result);
    return last_call;
  }

  // The members are read after the change, so one who joins gets the notice too and one who leaves
  // does not. When owner 7 leaves a lobby of 7 and 8, it passes to 8; an empty lobby keeps its
  // last owner.
  void SetMember(uint64_t lobby, bool member) {
    const Path file = world.Lobby(lobby) / "members" / std::to_string(user);
    member ? Write(file, "") : (void)platform::Remove(file);
    const std::vector<uint64_t> members = world.Members(lobby);
    if (!member && !members.empty() && ReadNumber(world.Lobby(lobby) / "owner") == user) {
      Write(world.Lobby(lobby) / "owner", std::to_string(members.front()));
    }
    Notify(members, kLobbyChatUpdate, Block(32, lobby));
  }

  // Steam's texts are good until its next call.
  const char* Lend(std::string value) { return (lent = std::move(value)).c_str(); }

  // Members are initialised from top to bottom: `world` and `user` read files under `controls`,
  // which has to stay above them.
  Path controls = platform::ExecutableFolder() / "steam";
  World world{platform::PathFromUtf8(Read(controls / "world"))};
  uint64_t user = ReadNumber(controls / "user");
  platform::LoopbackSocket socket = *platform::LoopbackSocket::Open();
  std::vector<uint64_t> friends;
  std::map<uint64_t, uint16_t> ports;
  std::deque<std::pair<int32_t, Bytes>> callbacks;
  std::map<uint64_t, Bytes> results;
  uint64_t last_call = 0;
  std::set<uint64_t> sessions, asking;
  std::map<int, std::deque<Message>> channels;
  // Goes up by what ReceiveMessagesOnChannel hands over and down by one at each Release. Shutdown
  // writes it out, where more than 0 means that the relay kept messages.
  int unreleased_messages = 0;
  std::string lent;
};

// Made by InitFlat and ended by Shutdown; the calls that use it must come between the two.
std::unique_ptr<Client> client;

}  // namespace

#define STEAM(Result, name) PLATFORM_EXPORT Result SteamAPI_##name

STEAM(int, InitFlat)(char* message) {
  client = std::make_unique<Client>();
  if (const auto failure = platform::ReadFileText(client->controls / "fail_init")) {
    std::ranges::copy(*failure, message);
    return 1;
  }
  const std::string friends = Read(client->controls / "friends");
  for (const std::string_view line : common::SplitLines(friends)) {
    client->friends.push_back(*common::ParseInteger<uint64_t>(line));
  }
  Write(client->world.User(client->user) / "port", std::to_string(client->socket.port()));
  return 0;
}

STEAM(void, Shutdown)() {
  Write(client->controls / "unreleased_messages", std::to_string(client->unreleased_messages));
  (void)platform::Remove(client->world.User(client->user) / "port");
  client.reset();
}

// clang-format off
STEAM(void*, SteamUser_v022)() { return &client; }
// The pointer is only a token: the calls that are given it use `client` itself.
STEAM(void*, SteamFriends_v018)() { return &client; }
STEAM(void*, SteamUtils_v010)() { return &client; }
STEAM(void*, SteamMatchmaking_v009)() { return &client; }
STEAM(void*, SteamNetworkingMessages_SteamAPI_v002)() { return &client; }
STEAM(void*, SteamNetworkingUtils_SteamAPI_v004)() { return &client; }

STEAM(int32_t, GetHSteamPipe)() { return 1; }
STEAM(void, ManualDispatch_Init)() {}
STEAM(void, ManualDispatch_RunFrame)(int32_t) { client->Pump(); }
// Must follow a GetNextCallback that gave true, as it takes away the callback lent there.
STEAM(void, ManualDispatch_FreeLastCallback)(int32_t) { client->callbacks.pop_front(); }
STEAM(void, ISteamNetworkingUtils_InitRelayNetworkAccess)(void*) {}
STEAM(bool, ISteamNetworkingUtils_SetConfigValue)(void*, int, int, intptr_t, int, const void*) { return true; }

STEAM(uint64_t, ISteamUser_GetSteamID)(void*) { return client->user; }
STEAM(bool, ISteamUser_BLoggedOn)(void*) { return !platform::Exists(client->controls / "offline"); }
STEAM(int, ISteamFriends_GetFriendCount)(void*, int) { return client->friends.size(); }
STEAM(uint64_t, ISteamFriends_GetFriendByIndex)(void*, int index, int) { return client->friends[index]; }
STEAM(void, ISteamFriends_RequestFriendRichPresence)(void*, uint64_t) {}
STEAM(void, ISteamMatchmaking_LeaveLobby)(void*, uint64_t lobby) { client->SetMember(lobby, false); }
// clang-format on

STEAM(bool, ManualDispatch_GetNextCallback)(int32_t, uint8_t* callback) {
  // Held callbacks stay queued and come in their order once the file is gone.
  if (client->callbacks.empty() || platform::Exists(client->controls / "hold_callbacks"))
    return false;
  // The relay gets a pointer into the first entry of the queue, good until FreeLastCallback.
  // Callbacks added at the end meanwhile do not move it.
  const auto& [id, block] = client->callbacks.front();
  common::StoreLittle(callback + 4, id);
  common::StoreLittle(callback + 8, block.data());
  common::StoreLittle(callback + 16, static_cast<int32_t>(block.size()));
  return true;
}

STEAM(bool, ManualDispatch_GetAPICallResult)
(int32_t, uint64_t call, uint8_t* result, int, int, bool* failed) {
  // The result is taken out, so a call can be asked about once. The sizes passed are ignored:
  // `result` needs the room that the completion callback named.
  std::ranges::copy(client->results.extract(call).mapped(), result);
  *failed = false;
  return true;
}

STEAM(uint32_t, ISteamUtils_GetAppID)(void*) {
  return common::ParseInteger<uint32_t>(platform::GetEnvironment("SteamAppId").value_or(""))
      .value_or(0);
}

STEAM(const char*, ISteamFriends_GetFriendPersonaName)(void*, uint64_t user) {
  return client->Lend("Persona " + std::to_string(user));
}

STEAM(const char*, ISteamFriends_GetPersonaName)(void* self) {
  return SteamAPI_ISteamFriends_GetFriendPersonaName(self, client->user);
}

STEAM(int, ISteamFriends_GetFriendRelationship)(void*, uint64_t user) {
  return std::ranges::count(client->friends, user) ? 3 : 0;
}

// It never names the lobby, which leaves that to rich presence.
STEAM(bool, ISteamFriends_GetFriendGamePlayed)(void*, uint64_t user, uint8_t* game) {
  std::ranges::copy(Block(24, uint64_t{480}), game);
  return platform::Exists(client->world.User(user) / "port");
}

STEAM(const char*, ISteamFriends_GetFriendRichPresence)(void*, uint64_t user, const char* key) {
  return client->Lend(Read(client->world.User(user) / "presence" / key));
}

STEAM(bool, ISteamFriends_SetRichPresence)(void*, const char* key, const char* value) {
  // Written before the notice goes out, so that a friend who looks at once finds the new value.
  Write(client->world.User(client->user) / "presence" / key, value);
  client->Notify(client->friends, kPresenceUpdate, {});
  return true;
}

STEAM(void, ISteamFriends_ClearRichPresence)(void*) {
  (void)platform::RemoveTree(client->world.User(client->user) / "presence");
  client->Notify(client->friends, kPresenceUpdate, {});
}

// User 7's lobbies are 701, 702 and so on, by the number of the call.
STEAM(uint64_t, ISteamMatchmaking_CreateLobby)(void*, int, int) {
  if (platform::Exists(client->controls / "fail_create")) {
    return client->Complete(kLobbyCreated, Block(16, kFailed));
  }
  // The number that Complete is about to give: for user 7's first call, 7 * 100 + 0 + 1 = 701.
  // Joins and failed creations use up numbers too.
  const uint64_t lobby = client->user * 100 + client->last_call + 1;
  Write(client->world.Lobby(lobby) / "owner", std::to_string(client->user));
  client->SetMember(lobby, true);
  const uint64_t call = client->Complete(kLobbyCreated, Block(16, kOk, 0u, lobby));
  client->callbacks.emplace_back(kLobbyEnter, Block(24, lobby, kZero, kOk));
  return call;
}

// The entry is reported twice, as Steam does: as the call's result and as a notice.
STEAM(uint64_t, ISteamMatchmaking_JoinLobby)(void*, uint64_t lobby) {
  // A lobby without members counts as gone, even though its folder stays.
  const bool exists = !client->world.Members(lobby).empty();
  if (exists) client->SetMember(lobby, true);
  const Bytes entry = Block(24, lobby, kZero, exists ? kOk : kFailed);
  const uint64_t call = client->Complete(kLobbyEnter, entry);
  client->callbacks.emplace_back(kLobbyEnter, entry);
  return call;
}

STEAM(int, ISteamMatchmaking_GetNumLobbyMembers)(void*, uint64_t lobby) {
  return client->world.Members(lobby).size();
}

STEAM(uint64_t, ISteamMatchmaking_GetLobbyMemberByIndex)(void*, uint64_t lobby, uint32_t index) {
  const std::vector<uint64_t> members = client->world.Members(lobby);
  return index < members.size() ? members[index] : 0;
}

STEAM(uint64_t, ISteamMatchmaking_GetLobbyOwner)(void*, uint64_t lobby) {
  return ReadNumber(client->world.Lobby(lobby) / "owner");
}

STEAM(const char*, ISteamMatchmaking_GetLobbyData)(void*, uint64_t lobby, const char* key) {
  return client->Lend(Read(client->world.Lobby(lobby) / "data" / key));
}

STEAM(bool, ISteamMatchmaking_SetLobbyData)
(void*, uint64_t lobby, const char* key, const char* value) {
  Write(client->world.Lobby(lobby) / "data" / key, value);
  return true;
}

STEAM(bool, ISteamNetworkingMessages_AcceptSessionWithUser)(void*, const uint8_t* identity) {
  client->sessions.insert(common::LoadLittle<uint64_t>(identity + kUserInIdentity));
  return true;
}

STEAM(int, ISteamNetworkingMessages_SendMessageToUser)
(void*, const uint8_t* identity, const uint8_t* bytes, uint32_t size, int, int32_t channel) {
  const auto to = common::LoadLittle<uint64_t>(identity + kUserInIdentity);
  // Writing to a user accepts them as well, so their answer comes without a session request.
  client->sessions.insert(to);
  client->Post(to, Writer().Put(Packet::kMessage, client->user, channel, std::span(bytes, size)));
  // Success means that the user's port is known, not that the message has arrived.
  return client->ports[to] ? kOk : kFailed;
}

// Messages wait until their sender's session is accepted.
STEAM(int, ISteamNetworkingMessages_ReceiveMessagesOnChannel)
(void*, int channel, void** taken, int most) {
  client->Pump();
  std::deque<Message>& waiting = client->channels[channel];
  int count = 0;
  for (auto next = waiting.begin(); next != waiting.end() && count < most;) {
    if (!client->sessions.contains(next->sender)) {
      ++next;
      continue;
    }
    auto* message = new Message(std::move(*next));
    next = waiting.erase(next);
    // The header points into the message's own bytes, which the relay may read until Release. The
    // identity starts at 16, so the sender is at 24, which is 16 + kUserInIdentity.
    std::ranges::copy(Block(32, reinterpret_cast<uintptr_t>(message->bytes.data()),
                            static_cast<uint32_t>(message->bytes.size()), 0u, kIdentityOfUser, 8u,
                            message->sender),
                      message->header);
    // The message's address is also that of its header, the first member, so the relay can read
    // the header through it and Release can delete by it.
    taken[count++] = message;
  }
  client->unreleased_messages += count;
  return count;
}

STEAM(void, SteamNetworkingMessage_t_Release)(void* message) {
  delete static_cast<Message*>(message);
  --client->unreleased_messages;
}

}  // namespace steam_double
