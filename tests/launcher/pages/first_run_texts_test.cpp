/*
 * Checks small text helpers of the install and play pages by calling them directly, with no
 * launcher or window behind them.
 */
#include <gtest/gtest.h>

#include "launcher/pages/install/install_page.h"
#include "launcher/pages/play/play_page.h"

namespace launcher {
namespace {

TEST(InstallPage, EachRejectionSaysWhatTheImageHolds) {
  using enum IsoCheck::Status;
  const struct {
    IsoCheck::Status status;
    const char* heading;
    const char* detected;
  } cases[] = {
      {kCannotRead, "The file cannot be read", "None (not an Xbox 360 disc)"},
      {kNoVolume, "This ISO is not the right game", "None (not an Xbox 360 disc)"},
      {kNoExecutable, "This ISO is not the right game", "No default.xex"},
      {kOtherTitle, "This ISO is not the right game", "Title ID 0000ABCD"},
      {kOtherBuild, "This version of the game is not supported",
       "Corvandel: Ostrevan (CRC 00C0FFEE)"},
  };
  for (const auto& c : cases) {
    // The same two numbers go in for each status, so the status alone picks what is shown. Both
    // are padded to eight hexadecimal digits: 0xABCD reads 0000ABCD and 0xC0FFEE reads 00C0FFEE.
    const Rejection rejection =
        DescribeRejection(Texts(), {.status = c.status, .title_id = 0xABCD, .crc32 = 0xC0FFEE});
    EXPECT_EQ(rejection.heading, c.heading);
    EXPECT_EQ(rejection.detected, c.detected);
  }
}

TEST(InstallPage, SizesHaveTheLanguagesDecimalSign) {
  // 7,220,319,995 / 2^30 is about 6.72, shown with one decimal.
  EXPECT_EQ(FormatGiB(Texts(), 7'220'319'995), "6.7");
  // The shift is done in 64 bits because 2 << 30 does not fit a 32-bit int.
  EXPECT_EQ(FormatGiB(Texts(Language::kGerman), uint64_t{2} << 30), "2,0");
}

TEST(PlayPage, CrashCodesAreShownInHexadecimal) {
  // 65535 is the last code shown in decimal; from 65536 on, codes get eight hexadecimal digits.
  EXPECT_EQ(FormatExitCode(65535), "65535");
  EXPECT_EQ(FormatExitCode(65536), "0x00010000");
  EXPECT_EQ(FormatExitCode(3221225477), "0xC0000005");
}

}  // namespace
}  // namespace launcher
