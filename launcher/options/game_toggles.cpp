/*
 * Holds the constant tables of toggles and options and answers simple questions about them. An
 * entry's position in its table equals its id, which a compile-time check enforces, so callers can
 * use an id directly as an index into the tables and into the arrays of current values. An
 * option's current value is not stored as text but as an index into its list of values, and the
 * defaults are indices too. Nothing here changes at run time.
 */
#include "launcher/options/game_toggles.h"

#include <algorithm>

namespace launcher::game {
namespace {

using G = GameText;
using enum ToggleGroup;

// clang-format off
constexpr GameToggleInfo kToggles[] = {
    {kBloom, "halvorn_fx_bloom", true, kEffects,
     {G::kBloom, G::kBloomHelp, G::kBloomDetail}},
    {kDepthOfField, "halvorn_fx_depth_of_field", true, kEffects,
     {G::kDepthOfField, G::kDepthOfFieldHelp, G::kDepthOfFieldDetail}},
    {kColorCorrection, "halvorn_fx_color", true, kEffects,
     {G::kColorCorrection, G::kColorCorrectionHelp, G::kColorCorrectionDetail}},
    {kFilmGrain, "halvorn_fx_grain", true, kEffects,
     {G::kFilmGrain, G::kFilmGrainHelp, G::kFilmGrainDetail},
     /*needs_toggle=*/kColorCorrection},
    {kVignette, "halvorn_fx_vignette", true, kEffects,
     {G::kVignette, G::kVignetteHelp, G::kVignetteDetail}},
    {kInkBlotches, "halvorn_fx_ink", true, kEffects,
     {G::kInkBlotches, G::kInkBlotchesHelp, G::kInkBlotchesDetail}},
    {kSkipIntro, "halvorn_skip_intro", false, kGame,
     {G::kSkipIntro, G::kSkipIntroHelp, G::kSkipIntroDetail}},
    {kDebugMenu, "halvorn_debug_menu", false, kTools,
     {G::kDebugMenu, G::kDebugMenuHelp, G::kDebugMenuDetail}},
    {kWhammySound, "halvorn_whammy_sound", true, kSound,
     {G::kWhammySound, G::kWhammySoundHelp, G::kWhammySoundDetail}},
    {kLowerTrackOnMiss, "halvorn_miss_lower", true, kSound,
     {G::kLowerTrackOnMiss, G::kLowerTrackOnMissHelp, G::kLowerTrackOnMissDetail}},
    {kKeepNoteSpeed, "halvorn_highway_keep_speed", false, kHighwayShape,
     {G::kKeepNoteSpeed, G::kKeepNoteSpeedHelp, G::kKeepNoteSpeedDetail},
     /*needs_toggle=*/{}, /*needs_option=*/kHighwayPerspective},
    {kHitBurst, "halvorn_fx_hit_burst", true, kNoteEffects,
     {G::kHitBurst, G::kHitBurstHelp, G::kHitBurstDetail}},
    {kStarPowerBurst, "halvorn_fx_star_power_burst", true, kNoteEffects,
     {G::kStarPowerBurst, G::kStarPowerBurstHelp, G::kStarPowerBurstDetail}},
    {kSustainSparks, "halvorn_fx_sustain", true, kNoteEffects,
     {G::kSustainSparks, G::kSustainSparksHelp, G::kSustainSparksDetail}},
    {kOpenNoteWave, "halvorn_fx_open_note", true, kNoteEffects,
     {G::kOpenNoteWave, G::kOpenNoteWaveHelp, G::kOpenNoteWaveDetail}},
    {kInfiniteFrontEnd, "halvorn_infinite_front_end", false, kGameplay,
     {G::kInfiniteFrontEnd, G::kInfiniteFrontEndHelp, G::kInfiniteFrontEndDetail}},
};
// clang-format on

constexpr std::string_view kScales[] = {"80", "85", "90", "95", "100", "105", "110", "115", "120"};
// Options are held as indices into these lists, so inserting or reordering values also shifts what
// a default_index means: index 0 is "100" here, while the scale list above has "100" at index 4.
constexpr std::string_view kLengths[] = {"100", "125", "150", "170"};
// The default, "100", is at index 3. kKeepNoteSpeed names this option in needs_option, so that
// toggle has no effect while index 3 is chosen.
constexpr std::string_view kPerspectives[] = {"25", "50", "75", "100", "125", "150"};
constexpr std::string_view kStyles[] = {"original", "dark"};
// Runs downwards so that the default, fully opaque, is index 0; a higher index means a fainter
// highway, down to "30" at index 7.
constexpr std::string_view kOpacities[] = {"100", "90", "80", "70", "60", "50", "40", "30"};
// Steps of 10 from 0, so the value is ten times the index. The "0" must stay first, because
// kMissVolumeNames gives its name to index 0.
constexpr std::string_view kMissVolumes[] = {"0",  "10", "20", "30", "40", "50",
                                             "60", "70", "80", "90", "100"};
// Steps of 5 from 0 to 200, so index 10 is "50" and the last index is 40. As with the miss volume,
// the "0" must stay first to keep its name.
constexpr std::string_view kLeniencies[] = {
    "0",   "5",   "10",  "15",  "20",  "25",  "30",  "35",  "40",  "45",  "50",
    "55",  "60",  "65",  "70",  "75",  "80",  "85",  "90",  "95",  "100", "105",
    "110", "115", "120", "125", "130", "135", "140", "145", "150", "155", "160",
    "165", "170", "175", "180", "185", "190", "195", "200"};

// Names pair with values by position, so this order must follow kStyles.
constexpr GameText kStyleNames[] = {G::kHighwayStyleOriginal, G::kHighwayStyleDark};
// Covers index 0 alone: "0" is shown under this name, while the values after it have none and are
// shown as numbers with the suffix, such as "10 %".
constexpr GameText kMissVolumeNames[] = {G::kMissVolumeMuted};
constexpr GameText kLeniencyNames[] = {G::kSustainLeniencyOff};

// Designated initializers must follow the order of the members in GameOptionInfo; those left out
// take the defaults given there. Each default_index must be a valid position in the list named in
// `values`.
constexpr GameOptionInfo kOptions[] = {
    {.id = kHighwayScale,
     .key = "halvorn_highway_scale",
     .values = kScales,
     .default_index = 4,
     .group = kHighwayShape,
     .texts = {G::kHighwayScale, G::kHighwayScaleHelp, G::kHighwayScaleDetail},
     .suffix = " %"},
    {.id = kHighwayLength,
     .key = "halvorn_highway_length",
     .values = kLengths,
     .default_index = 0,
     .group = kHighwayShape,
     .texts = {G::kHighwayLength, G::kHighwayLengthHelp, G::kHighwayLengthDetail},
     .suffix = " %"},
    {.id = kHighwayPerspective,
     .key = "halvorn_highway_perspective",
     .values = kPerspectives,
     .default_index = 3,
     .group = kHighwayShape,
     .texts = {G::kHighwayPerspective, G::kHighwayPerspectiveHelp, G::kHighwayPerspectiveDetail},
     .suffix = " %"},
    {.id = kHighwayStyle,
     .key = "halvorn_highway_style",
     .values = kStyles,
     .default_index = 0,
     .group = kHighwayLook,
     .texts = {G::kHighwayStyle, G::kHighwayStyleHelp, G::kHighwayStyleDetail},
     .value_names = kStyleNames,
     .quoted = true},
    {.id = kHighwayOpacity,
     .key = "halvorn_highway_opacity",
     .values = kOpacities,
     .default_index = 0,
     .group = kHighwayLook,
     .texts = {G::kHighwayOpacity, G::kHighwayOpacityHelp, G::kHighwayOpacityDetail},
     .suffix = " %"},
    {.id = kMissVolume,
     .key = "halvorn_miss_volume",
     .values = kMissVolumes,
     .default_index = 0,
     .group = kSound,
     .texts = {G::kMissVolume, G::kMissVolumeHelp, G::kMissVolumeDetail},
     .suffix = " %",
     .value_names = kMissVolumeNames,
     .needs_toggle = kLowerTrackOnMiss},
    {.id = kSustainLeniency,
     .key = "halvorn_sustain_leniency_ms",
     .values = kLeniencies,
     .default_index = 0,
     .group = kGameplay,
     .texts = {G::kSustainLeniency, G::kSustainLeniencyHelp, G::kSustainLeniencyDetail},
     .suffix = " ms",
     .value_names = kLeniencyNames},
};

// Walks the table with a running position and compares it with each id. If the entries of kBloom
// and kDepthOfField were swapped, the first id would be 1 at position 0 and the build would stop.
constexpr bool IsIndexedById(const auto& table) {
  size_t position = 0;
  return std::ranges::all_of(table, [&](const auto& entry) { return entry.id == position++; });
}
static_assert(IsIndexedById(kToggles) && IsIndexedById(kOptions));

}  // namespace

// Makes any stored or computed index usable: with the nine scales, -3 becomes 0 and 12 becomes 8.
// The list must not be empty, since std::clamp needs an upper bound that is not below the lower
// one.
int GameOptionInfo::ClampIndex(int index) const {
  return std::clamp(index, 0, static_cast<int>(values.size()) - 1);
}

// The span has a fixed size, so a table with more or fewer entries than kToggleCount does not
// compile. That covers a forgotten last entry, which the check of the ids alone would let through.
std::span<const GameToggleInfo, kToggleCount> GameToggles() {
  return kToggles;
}

std::span<const GameOptionInfo, kOptionCount> GameOptions() {
  return kOptions;
}

// Copies the defaults in table order, which is also the order of the ids, so values[kFilmGrain] is
// the default of that toggle.
ToggleValues DefaultToggles() {
  ToggleValues values;
  std::ranges::transform(kToggles, values.begin(), &GameToggleInfo::default_value);
  return values;
}

// These are positions, not values: the result is 4, 0, 3, 0, 0, 0, 0, where the 4 stands for a
// scale of "100".
OptionIndices DefaultOptions() {
  OptionIndices indices;
  std::ranges::transform(kOptions, indices.begin(), &GameOptionInfo::default_index);
  return indices;
}

// Lets a caller find out whether a part of the settings would be empty. With the tables above,
// kSound gives true through either table, kStage gives false, and so does an empty list of groups.
bool GroupHasRows(std::span<const ToggleGroup> groups) {
  const auto in_groups = [&](const auto& entry) {
    return std::ranges::count(groups, entry.group) > 0;
  };
  return std::ranges::any_of(kToggles, in_groups) || std::ranges::any_of(kOptions, in_groups);
}

}  // namespace launcher::game
