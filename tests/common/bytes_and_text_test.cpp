/*
 * Checks the text and byte helpers on short literals. Each test calls the functions directly and
 * compares whole results, so the tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "common/byte_reader.h"
#include "common/crc32.h"
#include "common/strings.h"
#include "common/utf8.h"

namespace common {
namespace {

TEST(Utf8Test, RefusesEveryMalformedKind) {
  EXPECT_TRUE(IsValidUtf8("aé音🎸\xF4\x8F\xBF\xBF"));
  for (const char* text : {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80",
                           "\xE9", "\xE2\x82", "\xF8\x88\x80\x80\x80"}) {
    EXPECT_FALSE(IsValidUtf8(text)) << testing::PrintToString(text);
  }
  EXPECT_EQ(ToValidUtf8("caf\xE9!"), "caf\uFFFD!");
}

TEST(Utf8Test, CutsOnlyBetweenCharacters) {
  EXPECT_EQ(CountCodePoints("aé音🎸"), 4u);
  EXPECT_EQ(FirstCodePoints("aé音🎸", 3), "aé音");
  // In UTF-8 these characters take 1, 2, 3 and 4 bytes, so they end at bytes 1, 3, 6 and 10. A
  // limit of 5 falls inside the third, which is dropped whole; a limit of 6 just admits it.
  EXPECT_EQ(CutToBytes("aé音🎸", 5), "aé");
  EXPECT_EQ(CutToBytes("aé音🎸", 6), "aé音");
}

TEST(Utf8Test, ConvertsSurrogatePairsAndReplacesLoneOnes) {
  EXPECT_EQ(Utf8ToUtf16("aé音🎸"), u"aé音🎸");
  EXPECT_EQ(Utf16ToUtf8(u"aé音🎸"), "aé音🎸");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{0xD83C, u'a', 0xDC00}), "\uFFFDa\uFFFD");
}

TEST(StringsTest, SplitsLinesAndParsesOnlyWholeNumbers) {
  EXPECT_EQ(SplitLines("a\r\n\nb"), (std::vector<std::string_view>{"a", "", "b"}));
  EXPECT_EQ(SplitLines("a\n").size(), 1u);
  EXPECT_EQ(ParseInteger<uint16_t>("ffff", 16), 65535);
  for (const char* text : {"", "70000", "12x", "-1"}) {
    EXPECT_EQ(ParseInteger<uint16_t>(text), std::nullopt) << text;
  }
}

TEST(ByteReaderTest, ReadsBothOrdersAndNeverPastTheEnd) {
  const ByteReader reader(AsBytes("\x01\x02\x03\x04\x05"));
  EXPECT_EQ(reader.BigU32(1), 0x02030405u);
  EXPECT_EQ(reader.LittleU16(0), 0x0201);
  EXPECT_EQ(reader.BigU32(2), std::nullopt);
  // Adding the four bytes to this offset wraps round to 2, which a check of offset plus size
  // against the length would let through.
  EXPECT_EQ(reader.BigU32(UINT64_MAX - 1), std::nullopt);
  EXPECT_FALSE(reader.Bytes(2, UINT64_MAX));
}

TEST(Crc32Test, GivesTheCheckValueInAnyPieces) {
  EXPECT_EQ(Crc32(AsBytes("123456789")), 0xCBF43926u);
  // The second argument carries the sum of the bytes before, and an empty piece in between must
  // hand it on unchanged.
  EXPECT_EQ(Crc32(AsBytes("6789"), Crc32({}, Crc32(AsBytes("12345")))), 0xCBF43926u);
}

}  // namespace
}  // namespace common
