// The rows for playing with keyboard and mouse, and the warnings about keys that mean something
// else to the game.
#pragma once

#include "launcher/pages/controls/panel.h"

namespace launcher {

void KeyboardView(Panel& panel);

// What the player should know about an entry that has just been bound; mostly nothing.
std::string NoticeForBoundKey(std::string_view entry, const LauncherOptions& options,
                              const Texts& texts);

// Such as "F3 (Green fret), F4 (Start)".
std::string ControlsOnDebugKeys(const LauncherOptions& options, const Texts& texts);

}  // namespace launcher
