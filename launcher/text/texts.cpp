/*
 * Finds the launcher's and the game's text tables for a language through one list that pairs them.
 */
#include "launcher/text/texts.h"

#include "launcher/text/tables.h"

namespace launcher {
namespace {

struct LanguageTables {
  Language language;
  const TextTable& texts;
  const GameTextTable& game_texts;
};

// English stays first, as the fallback of TablesOf.
constexpr LanguageTables kTables[] = {
    {Language::kEnglish, kEnglishTexts, kEnglishGameTexts},
    {Language::kGerman, kGermanTexts, kGermanGameTexts},
    {Language::kFrench, kFrenchTexts, kFrenchGameTexts},
    {Language::kSpanish, kSpanishTexts, kSpanishGameTexts},
    {Language::kItalian, kItalianTexts, kItalianGameTexts},
};

const LanguageTables& TablesOf(Language language) {
  for (const LanguageTables& tables : kTables) {
    if (tables.language == language) return tables;
  }
  // kSystem ends here as well, so a saved choice has to go through ResolveLanguage first to get
  // the player's own language.
  return kTables[0];
}

}  // namespace

const TextTable& LanguageTexts(Language language) {
  return TablesOf(language).texts;
}

const GameTextTable& GameTextsForLanguage(Language language) {
  return TablesOf(language).game_texts;
}

}  // namespace launcher
