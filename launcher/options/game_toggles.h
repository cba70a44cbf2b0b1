// The changes that the game can make to its own behaviour: on/off toggles, and options with a list
// of values. These two tables drive the options file, the resets and the rows of the settings.

#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "launcher/text/text_ids.h"

namespace launcher::game {

// The part of the settings that lists an entry.
enum class ToggleGroup {
  kOther,
  kEffects,
  kGame,
  kDisplay,
  kGraphics,
  kSound,
  kTools,
  kHighwayShape,
  kStage,
  kHighwayLook,
  kNoteEffects,
  kStageOther,
  kGameplay,
};

// Positions in GameToggles().
enum Toggle : size_t {
  kBloom,
  kDepthOfField,
  kColorCorrection,
  kFilmGrain,
  kVignette,
  kInkBlotches,
  kSkipIntro,
  kDebugMenu,
  kWhammySound,
  kLowerTrackOnMiss,
  kKeepNoteSpeed,
  kHitBurst,
  kStarPowerBurst,
  kSustainSparks,
  kOpenNoteWave,
  kInfiniteFrontEnd,
  kToggleCount,
};

// Positions in GameOptions().
enum Option : size_t {
  kHighwayScale,
  kHighwayLength,
  kHighwayPerspective,
  kHighwayStyle,
  kHighwayOpacity,
  kMissVolume,
  kSustainLeniency,
  kOptionCount,
};

struct EntryTexts {
  GameText label;
  GameText help;
  GameText detail;
};

struct GameToggleInfo {
  Toggle id;
  std::string_view key;
  bool default_value;
  ToggleGroup group;
  EntryTexts texts;
  std::optional<Toggle> needs_toggle = {};  // Has no effect while that toggle is off.
  std::optional<Option> needs_option = {};  // Has no effect while that option is at its default.
};

struct GameOptionInfo {
  Option id;
  std::string_view key;
  std::span<const std::string_view> values;  // As the options file holds them.
  int default_index;
  ToggleGroup group;
  EntryTexts texts;
  std::string_view suffix = {};                // The unit shown after a value.
  std::span<const GameText> value_names = {};  // Shown in place of the first values.
  bool quoted = false;                         // The values are words, not numbers.
  std::optional<Toggle> needs_toggle = {};     // Has no effect while that toggle is off.

  int ClampIndex(int index) const;
  std::string_view Value(int index) const { return values[ClampIndex(index)]; }
};

std::span<const GameToggleInfo, kToggleCount> GameToggles();
std::span<const GameOptionInfo, kOptionCount> GameOptions();

using ToggleValues = std::array<bool, kToggleCount>;
using OptionIndices = std::array<int, kOptionCount>;

ToggleValues DefaultToggles();
OptionIndices DefaultOptions();

// Some toggle or option belongs to one of the groups.
bool GroupHasRows(std::span<const ToggleGroup> groups);

}  // namespace launcher::game
