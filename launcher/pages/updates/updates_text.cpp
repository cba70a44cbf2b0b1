/*
 * Turns the time of the last check and a release's timestamp into dates in the player's language,
 * the latter by way of Unix seconds.
 */
#include "launcher/pages/updates/updates_text.h"

#include <cstdio>

#include "launcher/text/time_text.h"
#include "platform/local_time.h"

namespace launcher {
namespace {

constexpr size_t kDateBytes = 10;
constexpr int64_t kSecondsPerDay = 86'400;

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
  // January and February count as the end of the year before, which puts the leap day last. So
  // 1970-01-01 becomes year 1969, day 306, and the sum comes to 0.
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto year_of_era = static_cast<unsigned>(year - era * 400);
  const unsigned day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146'097 + static_cast<int64_t>(day_of_era) - 719'468;
}

}  // namespace

std::string LastCheckText(const Texts& texts, int64_t last_check) {
  if (last_check <= 0) return texts[Text::kNever];
  return FormatDate(last_check, texts.language()) + platform::FormatLocalTime(last_check, " %H:%M");
}

std::string PublishedDateText(std::string_view published_at, Language language) {
  const std::string text(published_at);
  int year = 0, month = 0, day = 0, hours = 0, minutes = 0, seconds = 0;
  // All six numbers must be read; what follows the seconds is ignored. A bare date yields three
  // and is returned as it stands.
  if (std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d", &year, &month, &day, &hours, &minutes,
                  &seconds) != 6 ||
      month < 1 || month > 12 || day < 1 || day > 31) {
    return text.substr(0, kDateBytes);
  }
  const int64_t time =
      DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) *
          kSecondsPerDay +
      hours * 3600 + minutes * 60 + seconds;
  return FormatDate(time, language);
}

}  // namespace launcher
