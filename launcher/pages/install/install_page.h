#pragma once

// The four steps of the first run, drawn in place of all other pages: welcome, the choice of a disc
// image, its extraction, and ready. The page moves the InstallFlow on by itself, and returns only
// what concerns the rest of the launcher.

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>
#include <string>

#include "launcher/disc/install_flow.h"
#include "launcher/text/texts.h"

namespace launcher {

struct InstallPageContext {
  const Texts& texts;
  const platform::Path& game_folder;
  bool show_focus_ring = false;  // When the page moves the focus.
};

enum class InstallPageAction { kNone, kQuit, kBrowse, kPlay, kReviewSettings };

InstallPageAction DrawInstallPage(const ImRect& page, InstallFlow& flow,
                                  const InstallPageContext& context);

// Why an image cannot be installed, in the player's words.
struct Rejection {
  std::string heading;
  std::string detail;
  std::string detected;  // What the image holds instead.
};

Rejection DescribeRejection(const Texts& texts, const IsoCheck& check);

// "6.7", with the language's decimal sign.
std::string FormatGiB(const Texts& texts, uint64_t bytes);

}  // namespace launcher
