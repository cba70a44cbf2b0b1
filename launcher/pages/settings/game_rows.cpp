// Settings: Game. The two languages, and how the game starts.

#include "launcher/pages/settings/category_rows.h"

namespace launcher {
namespace {

// `values` are those of the choices that the row has already.
void OfferLanguages(SettingsRow& row, Language& option, std::vector<Language> values) {
  for (const Language language : kLanguages) {
    row.choices.push_back({LanguageName(language)});
    values.push_back(language);
  }
  row.BindValues(option, std::move(values));
}

void AddLauncherLanguageRow(RowBuilder& b) {
  SettingsRow& row = b.Add("launcher_language", Text::kLauncherLanguage,
                           Text::kLauncherLanguageHelp, Text::kLauncherLanguageDetail);
  row.choices = {{b.texts.Format(Text::kAutomaticLanguageFormat, LanguageName(SystemLanguage()))}};
  OfferLanguages(row, b.options.launcher_language, {Language::kSystem});
}

}  // namespace

void AddGameRows(RowBuilder& b) {
  b.Heading(Text::kSectionLanguage);
  AddLauncherLanguageRow(b);
  OfferLanguages(b.Add("language", Text::kGameLanguage, Text::kGameLanguageHelp),
                 b.options.game_language, {});
  b.Heading(Text::kSectionStartingGame);
  AddGroupRows(b, game::ToggleGroup::kGame);
  b.Heading(Text::kSectionOther);
  AddGroupRows(b, game::ToggleGroup::kOther);
}

}  // namespace launcher
