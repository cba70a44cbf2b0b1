/*
 * Checks the translated texts against the English ones and the wording of play times and dates.
 * Each language other than English is compared entry by entry, so a text that is missing or has
 * lost a placeholder is reported next to its English form. The time tests build their moments from
 * local calendar fields, so they do not depend on the machine's time zone.
 */
#include "launcher/text/texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "common/utf8.h"
#include "launcher/text/time_text.h"

namespace launcher {
namespace {

// A percent sign before a space or a bracket is a unit, in a text that is never used as a format.
std::string Placeholders(const std::string& text) {
  // A percent sign counts only directly before a small letter or another percent sign. "%d of
  // %s\n" gives "%d%s\n", so the order and the line breaks are compared as well.
  static const std::regex placeholder("%[a-z%]|\r|\n");
  std::string found;
  for (std::sregex_iterator i(text.begin(), text.end(), placeholder), end; i != end; ++i) {
    found += i->str();
  }
  return found;
}

void ExpectTranslation(const auto& translated, const auto& english) {
  size_t same = 0;
  for (size_t i = 0; i < english.size(); ++i) {
    const std::string text = translated[i];
    EXPECT_TRUE(!text.empty() && common::IsValidUtf8(text)) << english[i];
    EXPECT_EQ(Placeholders(text), Placeholders(english[i])) << text;
    same += text == english[i];
  }
  // Some words are the same in two languages, so fewer than a tenth may match: of 250 texts, at
  // most 24.
  EXPECT_LT(same, english.size() / 10);
}

TEST(TextsTest, EveryLanguageIsTranslatedAndKeepsThePlaceholders) {
  for (const Language language : kLanguages) {
    if (language == Language::kEnglish) continue;
    SCOPED_TRACE(LanguageName(language));
    ExpectTranslation(LanguageTexts(language), LanguageTexts(Language::kEnglish));
    ExpectTranslation(GameTextsForLanguage(language), GameTextsForLanguage(Language::kEnglish));
    // Seven weekday names in one text are parted by six commas.
    EXPECT_EQ(std::ranges::count(std::string_view(Texts(language)[Text::kWeekdays]), ','), 6);
  }
  EXPECT_EQ(Texts(Language::kGerman).Format(Text::kStepOfFormat, 2, size_t{4}), "Schritt 2 von 4");
  EXPECT_STREQ(Texts(static_cast<Language>(2))[Text::kCancel], "Cancel");
}

TEST(TimeTextTest, PlayTimeRoundsToWhatFitsItsSize) {
  // Below an hour the minutes are rounded down, but a single second still gives 1 min. Above it,
  // 7199 s is 1.9997 h and loses its ".0", and 35820 s is 9.95 h, which becomes a whole 10.
  const std::pair<int64_t, const char*> cases[] = {
      {-5, "0 h"},     {1, "1 min"},  {3599, "59 min"}, {3600, "1 h"},
      {3960, "1.1 h"}, {7199, "2 h"}, {35640, "9.9 h"}, {35820, "10 h"}};
  for (const auto& [seconds, text] : cases) EXPECT_EQ(FormatPlayTime(Texts(), seconds), text);
  EXPECT_EQ(FormatPlayTime(Texts(Language::kGerman), 5400), "1,5 h");
}

int64_t InMarch2026(int day, int hour, int minute) {
  std::tm local = {};
  local.tm_year = 2026 - 1900;
  local.tm_mon = 2;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  // A negative value lets mktime work out whether summer time applies on that day.
  local.tm_isdst = -1;
  return std::mktime(&local);
}

TEST(TimeTextTest, DaysAreCountedByTheLocalCalendar) {
  // One minute past midnight separates calendar days from spans of 24 hours: 23:59 the day before
  // is two minutes ago and yet "yesterday", while 23:00 today is still to come and yet "today".
  const int64_t now = InMarch2026(14, 0, 1);
  EXPECT_EQ(FormatDaysAgo(Texts(), InMarch2026(14, 23, 0), now), "today");
  EXPECT_EQ(FormatDaysAgo(Texts(), InMarch2026(13, 23, 59), now), "yesterday");
  EXPECT_EQ(FormatDaysAgo(Texts(), InMarch2026(15, 0, 0), now), "03/15/2026");
  EXPECT_EQ(FormatDaysAgo(Texts(Language::kGerman), InMarch2026(12, 23, 59), now), "12.03.2026");
  EXPECT_EQ(FormatDate(now, Language::kFrench), "14/03/2026");
  EXPECT_EQ(FormatDate(-1, Language::kFrench), "");
}

}  // namespace
}  // namespace launcher
