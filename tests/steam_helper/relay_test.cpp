// The real program, against the Steam double. User 1's first lobby is 101, user 2's is 201.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "steam_helper/helper.h"
#include "tests/doubles/steam/world.h"
#include "tests/support/relay/player.h"

namespace qor::system::online::steam_helper {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using enum RelayMessageType;
using common::AsBytes;
using test::Player;
using testing::ElementsAre;
using testing::EndsWith;
using testing::IsEmpty;

// The lowest bytes of a number in the order in which a little-endian host stores them: Little(1,
// 2) is 01 00.
std::string Little(uint64_t value, size_t bytes = 8) {
  return std::string(reinterpret_cast<const char*>(&value), bytes);
}

// Text behind its length in two bytes: "Ann" becomes 03 00 and the three letters.
std::string Counted(const std::string& text) {
  return Little(text.size(), 2) + text;
}

// A hello reply that reports failure: status 2, no user, an empty name and then the reason. A
// successful one has status 1, the user's ID and name, and an empty reason.
std::string Refusal(const std::string& error) {
  return "\x02" + Little(0) + Counted("") + Counted(error);
}

class RelayTest : public testing::Test {
 protected:
  // As if Steam told `user` of something.
  void Notify(uint64_t user, int32_t id, const std::string& block) {
    // The double leaves its port number in the user's folder, so the user's program must be
    // running before this is called.
    platform::LoopbackSocket::Open()->Send(
        steam_double::ReadNumber(world_.User(user) / "port"),
        Writer().Put(steam_double::Packet::kNotice, id, AsBytes(block)).bytes());
  }

