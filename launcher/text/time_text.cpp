/*
 * Turns play times and instants into short texts for the player. Dates go through the local
 * calendar, and FormatDaysAgo falls back to FormatDate when neither "today" nor "yesterday" fits.
 */
#include "launcher/text/time_text.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/local_time.h"

namespace launcher {
namespace {

constexpr int64_t kSecondsPerMinute = 60;
constexpr int64_t kSecondsPerHour = 3600;
constexpr int kTmBaseYear = 1900;

// From here on, tenths would round to "10.0".
constexpr double kWholeHoursFrom = 9.95;

std::optional<std::chrono::sys_days> LocalDay(int64_t time) {
  using namespace std::chrono;
  const auto local = platform::ToLocalTime(time);
  if (!local) return std::nullopt;
  // Dropping the time of day makes differences whole days, even across a daylight-saving change of
  // 23 or 25 hours.
  return sys_days(year(local->tm_year + kTmBaseYear) / (local->tm_mon + 1) / local->tm_mday);
}

}  // namespace

std::string FormatPlayTime(const Texts& texts, int64_t seconds) {
  if (seconds <= 0) return "0 h";
  if (seconds < kSecondsPerHour) {
    // Minutes are cut, not rounded, so 3599 s stays "59 min"; anything under a minute shows as 1.
    return fmt::format("{} min", std::max<int64_t>(seconds / kSecondsPerMinute, 1));
  }
  const double hours = static_cast<double>(seconds) / kSecondsPerHour;
  if (hours >= kWholeHoursFrom) return fmt::format("{} h", std::llround(hours));
  // 5400 s are 15 tenths and read "1.5 h"; 7200 s are 20 and read "2 h", without a decimal.
  const long tenths = std::lround(hours * 10);
  if (tenths % 10 == 0) return fmt::format("{} h", tenths / 10);
  return fmt::format("{}{}{} h", tenths / 10, texts[Text::kDecimalSign], tenths % 10);
}

std::string FormatDate(int64_t time, Language language) {
  const auto local = platform::ToLocalTime(time);
  if (time < 0 || !local) return {};
  const int day = local->tm_mday;
  const int month = local->tm_mon + 1;
  const int year = local->tm_year + kTmBaseYear;
  switch (language) {
    case Language::kGerman:
      return fmt::format("{:02}.{:02}.{:04}", day, month, year);
    case Language::kEnglish:
      return fmt::format("{:02}/{:02}/{:04}", month, day, year);
    default:
      return fmt::format("{:02}/{:02}/{:04}", day, month, year);
  }
}

std::optional<int> CalendarDaysAgo(int64_t time, int64_t now) {
  const auto then = LocalDay(time);
  const auto today = LocalDay(now);
  if (!then || !today) return std::nullopt;
  // From 23:59 to 00:01 is 1, though only two minutes passed.
  return static_cast<int>((*today - *then).count());
}

std::string FormatDaysAgo(const Texts& texts, int64_t time, int64_t now) {
  const std::optional<int> days = CalendarDaysAgo(time, now);
  // An empty `days` equals no number, so it falls through to FormatDate, as do later days, which
  // are negative.
  if (days == 0) return texts[Text::kToday];
  if (days == 1) return texts[Text::kYesterday];
  return FormatDate(time, texts.language());
}

}  // namespace launcher
