// The relay's readers: the game's datagrams, and the messages and events that come from Steam,
// all played into one session against a backend that the input drives.
//
// The input is a run of records, each a kind byte and its fields:
//   0 datagram   u16 size, the datagram as the game sends it
//   1 game data  u64 sender, u16 size, bytes  (from a Steam user, on the games' channel)
//   2 relay      u64 sender, u16 size, bytes  (from another relay)
//   3 event      u8 which, u64 argument       (a callback of Steam's)
//   4 time       u16 milliseconds, then a pass of the loop

#include <algorithm>
#include <deque>
#include <optional>

#include "common/relay_protocol.h"
#include "steam_helper/game_link.h"
#include "steam_helper/session.h"
#include "tests/fuzz/targets.h"

namespace fuzz {
namespace {

namespace relay = qor::system::online::steam_helper;
using common::relay::Reader;
using common::relay::RelayMessageType;
using common::relay::Writer;

struct Message {
  uint64_t sender;
  Bytes bytes;
};

// Friends have odd ids, lobby members ids divisible by three.
class ScriptedBackend final : public relay::Backend {
 public:
  std::deque<Message> channels[2];
  std::deque<std::pair<uint8_t, uint64_t>> events;

  bool Init(std::string&) override { return true; }
  void Shutdown() override {}
  uint64_t SteamId() override { return 7; }
  std::string PersonaName() override { return "Ann"; }
  void RunCallbacks(const Events& on) override {
    for (const auto& [which, argument] : events) {
      switch (which % 5) {
        case 0:
          on.on_lobby_result(argument & 1, argument >> 1);
          break;
        case 1:
          on.on_lobby_changed(argument);
          break;
        case 2:
          on.on_join_requested(argument);
          break;
        case 3:
          on.on_session_request(argument);
          break;
        default:
          on.on_presence_changed();
          break;
      }
    }
    events.clear();
  }
  bool SetRichPresence(const char*, const std::string&) override { return true; }
  void CreateLobby(int) override {}
  void JoinLobby(uint64_t) override {}
  void LeaveLobby(uint64_t) override {}
  uint64_t LobbyOwner(uint64_t lobby) override { return lobby / 2; }
  std::string LobbyData(uint64_t lobby, const char*) override { return std::to_string(lobby); }
  bool SetLobbyData(uint64_t, const char*, const std::string&) override { return true; }
  bool IsLobbyMember(uint64_t, uint64_t user) override { return user % 3 == 0; }
  bool IsFriend(uint64_t user) override { return user % 2 == 1; }
  std::vector<relay::FriendInApp> FriendsInApp() override {
    return {{.steam_id = 9, .persona = "Bob", .lobby = 12}};
  }
  std::string FriendRichPresence(uint64_t user, const char*) override {
    return std::to_string(user);
  }
  void RequestFriendRichPresence(uint64_t) override {}
  bool SendTo(uint64_t user, int, std::span<const uint8_t>, bool) override { return user != 0; }
  void Receive(int channel, const MessageHandler& handler) override {
    auto& queue = channels[channel == relay::kRelayChannel];
    for (const Message& message : queue) handler(message.sender, message.bytes);
    queue.clear();
  }
  void AcceptSession(uint64_t) override {}
};

// The game's datagram, as the relay's loop hands it to the session. It carries no token: the loop
// takes datagrams from the game's port alone.
void HandleDatagram(relay::Session& session, Reader datagram) {
  if (const auto type = datagram.TakeHeader()) session.OnDatagram(*type, datagram);
}

platform::LoopbackSocket OpenSocket() {
  auto opened = platform::LoopbackSocket::Open();
  Expect(bool(opened), "a loopback socket opens");
  return std::move(*opened);
}

const platform::LoopbackSocket& GameSocket() {
  static const platform::LoopbackSocket socket = OpenSocket();
  return socket;
}

const relay::GameLink& RelayLink() {
  static const relay::GameLink link{
      .socket = OpenSocket(), .port = GameSocket().port(), .token = 0x1F};
  return link;
}

// What the relay sent to the game, dropped.
void DrainGameSocket() {
  std::vector<uint8_t> buffer(1 << 16);
  while (GameSocket().Receive(buffer)) {
  }
}

void RunRelayDatagram(std::span<const uint8_t> input) {
  ScriptedBackend backend;
  relay::Time now{};
  {
    relay::Session session(backend, RelayLink(),
                           {.title = 0x48560001, .protocol = 1, .xuid = 0xAB});
    Reader records(input);
    uint8_t kind;
    while (records.Take(kind)) {
      uint64_t sender = 0;
      uint16_t size = 0;
      uint8_t which;
      switch (kind % 5) {
        case 0:
          if (!records.Take(size) || size > records.rest().size()) break;
          HandleDatagram(session, Reader(records.rest().first(size)));
          records = Reader(records.rest().subspan(size));
          break;
        case 1:
        case 2:
          if (!records.Take(sender, size) || size > records.rest().size()) break;
          backend.channels[kind % 5 - 1].push_back(
              {sender, Bytes(records.rest().begin(), records.rest().begin() + size)});
          records = Reader(records.rest().subspan(size));
          break;
        case 3:
          if (records.Take(which, sender)) backend.events.emplace_back(which, sender);
          break;
        default:
          if (!records.Take(size)) break;
          now += std::chrono::milliseconds(size);
          session.Poll(now);
      }
    }
    session.Poll(now + std::chrono::seconds(1));
  }
  DrainGameSocket();
}

template <typename... Fields>
void Put(Bytes& bytes, const Fields&... fields) {
  Writer writer;
  const auto written = writer.Put(fields...).bytes();
  bytes.insert(bytes.end(), written.begin(), written.end());
}

void PutDatagram(Bytes& bytes, RelayMessageType type, std::span<const uint8_t> fields) {
  Writer datagram = Writer::Datagram(type);
  datagram.Put(fields);
  Put(bytes, uint8_t{0}, static_cast<uint16_t>(datagram.bytes().size()), datagram.bytes());
}

void PutMessage(Bytes& bytes, uint8_t channel, uint64_t sender, std::span<const uint8_t> message) {
  Put(bytes, channel, sender, static_cast<uint16_t>(message.size()), message);
}

std::vector<Bytes> RelayDatagramSeeds() {
  Bytes seed;
  Put(seed, uint8_t{3}, uint8_t{0}, uint64_t{2 * 100 + 1});  // Our lobby, 100, is made.
  Put(seed, uint8_t{4}, uint16_t{20});
  PutDatagram(seed, RelayMessageType::kSend, Writer().Put(uint64_t{9}, "notes").bytes());
  PutDatagram(seed, RelayMessageType::kInvite, Writer().Put(uint64_t{9}, "come").bytes());
  PutDatagram(seed, RelayMessageType::kJoin, Writer().Put(uint64_t{12}).bytes());
  PutMessage(seed, 1, 9, common::AsBytes("game data"));
  PutMessage(seed, 2, 9,
             Writer()
                 .Put(relay::HelperMessageKind::kAnnounce, uint32_t{0x48560001}, uint64_t{0xCD},
                      uint64_t{12}, "Bob", "bob")
                 .bytes());
  PutMessage(seed, 2, 9,
             Writer().Put(relay::HelperMessageKind::kInvite, uint64_t{12}, "x").bytes());
  Put(seed, uint8_t{3}, uint8_t{3}, uint64_t{9}, uint8_t{4}, uint64_t{0});
  Put(seed, uint8_t{4}, uint16_t{5000});
  return {seed};
}

// The game's HELLO, header and all, as the relay's loop reads it before there is a session.
Writer HelloDatagram(const relay::Hello& hello) {
  const relay::GameIdentity& game = hello.game;
  Writer datagram = Writer::Datagram(RelayMessageType::kHello);
  datagram.Put(hello.version, hello.token, game.title, game.protocol, game.xuid, game.name);
  return datagram;
}

void RunRelayHello(std::span<const uint8_t> input) {
  Reader datagram(input);
  if (datagram.TakeHeader() != RelayMessageType::kHello) return;
  const std::optional<relay::Hello> hello = relay::ReadHello(datagram);
  if (!hello) return;
  Expect(hello->game.TitleText().size() == 8, "a title is eight digits");
  if (hello->game.name.size() > common::relay::kLongestWrittenString) return;
  const Writer written = HelloDatagram(*hello);
  Expect(written.bytes().size() <= input.size() &&
             std::ranges::equal(written.bytes(), input.first(written.bytes().size())),
         "a HELLO writes again as it was read");
}

std::vector<Bytes> RelayHelloSeeds() {
  std::vector<Bytes> seeds;
  for (const char* name : {"Ann", ""}) {
    const Writer datagram =
        HelloDatagram({.version = common::relay::kVersion,
                       .token = 0x1F,
                       .game = {.title = 0x48560001, .protocol = 1, .xuid = 0xAB, .name = name}});
    seeds.emplace_back(datagram.bytes().begin(), datagram.bytes().end());
  }
  return seeds;
}

}  // namespace

const Target kRelayDatagramTarget = {"relay_datagram", RunRelayDatagram, RelayDatagramSeeds};
const Target kRelayHelloTarget = {"relay_hello", RunRelayHello, RelayHelloSeeds};

}  // namespace fuzz
