// The launcher's texts in one language:
//
//   const Texts texts(Language::kGerman);
//   texts[Text::kCancel];                           // "Abbrechen"
//   texts.Format(Text::kStepOfFormat, 2, 4);        // "Schritt 2 von 4"
//
// A Texts is a small value. The strings are constant UTF-8, so any thread may read them.

#pragma once

#include <fmt/printf.h>

#include <array>
#include <cstddef>
#include <string>

#include "launcher/text/language.h"
#include "launcher/text/text_ids.h"

namespace launcher {

template <typename Id>
using TableOf = std::array<const char*, static_cast<size_t>(Id::kCount)>;
using TextTable = TableOf<Text>;
using GameTextTable = TableOf<GameText>;

// Both give the English table for a language that we do not speak.
const TextTable& LanguageTexts(Language language);
const GameTextTable& GameTextsForLanguage(Language language);

class Texts {
 public:
  explicit Texts(Language language = Language::kEnglish)
      : language_(language),
        texts_(&LanguageTexts(language)),
        game_texts_(&GameTextsForLanguage(language)) {}

  Language language() const { return language_; }

  const char* operator[](Text id) const { return (*texts_)[static_cast<size_t>(id)]; }
  const char* operator[](GameText id) const { return (*game_texts_)[static_cast<size_t>(id)]; }

  // Fills a text whose name ends in "Format". "%s" takes any kind of string, "%d" any integer.
  template <typename... Values>
  std::string Format(Text id, const Values&... values) const {
    return fmt::sprintf((*this)[id], values...);
  }

 private:
  Language language_;
  const TextTable* texts_;
  const GameTextTable* game_texts_;
};

}  // namespace launcher
