// The launcher's palette and the two ways to vary a colour. Values are 0xAABBGGRR.
#pragma once

#include <imgui.h>

namespace launcher {

namespace color {

inline constexpr ImU32 kNone = 0;
inline constexpr ImU32 kWhite = 0xffffffff;

inline constexpr ImU32 kAccent = 0xff3adcc5;    // Yellow-green: primary buttons, lit switches.
inline constexpr ImU32 kOnAccent = 0xff031a15;  // Text and glyphs on the accent.

inline constexpr ImU32 kText = 0xffefeded;
inline constexpr ImU32 kTextSecondary = 0xffd0c9c9;
inline constexpr ImU32 kTextTertiary = 0xffb2a9a9;  // Also icons.
inline constexpr ImU32 kTextSubtle = 0xff9c9393;
inline constexpr ImU32 kTextMuted = 0xff8a8080;  // Also disabled text.

inline constexpr ImU32 kBackground = 0xff100e0e;
inline constexpr ImU32 kSurface = 0xff1a1717;  // Cards, the confirmation dialog.
inline constexpr ImU32 kPanel = 0xff211d1d;    // Side panels.
inline constexpr ImU32 kRaised = 0xff272222;   // Input fields, chips, grey buttons.
inline constexpr ImU32 kOutline = 0xff352e2e;
inline constexpr ImU32 kHairline = 0x14ffffff;

inline constexpr ImU32 kRed = 0xff6b7bf0;  // Errors, dangerous actions.
inline constexpr ImU32 kStrongRed = 0xff4c5bef;
inline constexpr ImU32 kYellow = 0xff47c5e8;
inline constexpr ImU32 kGreen = 0xff89c45b;  // Success, "connected".
inline constexpr ImU32 kBlue = 0xfff2a66a;

}  // namespace color

// The colour with its alpha multiplied by `factor`.
ImU32 WithAlpha(ImU32 color, float factor);

// The colour as it looks under the mouse.
ImU32 Brighten(ImU32 color);

inline ImU32 BrightenIf(bool hovered, ImU32 color) {
  return hovered ? Brighten(color) : color;
}

}  // namespace launcher
