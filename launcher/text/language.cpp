/*
 * Converts between languages, their stored numbers, the system's locale and their native names. An
 * unknown number becomes kSystem, which ResolveLanguage turns into the system's language, and that
 * is English when the table has no match.
 */
#include "launcher/text/language.h"

#include <SDL3/SDL_locale.h>
#include <SDL3/SDL_stdinc.h>

#include <memory>
#include <string_view>

namespace launcher {
namespace {

struct LanguageInfo {
  Language language;
  std::string_view iso_code;
  const char* name;
};

// English stays first, since LanguageName falls back to entry 0, for kSystem too.
constexpr LanguageInfo kLanguageInfo[] = {
    {Language::kEnglish, "en", "English"},  {Language::kGerman, "de", "Deutsch"},
    {Language::kFrench, "fr", "Français"},  {Language::kSpanish, "es", "Español"},
    {Language::kItalian, "it", "Italiano"},
};

Language AskSystemLanguage() {
  int count = 0;
  const std::unique_ptr<SDL_Locale*[], decltype(&SDL_free)> locales(SDL_GetPreferredLocales(&count),
                                                                    SDL_free);
  if (!locales || count == 0) return Language::kEnglish;
  for (const LanguageInfo& info : kLanguageInfo) {
    // Only the most preferred locale counts, by language without country: Austrian German gives
    // German, but Dutch before French gives English.
    if (info.iso_code == locales[0]->language) return info.language;
  }
  return Language::kEnglish;
}

}  // namespace

Language LanguageFromNumber(int number) {
  for (const Language language : kLanguages) {
    if (static_cast<int>(language) == number) return language;
  }
  return Language::kSystem;
}

Language SystemLanguage() {
  // Asked once, so a change of the system's language shows after a restart.
  static const Language language = AskSystemLanguage();
  return language;
}

Language ResolveLanguage(Language saved) {
  // Going through the number also catches a saved value outside the enumeration, such as 2.
  return LanguageFromNumber(static_cast<int>(saved)) == Language::kSystem ? SystemLanguage()
                                                                          : saved;
}

const char* LanguageName(Language language) {
  for (const LanguageInfo& info : kLanguageInfo) {
    if (info.language == language) return info.name;
  }
  return kLanguageInfo[0].name;
}

}  // namespace launcher
