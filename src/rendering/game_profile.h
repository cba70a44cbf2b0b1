// What the renderer must know about this game.
#pragma once

#include <span>

#include "kestrane/src/capture/profile.h"

// Built on first use, by any thread, and constant afterwards.
const kestrane::Profile& GameProfile();

// The profile's fix-up. The 2D draws that lie on the highway move with it, which matching them from
// frame to frame gets wrong: they are given the previous positions of the surface under them.
void ProfileFixup(std::span<const kestrane::OverlayDrawView> draws);
