// Settings: Online. Online play, and whether this installation can carry it through Steam.

#include "common/identity.h"
#include "common/relay_protocol.h"
#include "launcher/pages/settings/category_rows.h"
#include "platform/files.h"

namespace launcher {
namespace {

// Online play through Steam needs both the relay program and the Steam library beside the game.
// This checks that they exist, not that they work.
bool SteamFilesPresent(const platform::Path& game_folder) {
  return platform::Exists(game_folder / platform::ProgramFileName(common::kRelayProgram)) &&
         platform::Exists(game_folder / platform::LibraryFileName(common::relay::kSteamLibrary));
}

void AddOnlinePlayRow(RowBuilder& b) {
  SettingsRow& row =
      b.Add("online_play", Text::kOnlinePlay, Text::kOnlinePlayHelp, Text::kOnlinePlayDetail);
  b.MakeSwitch(row, b.options.online_play);
  // The choices exist only once MakeSwitch has made them. Both carry the chip, so it shows whether
  // the switch is on or off.
  for (Choice& choice : row.choices) choice.chip = b.Experimental();
}

// It only reports: Steam follows the row above.
void AddSteamRow(RowBuilder& b) {
  SettingsRow& row = b.Add("online_steam", Text::kThroughSteam, Text::kThroughSteamHelp,
                           Text::kThroughSteamDetail);
  // Every branch locks the row. The option is tested first, so the disk is not asked while online
  // play is off, and the user is told the first thing to do.
  if (!b.options.online_play) {
    row.Lock(b.texts[Text::kOff], b.texts[Text::kTurnOnOnlineFirst]);
  } else if (!SteamFilesPresent(b.options.path.parent_path())) {
    row.Lock(b.texts[Text::kOff], b.texts[Text::kSteamFilesMissing]);
  } else {
    row.Lock(b.texts[Text::kOn], b.texts[Text::kThroughSteamHelp]);
  }
}

}  // namespace

void AddOnlineRows(RowBuilder& b) {
  AddOnlinePlayRow(b);
  AddSteamRow(b);
}

}  // namespace launcher
