/*
 * Checks the rules behind the options with fixed inputs: sizes and scales, the instrument a device
 * plays, picture lists, and addresses and ports. Most are plain functions from input to result;
 * the window and picture tests instead change a LauncherOptions and look at its fields afterwards.
 */
#include <gmock/gmock.h>

#include "launcher/options/online_address.h"
#include "tests/launcher/options/options_fixture.h"

namespace launcher {
namespace {

using testing::ElementsAre;
using OptionRulesTest = test::OptionsTest;

TEST_F(OptionRulesTest, AWindowSizeStaysOnlyWhileTheMonitorOffersIt) {
  LauncherOptions options = Load("window_width = 1700\nwindow_height = 950");
  EXPECT_THAT(options.display_modes,
              ElementsAre(Size{1700, 950}, Size{1600, 900}, Size{1280, 1024}, Size{1280, 720}));
  // The size from the file is offered with the others until MonitorChanged checks it again. Then
  // it falls back to kConsoleSize, and a rate of 143 becomes 120.
  options.frame_rate = 143;
  options.MonitorChanged();
  EXPECT_EQ(options.window_size, kConsoleSize);
  EXPECT_EQ(options.frame_rate, 120);
}

TEST_F(OptionRulesTest, SizesFollowTheOutputAndItsAspect) {
  using enum UpscalingQuality;
  EXPECT_EQ(AutoRenderScale({1366, 768}), (DrawScale{1, 1}));
  EXPECT_EQ(AutoRenderScale({2560, 1080}), (DrawScale{2, 2}));
  EXPECT_EQ(AutoRenderScale({7680, 4320}), (DrawScale{3, 3}));
  // The height in use, 600, is not a usual step, so it is put in its place between 720 and 540.
  EXPECT_THAT(InternalHeightChoices({1920, 1080}, kAspect16By9, 600),
              ElementsAre(0, 900, 720, 600, 540, 480, 360));
  EXPECT_EQ(InternalHeightForQuality({1280, 720}, kAspect16By9, kUltraPerformance), 240);
  // Balanced is 0.58 of each side for DLSS, 2560 * 0.58 = 1484.8, and 1/1.7 for FSR 3, 2560 / 1.7
  // = 1505.9, both rounded to the nearest pixel.
  EXPECT_EQ(SceneSize(Scaling::kDlss, {2560, 1440}, kAspect16By9, kBalanced), (Size{1485, 835}));
  EXPECT_EQ(SceneSize(Scaling::kFsr3, {2560, 1440}, kAspect16By9, kBalanced), (Size{1506, 847}));
  EXPECT_EQ(InternalResolution({3440, 1440}, 3440.0 / 1440, 0), (Size{3440, 1440}));
  // Height 0 follows the output, but 1024x768 is raised to 1280x960. A height of 100 is raised to
  // 240, and its width follows the aspect: 240 * 4 / 3 = 320.
  EXPECT_EQ(InternalResolution({1024, 768}, 4.0 / 3, 0), (Size{1280, 960}));
  EXPECT_EQ(InternalResolution({1600, 1200}, 4.0 / 3, 100), (Size{320, 240}));
  EXPECT_EQ(AspectName(2.37), "21:9");
  // 1.29 is 0.040 from 5:4 and 0.043 from 4:3, so the nearer name wins. 2.0 is close to no name
  // and is written as a number.
  EXPECT_EQ(AspectName(1.29), "5:4");
  EXPECT_EQ(AspectName(2.0), "2.00:1");
}

TEST_F(OptionRulesTest, TheLastEntryOfADeviceSaysWhatItPlays) {
  // Names ignore case and the spaces around them, and the later keyboard entry wins. A name
  // without a value plays guitar. After the colon the lowest bit counts: 3 has it, 0x2 does not.
  const std::string list = "keyboard=1, Pad=1 , Keyboard = 8:3 ,word,Kit=8:0x2";
  EXPECT_EQ(DevicePart(list, "keyboard"), Instrument::kDrums);
  EXPECT_EQ(DevicePart(list, "pad"), Instrument::kVocals);
  EXPECT_EQ(DevicePart(list, "word"), Instrument::kGuitar);
  EXPECT_TRUE(DeviceFourLaneFlag(list, "keyboard"));
  EXPECT_FALSE(DeviceFourLaneFlag(list, "Kit"));
  // Both keyboard entries and the bare word go, and the new entry is put last. Guitar without the
  // flag needs no entry, so the list below ends up empty.
  EXPECT_EQ(SetDeviceSubtype(list, "keyboard", Instrument::kDrums, true),
            "Pad=1,Kit=8:0x2,keyboard=8:1");
  EXPECT_EQ(SetDeviceSubtype("keyboard=8", "keyboard", Instrument::kGuitar, false), "");
}

TEST_F(OptionRulesTest, PictureListsIgnoreCaseAndKeepTwelveRecentOnes) {
  LauncherOptions options;
  // Thirteen names go in, the newest first, so "a" drops out. "C" then replaces "c" at the front,
  // and the last one, "b", moves before it.
  for (char name = 'a'; name <= 'm'; ++name) options.NoteRecentPicture(std::string(1, name));
  options.NoteRecentPicture("C");
  options.NoteRecentPicture(options.highway_recent.back());
  EXPECT_THAT(options.highway_recent,
              ElementsAre("b", "C", "m", "l", "k", "j", "i", "h", "g", "f", "e", "d"));

  options.ToggleFavoritePicture("Sky.png");
  options.SetHighwayPictureDarkening("Sky.png", "70");
  EXPECT_TRUE(options.IsFavoritePicture("SKY.PNG"));
  EXPECT_EQ(options.HighwayPictureDarkening("SKY.PNG"), "70");
  // The same names in another case must find the entries and remove them; an empty darkening
  // deletes its entry.
  options.ToggleFavoritePicture("sky.png");
  options.SetHighwayPictureDarkening("sky.png", "");
  EXPECT_TRUE(options.highway_favourites.empty() && options.highway_darkening.empty());
}

TEST_F(OptionRulesTest, AddressesAndPortsAreCheckedWhole) {
  // A leading zero does not mean octal: 010 is 10 and not 8. The second argument is the port for
  // an address that gives none.
  EXPECT_EQ(NormalizeIpv4Endpoint(" 010.0.0.255 ", 3074), "10.0.0.255:3074");
  EXPECT_EQ(NormalizeIpv4Endpoint("1.2.3.4:80", 3074), "1.2.3.4:80");
  for (const char* bad : {"", "1.2.3", "1.2.3.256", "1.2.3.4.5", "1.2.3.4:", "1.2.3.4:65536"}) {
    EXPECT_EQ(NormalizeIpv4Endpoint(bad, 3074), "") << bad;
  }
  // Spaces around the port are allowed, but a sign, leading zeros, trailing letters or a port
  // below 1024 give 0, which means refused.
  EXPECT_EQ(ParseListenPort(" 1024 "), 1024);
  for (const char* bad : {"1023", "003074", "+3074", "3074x"}) EXPECT_EQ(ParseListenPort(bad), 0);
}

}  // namespace
}  // namespace launcher
