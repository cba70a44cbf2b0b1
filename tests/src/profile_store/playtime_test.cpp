/*
 * Checks how WritePlaytime adds one span of play, given in Unix seconds, to a game's TOML file,
 * and how ReadPlaytime reads the sums back. The tests seed the file or let the first write make
 * it, add a span, then compare totals, seconds per day and sessions. Days are cut at local
 * midnight, so the results depend on the process's time zone, which the fixture sets before each
 * test. The bool argument decides whether the span also counts as a session.
 */
#include "src/profile_store/playtime.h"

#include <ctime>
#include <limits>
#include <string_view>

#include "platform/files.h"

#include "tests/src/profile_store/store_fixture.h"

namespace profile_store {
namespace {

class PlaytimeTest : public StoreFixture {
 protected:
  // The profile's folder is there; its games folder is made with the first file.
  PlaytimeTest() {
    // The zone stays in the environment after a test, so each one starts again from UTC even when
    // the one before chose EST5EDT.
    SetTimeZone("UTC0");
    EXPECT_FALSE(platform::CreateFolders(root_));
  }

  static void SetTimeZone(const std::string& zone) {
    platform::SetEnvironment("TZ", zone);
    // POSIX does not oblige localtime_r to look at TZ again, so the change is announced here.
    tzset();
  }

  const platform::Path file_ = root_ / "games/4856000A.toml";
};

TEST_F(PlaytimeTest, ASpanIsSplitAtMidnight) {
  // A span without length is refused and leaves no trace: below, first is not 5 and sessions is 1.
  EXPECT_FALSE(WritePlaytime(root_, kTitle, 5, 5, true));
  // 1700006400 is midnight in UTC, so 30 of the 60 seconds fall on each side.
  ASSERT_TRUE(WritePlaytime(root_, kTitle, 1700006370, 1700006430, true));
  EXPECT_EQ(test::ReadFile(file_),
            R"(# The time played in this game with this profile, counted by its launcher.
seconds = 60
first = 1700006370
last = 1700006430
sessions = 1

[days]
"2023-11-14" = 30
"2023-11-15" = 30
)");
}

TEST_F(PlaytimeTest, DaylightSavingDaysHave23And25Hours) {
  SetTimeZone("EST5EDT");
  // Local midnight moves from 05:00 to 04:00 UTC, so the day lasts 1678680000 - 1678597200 = 82800
  // seconds.
  ASSERT_TRUE(WritePlaytime(root_, kTitle, 1678500000, 1678700000, true));
  ASSERT_TRUE(WritePlaytime(root_, kTitle, 1699100000, 1699300000, false));
  Playtime playtime = ReadPlaytime(file_);
  EXPECT_EQ(playtime.days["2023-03-12"], 82800);
  EXPECT_EQ(playtime.days["2023-11-05"], 90000);
}

TEST_F(PlaytimeTest, ASpanAddsToWhatTheFileHolds) {
  test::WriteFile(file_,
                  "seconds = 100\nfirst = 7\nlast = 1800000000\nsessions = 2.0\n"
                  "[days]\nodd = 1\nbad = 'x'\n2023-11-14 = 99\n");
  // The ten seconds make 100 into 110 and 99 into 109. The later last stays, false adds no
  // session, and the day that is not a number is dropped.
  ASSERT_TRUE(WritePlaytime(root_, kTitle, 1700000000, 1700000010, false));
  const Playtime playtime = ReadPlaytime(file_);
  EXPECT_EQ(playtime.seconds, 110);
  EXPECT_EQ(playtime.first, 7);
  EXPECT_EQ(playtime.last, 1800000000);
  EXPECT_EQ(playtime.sessions, 2);
  EXPECT_EQ(playtime.days, (std::map<std::string, int64_t>{{"2023-11-14", 109}, {"odd", 1}}));
}

// A file edited by hand may hold counts that one more span would carry past their type's limit.
TEST_F(PlaytimeTest, CountsAtTheirLimitStayThere) {
  constexpr int64_t kMost = std::numeric_limits<int64_t>::max();
  constexpr int32_t kMostSessions = std::numeric_limits<int32_t>::max();
  struct Case {
    std::string_view file;
    int64_t seconds;
    int64_t day;  // 2023-11-14, the span's day.
    int32_t sessions;
  };
  // The first total has room for 7 of the 90 seconds, so it stops at the limit instead of
  // wrapping.
  const Case cases[] = {
      {"seconds = 9223372036854775800\n", kMost, 90, 1},
      {"seconds = 5\n[days]\n2023-11-14 = 9223372036854775807\n", 95, kMost, 1},
      {"sessions = 2147483647\n", 90, 90, kMostSessions},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.file);
    test::WriteFile(file_, test.file);
    ASSERT_TRUE(WritePlaytime(root_, kTitle, 1700000000, 1700000090, true));
    const Playtime playtime = ReadPlaytime(file_);
    EXPECT_EQ(playtime.seconds, test.seconds);
    EXPECT_EQ(playtime.days, (std::map<std::string, int64_t>{{"2023-11-14", test.day}}));
    EXPECT_EQ(playtime.sessions, test.sessions);
    EXPECT_EQ(playtime.last, 1700000090);
  }
}

TEST_F(PlaytimeTest, AFileThatIsNotTomlIsKeptBesideTheNewOne) {
  platform::Path damaged = file_;
  damaged += ".damaged";
  platform::Path second = file_;
  second += ".damaged-2";
  // The second text must not overwrite the first one's kept copy, hence the numbered name.
  for (const char* text : {"seconds = = 5", "[days"}) {
    test::WriteFile(file_, text);
    platform::Path kept;
    ASSERT_TRUE(WritePlaytime(root_, kTitle, 1700000000, 1700000010, true, &kept));
    EXPECT_EQ(ReadPlaytime(file_).seconds, 10);
    EXPECT_EQ(test::ReadFile(kept), text);
  }
  EXPECT_EQ(test::ReadFile(damaged), "seconds = = 5");
  EXPECT_EQ(test::ReadFile(second), "[days");

  platform::Path kept;
  ASSERT_TRUE(WritePlaytime(root_, kTitle, 1700000010, 1700000020, false, &kept));
  EXPECT_TRUE(kept.empty()) << "a sound file is kept nowhere";
}

}  // namespace
}  // namespace profile_store
