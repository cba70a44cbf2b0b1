// The languages of the launcher and of the game, and which one the player gets.

#pragma once

#include <array>

namespace launcher {

// The values are the console's language numbers, which the options file stores.
enum class Language {
  kSystem = 0,  // As a saved choice only: follow the system's display language.
  kEnglish = 1,
  kGerman = 3,
  kFrench = 4,
  kSpanish = 5,
  kItalian = 6,
};

// In the order of their native names, as the settings list them.
inline constexpr std::array kLanguages = {Language::kGerman, Language::kEnglish, Language::kSpanish,
                                          Language::kFrench, Language::kItalian};

// The language with that number; kSystem for every other number.
Language LanguageFromNumber(int number);

// The system's display language; English when we do not speak it.
Language SystemLanguage();

// `saved`, or the system's language when `saved` names none.
Language ResolveLanguage(Language saved);

// The language's name for itself, such as "Deutsch".
const char* LanguageName(Language language);

}  // namespace launcher
