#pragma once

// The page that the launcher opens on: a notice, the game's title, Play and Quit, and a bar of
// facts at the bottom. It keeps nothing between frames.

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>
#include <string>

#include "launcher/text/texts.h"
#include "platform/displays.h"

namespace launcher {

struct PlayPageContent {
  // Only the first notice that applies is shown.
  uint32_t last_exit_code = 0;
  std::string notice;
  bool notice_is_warning = false;
  bool just_updated = false;

  int64_t last_played = 0;  // By the current profile, in Unix seconds; 0 for never.
  int64_t seconds_played = 0;
  int achievements_unlocked = 0;
  int achievement_count = 0;
  platform::Size output_size;
  int frame_rate = 0;

  std::string newer_release_tag;  // Empty when there is no update to offer.
};

enum class PlayPageAction {
  kNone,
  kPlay,
  kQuit,
  kOpenLogs,
  kSeeWhatsNew,
  kUpdate,
  kOpenAchievements,
  kOpenDisplaySettings,
};

struct PlayPageResult {
  PlayPageAction action = PlayPageAction::kNone;
  ImGuiID play_button = 0;  // Where the focus starts.
};

PlayPageResult DrawPlayPage(const ImRect& page, const Texts& texts, const PlayPageContent& content);

// A program's own small codes in decimal, the system's crash codes in hexadecimal.
std::string FormatExitCode(uint32_t code);

}  // namespace launcher
