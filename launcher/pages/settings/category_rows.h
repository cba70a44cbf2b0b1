// The rows of each category of the Mods and Settings pages. Building them needs no window.
#pragma once

#include "launcher/pages/settings/settings_row.h"

namespace launcher {

// Every game toggle and game option of the group, each with what depends on it underneath.
void AddGroupRows(RowBuilder& b, game::ToggleGroup group, bool indented = false);

void AddHighwayRows(RowBuilder& b);
void AddGameplayRows(RowBuilder& b);
void AddStageRows(RowBuilder& b);
void AddSoundRows(RowBuilder& b);
void AddToolsRows(RowBuilder& b);

void AddDisplayRows(RowBuilder& b);
void AddGraphicsRows(RowBuilder& b);
void AddEffectsRows(RowBuilder& b);
void AddAudioRows(RowBuilder& b);
void AddGameRows(RowBuilder& b);
void AddOnlineRows(RowBuilder& b);

// The parts of Graphics that decide the size at which the game is drawn.
void AddKestraneResolutionRows(RowBuilder& b);
void AddXenosResolutionRow(RowBuilder& b);
const char* UpscalerName(const Texts& texts, Scaling scaling);

}  // namespace launcher
