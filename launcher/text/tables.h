// The text tables, one source file for each language. Everyone else reads them through texts.h.

#pragma once

#include "launcher/text/texts.h"

namespace launcher {

extern const TextTable kEnglishTexts, kGermanTexts, kFrenchTexts, kSpanishTexts, kItalianTexts;
extern const GameTextTable kEnglishGameTexts, kGermanGameTexts, kFrenchGameTexts, kSpanishGameTexts,
    kItalianGameTexts;

template <typename Id>
struct TextEntry {
  Id id;
  const char* text;
};

// Does not compile unless `entries` has every text, in the order of the enumeration.
template <typename Id, size_t kEntryCount>
consteval TableOf<Id> MakeTable(const TextEntry<Id> (&entries)[kEntryCount]) {
  static_assert(kEntryCount == static_cast<size_t>(Id::kCount), "a text is missing or doubled");
  TableOf<Id> table{};
  for (size_t i = 0; i < kEntryCount; ++i) {
    if (entries[i].id != static_cast<Id>(i)) throw "a text is out of order";
    table[i] = entries[i].text;
  }
  return table;
}

}  // namespace launcher
