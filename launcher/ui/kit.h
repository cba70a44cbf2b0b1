// The launcher's UI kit in one include: everything that a page draws with.
//
// Conventions of the whole kit:
//  - Lengths (sizes, paddings, roundings, thicknesses) are design pixels; the kit multiplies them
//    by UiScale(). Positions and rectangles are screen pixels.
//  - Colours are ImU32 in ImGui's order, 0xAABBGGRR.
//  - Everything draws into the current ImGui window, on the UI thread.
#pragma once

#include "launcher/ui/colors.h"
#include "launcher/ui/focus.h"
#include "launcher/ui/glyphs.h"
#include "launcher/ui/icons.h"
#include "launcher/ui/scale.h"
#include "launcher/ui/shapes.h"
#include "launcher/ui/texture.h"
#include "launcher/ui/typography.h"
#include "launcher/ui/widgets.h"
