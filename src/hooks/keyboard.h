// Frets strum as they are pressed only while a song is being played, not in the menus.
#pragma once

namespace halvorn {

// True while the game's per-frame song routine keeps running.
bool TapGate();
// Hands TapGate to the runtime's input.
void InstallTapGate();

}  // namespace halvorn

void HalvornTapGateStampHook();
