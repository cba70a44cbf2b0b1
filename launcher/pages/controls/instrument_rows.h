// The rows that choose which part a controller or the keyboard plays, by its device key.
#pragma once

#include "launcher/pages/controls/panel.h"

namespace launcher {

const char* InstrumentName(Instrument part, const Texts& texts);

void InstrumentRow(Panel& panel, std::string_view key);
// Five lanes or four. `is_drum_kit`: the controller plays drums without being told to.
void KitRow(Panel& panel, std::string_view key, bool is_drum_kit);

}  // namespace launcher
