// Output wider than 16:9. The game's 1280x720 picture is stretched sideways by the aspect factor,
// so its 3D views are widened and its 2D layer is narrowed by that factor beforehand.
//
// The hooks run on guest threads; the functions may be called from any.
#pragma once

#include <cstdint>
#include <optional>

#include "qor/ppc/context.h"

namespace halvorn {

inline constexpr double kConsoleAspect = 16.0 / 9.0;

// Sets the aspect factor for an output of that many pixels.
void SetOutputSize(uint32_t width, uint32_t height);
// The same, given by how much the renderer widens the picture; nothing while it is off.
void SetOutputSize(uint32_t width, uint32_t height, std::optional<double> renderer_widening);
// 1 or more.
double AspectFactor();

// Whether the game has just drawn its song HUD.
bool InSong();
// Whether it has just drawn the overlay quads of a video or a loading screen.
bool OverlayShowing();

bool InviteBlockedByGame();
// Whether an invitation may be put to the player now.
bool InviteGate();

}  // namespace halvorn

// The 2D layer. Each narrows what the game is about to draw into the back buffer.
void HalvornSpriteHook(PPCRegister& vertices, PPCRegister& stride);
void HalvornOverlayQuadHook(PPCRegister& vertices, PPCRegister& stride);
void HalvornVertexListHook(PPCRegister& count, PPCRegister& vertices, PPCRegister& stride);
void HalvornVertexList2Hook(PPCRegister& count, PPCRegister& vertices, PPCRegister& stride);
void HalvornRectSpanHook(PPCRegister& rectangle);
void HalvornVertexArrayHook(PPCRegister& count, PPCRegister& vertices, PPCRegister& stride);
void HalvornPointListHook(PPCRegister& stack);
void HalvornScreenXHook(PPCRegister& x);
void HalvornVocalWaveHook(PPCRegister& points);
void HalvornSongHudHook(PPCRegister& device);

// The bounds of a 3D view that is being built.
void HalvornFrustumHook(PPCRegister& left, PPCRegister& right, PPCRegister& bottom,
                        PPCRegister& top);