  // Declared before world_, which lives inside this folder and is built from its path.
  test::TempFolder folder_;
  steam_double::World world_{folder_.path()};
};

TEST_F(RelayTest, AnswersOnlyAWholeHelloWithItsTokenFromItsGame) {
  Player player(world_.folder, 1);
  // An unknown option and one without its value must not keep the program from starting.
  player.Start({"--other", "--port"});
  // The mark QOSL, the type 0x46 and the token 0x1F in eight bytes. The s suffix keeps the zeros,
  // at which a plain literal would be cut off.
  const std::string beacon = "QOSL\x46\x1F\0\0\0\0\0\0\0"s;
  EXPECT_EQ(player.Next(), beacon);

  const auto hello = [](uint64_t token, const std::string& name) {
    return Little(1, 4) + Little(token) + Little(0x48560001, 4) + Little(1, 4) + Little(0xAB) +
           name;
  };
  // Four hellos that must go unanswered: a wrong token, a name said to have 4 letters but holding
  // 3, one with 3000 bytes too many, and a good one from a foreign socket. Another beacon as the
  // next message proves it.
  player.Send(kHello, AsBytes(hello(0x20, Counted("Ann"))));
  player.Send(kHello, AsBytes(hello(0x1F, Little(4, 2) + "Ann")));
  player.Send(kHello, AsBytes(hello(0x1F, Counted("Ann") + std::string(3000, ' '))));
  platform::LoopbackSocket::Open()->Send(player.relay_port(),
                                         AsBytes("QOSL\x01" + hello(0x1F, Counted("Ann"))));
  EXPECT_EQ(player.Next(), beacon);

  player.Send(kHello, AsBytes(hello(0x1F, Counted("Ann"))));
  const std::string ready = "\x01" + Little(1) + Counted("Persona 1") + Counted("");
  EXPECT_EQ(player.Await(kLog), '\0' + Counted("Steam started as app 480, user 1 (\"Persona 1\")"));
  EXPECT_THAT(player.Await(kLog), EndsWith("created lobby 101"));
  // A repeated hello gets the whole state again, not just the reply, so a game that missed
  // something can ask once more.
  for (int time = 0; time < 2; ++time) {
    EXPECT_EQ(player.Await(kHelloReply), ready);
    EXPECT_EQ(player.Await(kPeers), Little(0, 2));
    EXPECT_EQ(player.Await(kLobbyState), Little(101) + Little(1));
    player.SayHello();
  }
  EXPECT_EQ(test::ReadTree(world_.User(1) / "presence"),
            (std::map<std::string, std::string>{{"connect", "+connect_lobby 101"},
                                                {"qorlith_name", "Ann"},
                                                {"qorlith_title", "48560001"},
                                                {"qorlith_xuid", "00000000000000AB"}}));
}

TEST_F(RelayTest, SaysWhySteamDidNotStartAndNeverTriesAgain) {
  const std::string library = platform::LibraryFileName(common::relay::kSteamLibrary);
  const struct {
    std::string file, contents, error;
  } kCases[] = {
      {library, "not a library", "no " + library + " next to qorsteam"},
      {"steam/fail_init", "", "Steam did not start (is it running and signed in?)"},
      {"steam/fail_init", std::string(1020, 'x'), "Steam: " + std::string(1017, 'x')},
      {"steam/offline", "", "Steam is offline"},
  };
  for (const auto& [file, contents, error] : kCases) {
    Player player(world_.folder, 1);
    test::WriteFile(player.folder() / file, contents);
    player.Start();
    for (int time = 0; time < 2; ++time) {
      player.SayHello();
      EXPECT_EQ(player.Await(kHelloReply), Refusal(error));
      // Takes the cause away after the first reply. The second hello must get the same refusal,
      // which shows that Steam is not tried again.
      ASSERT_FALSE(platform::Remove(player.folder() / file));
    }
  }

  Player newer(world_.folder, 1);
  newer.Start();
  newer.Await(kBeacon);
  // The leading 2 is the protocol version, where an ordinary hello has 1. The proper hello after
  // it is refused as well, as the first one settled the matter.
  newer.Send(kHello, 2u, Player::kToken, 0u, 0u, uint64_t{1}, "");
  newer.SayHello();
  for (int time = 0; time < 2; ++time) {
    EXPECT_EQ(newer.Await(kHelloReply), Refusal("the game and qorsteam are of different versions"));
  }
}

TEST_F(RelayTest, FriendsFindInviteAndReachEachOther) {
  Player ann(world_.folder, 1, {2}), bob(world_.folder, 2, {1});
  ann.GoOnline();
  bob.GoOnline();
  // One peer in the list: user 2, the game's own ID 0xAB, the player's name, the Steam name and
  // the lobby, 201.
  const std::string bob_listed = Little(1, 2) + Little(2) + Little(0xAB) + Counted("Player") +
                                 Counted("Persona 2") + Little(201);
  // Lists sent before Bob is fully known differ from this one, so they are skipped.
  while (ann.Await(kPeers) != bob_listed) {
  }

  ann.Send(kInvite, uint64_t{2}, AsBytes("come"));
  ann.AwaitLog("invite to Steam user 2 sent");
  EXPECT_EQ(bob.Await(kInviteReceived), Little(1) + Little(101) + "come");
  bob.Send(kJoin, uint64_t{101});
  EXPECT_EQ(bob.Await(kLobbyState), Little(101) + Little(1));
  // Joining Ann's lobby must take Bob out of his own.
  EXPECT_THAT(world_.Members(201), IsEmpty());

  // With the 5 bytes of mark and type and the 8 of the user ID, this fills a datagram of 2048
  // bytes.
  const std::string longest(2035, '\xA5');
  bob.Send(kSend, uint64_t{1}, AsBytes(longest));
  EXPECT_EQ(ann.Await(kMessage), Little(2) + longest);

  ann.Send(kQuit);
  EXPECT_EQ(ann.relay().Wait(), 0u);
  // Ann's departure passes the lobby on: its number stays 101 and its owner becomes user 2.
  EXPECT_EQ(bob.Await(kLobbyState), Little(101) + Little(2));
  EXPECT_FALSE(platform::Exists(world_.User(1) / "presence"));
  EXPECT_EQ(test::ReadFile(ann.Control("unreleased_messages")), "0");
}

TEST_F(RelayTest, AStrangerIsHeardOnlyWhileInTheLobby) {
  // Only Ann and the pal are friends. The guest and the stranger can reach her through a shared
  // lobby alone.
  Player ann(world_.folder, 1, {4}), guest(world_.folder, 2), stranger(world_.folder, 3);
  Player pal(world_.folder, 4, {1});
  for (Player* player : {&ann, &guest, &stranger, &pal}) player->GoOnline();
  stranger.Send(kSend, uint64_t{1}, AsBytes("psst"));
  ann.AwaitLog("a message from Steam user 3, neither a friend nor in the lobby: ignored");

  // The block is the friend's ID in 8 bytes and a text field of 256: 18 characters of command and
  // 238 zeros.
  Notify(2, 337, Little(1) + "+connect_lobby 101" + std::string(238, '\0'));
  guest.AwaitLog("joining lobby 101: the player chose to join in Steam");
  guest.AwaitLog("joined lobby 101");
  guest.Send(kSend, uint64_t{1}, AsBytes("inside"));
  EXPECT_EQ(ann.Await(kMessage), Little(2) + "inside");

  // The failed join costs the guest his place in lobby 101, and he gets a new lobby of his own.
  // From here on he is a stranger to Ann again.
  guest.Send(kJoin, uint64_t{999});
  guest.AwaitLog("could not join lobby 999; a lobby of this game's own");
  guest.AwaitLog("created lobby");
  guest.Send(kSend, uint64_t{1}, AsBytes("outside"));
  guest.Send(kInvite, uint64_t{1});
  guest.AwaitLog("invite to Steam user 1 sent");
  // Sent only after the guest's log shows his invite on its way. As the pal's message and invite
  // are the next that Ann receives, the guest's must have been dropped.
  pal.Send(kSend, uint64_t{1}, AsBytes("after"));
  pal.Send(kInvite, uint64_t{1});
  EXPECT_EQ(ann.Await(kMessage), Little(4) + "after");
  EXPECT_EQ(ann.Await(kInviteReceived), Little(4) + Little(401));
}

TEST_F(RelayTest, AnotherVersionsLobbyIsLeftThoughItsEntryIsReportedTwice) {
  Player ann(world_.folder, 1), bob(world_.folder, 2);
  // Ann's lobby carries protocol 7 in its data, by which Bob can tell that it is not for him.
  ann.GoOnline(/*protocol=*/7);
  bob.GoOnline();
  bob.Send(kJoin, uint64_t{101});
  bob.AwaitLog("lobby 101 is another game's or another version's: left");
  EXPECT_THAT(bob.Await(kLog), EndsWith("created lobby 203"));
  EXPECT_THAT(world_.Members(101), ElementsAre(1));
  EXPECT_EQ(test::ReadFile(world_.Lobby(101) / "data" / "qorlith_protocol"), "7");
}

TEST_F(RelayTest, AJoinOutlivesTheCreationThatItAbandoned) {
  Player ann(world_.folder, 1);
  ann.GoOnline();
  // User 2's lobby creation fails and user 3's succeeds. Both must end up in lobby 101, with
  // nobody left in the lobby that was abandoned.
  for (const uint64_t user : {2, 3}) {
    Player joiner(world_.folder, user);
    if (user == 2) test::WriteFile(joiner.Control("fail_create"), "");
    // Has to exist before the program starts, so that the result of its lobby creation is held
    // back while the invite and the join are sent.
    test::WriteFile(joiner.Control("hold_callbacks"), "");
    joiner.Start();
    joiner.SayHello();
    joiner.Send(kInvite, uint64_t{1});
    joiner.AwaitLog("an invite with no lobby yet: not sent");
    joiner.Send(kJoin, uint64_t{101});
    joiner.AwaitLog("joining lobby 101: the player accepted an invite");
    ASSERT_FALSE(platform::Remove(joiner.Control("hold_callbacks")));
    // The very next log line is about the join, so the late result of the creation goes
    // unmentioned.
    EXPECT_THAT(joiner.Await(kLog), EndsWith("joined lobby 101"));
    EXPECT_THAT(world_.Members(user * 100 + 1), IsEmpty());
  }
}

TEST_F(RelayTest, EndsWithItsParent) {
  auto parent = platform::ChildProcess::Start(
      {platform::ExecutableFolder() / platform::ProgramFileName("platform_test_child"),
       {"beat"},
       folder_.path()});
  ASSERT_TRUE(parent);
  const std::vector<std::string> watch = {"--parent", std::to_string(parent->id())};
  Player player(world_.folder, 1);
  player.Start(watch);
  player.SayHello();
  player.AwaitLog("created lobby 101");
  // Ends the parent without any word to the relay, which must notice by itself, leave its lobby
  // and exit with 0.
  parent->Kill();
  EXPECT_EQ(player.relay().Wait(), 0u);
  EXPECT_THAT(world_.Members(101), IsEmpty());

  Player late(world_.folder, 2);
  // A parent that cannot be found counts as one that has ended, so the program must not stay
  // running.
  late.Start({"--parent", "999999996"});
  EXPECT_EQ(late.relay().WaitFor(60s), 0u);
}

// The loop runs in this process, on a clock that only the test moves.
TEST_F(RelayTest, RetriesACreationAndForgetsASilentPeerInTime) {
  const platform::Path here = platform::ExecutableFolder();
  test::InstallSteamDouble(here, world_.folder, 1, {2});
  test::WriteFile(here / "steam" / "fail_create", "");
  test::GameSocket game;
  std::atomic<Time> now = Time(1h);
  std::atomic<int> passes = 0;
  const auto advance = [&](Time time) {
    now = now.load() + time;
    // Returns after the loop has read the clock three more times, so it has seen the new time
    // before the test goes on.
    for (const int end = passes + 3; passes < end;) std::this_thread::yield();
  };
  const auto backend = MakeSteamBackend(here);
  Helper helper(*backend, {game.port(), game.kToken, {}, [&] { return ++passes, now.load(); }});
  std::atomic<bool> stop = false;
  std::jthread loop([&] { helper.Run(&stop); });
  // Its deleter runs even for a null pointer. Declared after the loop, it is destroyed first and
  // sets stop before the thread is joined, also when an assertion leaves the test early. Otherwise
  // the join would wait for ever.
  const std::shared_ptr<void> stopper(nullptr, [&](void*) { stop = true; });

  game.SayHello();
  game.AwaitLog("could not create a Steam lobby; trying again in 10 s");
  ASSERT_FALSE(platform::Remove(here / "steam" / "fail_create"));
  // 9990 ms is just short of the 10 s pause, so no lobby may exist yet. The next 10 ms complete
  // it.
  advance(9990ms);
  EXPECT_FALSE(platform::Exists(world_.folder / "lobbies"));
  advance(10ms);
  advance(10ms);
  game.AwaitLog("created lobby");

  Player bob(world_.folder, 2, {1});
  bob.GoOnline();
  // Killed, so Bob cannot say goodbye. Only his silence can tell the helper that he is gone.
  bob.relay().Kill();
  ASSERT_FALSE(platform::RemoveTree(world_.User(2)));
  advance(10ms);
  advance(10ms);
  game.AwaitLog("Steam user 2 (\"Persona 2\") is in this game");
  advance(15s);
  game.SayHello();
  // One reply belongs to the first hello and one to the hello just sent. Once both are in, the
  // loop has worked past the 15 s, and an empty log shows that Bob still counts as present.
  for (int time = 0; time < 2; ++time) game.Await(kHelloReply);
  EXPECT_EQ(game.CountWaiting(kLog), 0u);
  // Makes 17 s of silence, which is enough for him to be forgotten.
  advance(2s);
  game.AwaitLog("Steam user 2 no longer heard from");
}

}  // namespace
}  // namespace qor::system::online::steam_helper
