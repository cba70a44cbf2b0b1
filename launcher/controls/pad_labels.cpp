/*
 * Builds the label groups of a guitar, a five-lane drum kit and a four-lane drum kit in five
 * languages. The word tables hold one text per language, and the two Build functions pick from
 * them by column number. The first lookup builds the sets for all languages together, and later
 * ones return references into that same static storage. FindPadLabel searches such a set by
 * control and returns a pointer into it.
 */
#include "launcher/controls/pad_labels.h"

#include <algorithm>
#include <array>

namespace launcher {
namespace {

using enum KeyboardControl;

// The order here is the order of the texts in each Words table below. A new language needs a text
// at the same place in all of them: a table that is one short still compiles, and gives an empty
// string there.
constexpr std::array kColumns = {Language::kEnglish, Language::kGerman, Language::kFrench,
                                 Language::kSpanish, Language::kItalian};
using Words = std::array<std::string_view, kColumns.size()>;

constexpr Words kFretsTitle = {"Guitar · Frets", "Gitarre · Bünde", "Guitare · Frettes",
                               "Guitarra · Trastes", "Chitarra · Tasti"};
constexpr Words kStrumTitle = {"Guitar · Strum and effects", "Gitarre · Anschlag und Effekte",
                               "Guitare · Grattage et effets", "Guitarra · Rasgueo y efectos",
                               "Chitarra · Plettro ed effetti"};
constexpr Words kMenusTitle = {"Menus", "Menüs", "Menus", "Menús", "Menu"};
constexpr Words kGreen = {"Green fret", "Grüner Bund", "Frette verte", "Traste verde",
                          "Tasto verde"};
constexpr Words kRed = {"Red fret", "Roter Bund", "Frette rouge", "Traste rojo", "Tasto rosso"};
constexpr Words kYellow = {"Yellow fret", "Gelber Bund", "Frette jaune", "Traste amarillo",
                           "Tasto giallo"};
constexpr Words kBlue = {"Blue fret", "Blauer Bund", "Frette bleue", "Traste azul", "Tasto blu"};
constexpr Words kOrange = {"Orange fret", "Oranger Bund", "Frette orange", "Traste naranja",
                           "Tasto arancione"};
constexpr Words kStrumUp = {"Strum up", "Anschlag hoch", "Grattage haut", "Rasgueo arriba",
                            "Plettrata su"};
constexpr Words kStrumDown = {"Strum down", "Anschlag runter", "Grattage bas", "Rasgueo abajo",
                              "Plettrata giù"};
constexpr Words kWhammy = {"Whammy bar", "Whammy-Hebel", "Levier de vibrato", "Palanca de trémolo",
                           "Leva del vibrato"};
// Drawn text for the marker itself, so it is cut to four letters; kWhammy has the full name.
constexpr Words kWhammyGlyph = {"WHAM", "WHAM", "VIBR", "TRÉM", "VIBR"};
// Used twice: as the gamepad's name for the guitar's strum, and as the plain label in the drum
// kit's menu group.
constexpr Words kDpadUpLabel = {"D-pad up", "Steuerkreuz hoch", "Croix haut", "Cruceta arriba",
                                "Croce su"};
constexpr Words kDpadDownLabel = {"D-pad down", "Steuerkreuz runter", "Croix bas", "Cruceta abajo",
                                  "Croce giù"};
constexpr Words kRightStick = {"Right stick", "Rechter Stick", "Stick droit", "Stick derecho",
                               "Levetta destra"};
constexpr Words kPadsTitle = {"Drums · Pads", "Schlagzeug · Pads", "Batterie · Pads",
                              "Batería · Pads", "Batteria · Pad"};
constexpr Words kKickTitle = {"Drums · Kick and Star Power", "Schlagzeug · Bass und Star Power",
                              "Batterie · Grosse caisse et Star Power",
                              "Batería · Bombo y Star Power", "Batteria · Cassa e Star Power"};
constexpr Words kRedPad = {"Red pad", "Rotes Pad", "Pad rouge", "Pad rojo", "Pad rosso"};
// For the five-lane kit. The four-lane kit has kYellowPad on the same control.
constexpr Words kYellowCymbal = {"Yellow cymbal", "Gelbes Becken", "Cymbale jaune",
                                 "Platillo amarillo", "Piatto giallo"};
constexpr Words kYellowPad = {"Yellow pad", "Gelbes Pad", "Pad jaune", "Pad amarillo",
                              "Pad giallo"};
constexpr Words kBluePad = {"Blue pad", "Blaues Pad", "Pad bleu", "Pad azul", "Pad blu"};
// Has no counterpart on the four-lane kit, which leaves this lane out.
constexpr Words kOrangeCymbal = {"Orange cymbal", "Oranges Becken", "Cymbale orange",
                                 "Platillo naranja", "Piatto arancione"};
constexpr Words kGreenPad = {"Green pad", "Grünes Pad", "Pad vert", "Pad verde", "Pad verde"};
constexpr Words kKickPedal = {"Kick pedal", "Bassdrum-Pedal", "Pédale de grosse caisse",
                              "Pedal del bombo", "Pedale della cassa"};
constexpr Words kKickGlyph = {"KICK", "BASS", "GC", "BOMBO", "CASSA"};

// Dark, to be read on the bright lane colours; the grey markers have light ink instead.
constexpr uint32_t kLaneInk = 0x0E0E10;
constexpr uint32_t kGreyFill = 0x2A2A30;
constexpr uint32_t kGreyInk = 0xC9C9D0;
constexpr uint32_t kStarPowerInk = 0xC5DC3A;

// A coloured fret or pad. The colour stands in for the glyph, and gamepad_label stays empty.
constexpr PadLabel Lane(KeyboardControl control, uint32_t fill, std::string_view label) {
  return {control, "", fill, kLaneInk, label};
}

// A control without a lane colour, told apart by its glyph. Leave out gamepad_label where the
// control has no separate name on a gamepad.
constexpr PadLabel Grey(KeyboardControl control, std::string_view glyph, std::string_view label,
                        std::string_view gamepad_label = {}) {
  return {control, glyph, kGreyFill, kGreyInk, label, gamepad_label};
}

// The same text in all languages, so these two are constants and need no column. Star Power is not
// made with Grey because its ink differs.
constexpr PadLabel kStarPower{kBack, "SP", kGreyFill, kStarPowerInk, "Star Power"};
constexpr PadLabel kStartButton = Grey(kStart, "START", "Start");

// Frets are listed in lane order, green to orange, which is not the order of the buttons: yellow
// is Y and comes before blue, which is X. `column` must be below kColumns.size(), as the tables
// are indexed unchecked.
PadLabels BuildGuitarPadLabels(size_t column) {
  return {{kFretsTitle[column],
           {Lane(kA, kGreenLane, kGreen[column]), Lane(kB, kRedLane, kRed[column]),
            Lane(kY, kYellowLane, kYellow[column]), Lane(kX, kBlueLane, kBlue[column]),
            Lane(kLeftShoulder, kOrangeLane, kOrange[column])}},
          {kStrumTitle[column],
           {Grey(kDpadUp, "↑", kStrumUp[column], kDpadUpLabel[column]),
            Grey(kDpadDown, "↓", kStrumDown[column], kDpadDownLabel[column]),
            Grey(kRightStickRight, kWhammyGlyph[column], kWhammy[column], kRightStick[column]),
            kStarPower}},
          {kMenusTitle[column], {kStartButton}}};
}

// The left shoulder is the kick pedal here but the orange fret on a guitar, so a control must be
// looked up in the labels of the right instrument.
PadLabels BuildDrumPadLabels(size_t column, bool four_lanes) {
  std::vector<PadLabel> pads = {
      Lane(kB, kRedLane, kRedPad[column]),
      Lane(kY, kYellowLane, (four_lanes ? kYellowPad : kYellowCymbal)[column]),
      Lane(kX, kBlueLane, kBluePad[column])};
  // Added between blue and green, so that green stays last on both kits. On four lanes,
  // FindPadLabel returns null for the right shoulder.
  if (!four_lanes) pads.push_back(Lane(kRightShoulder, kOrangeLane, kOrangeCymbal[column]));
  pads.push_back(Lane(kA, kGreenLane, kGreenPad[column]));
  return {{kPadsTitle[column], pads},
          {kKickTitle[column],
           {Grey(kLeftShoulder, kKickGlyph[column], kKickPedal[column]), kStarPower}},
          {kMenusTitle[column],
           {Grey(kDpadUp, "↑", kDpadUpLabel[column], kDpadUpLabel[column]),
            Grey(kDpadDown, "↓", kDpadDownLabel[column], kDpadDownLabel[column]), kStartButton}}};
}

struct Instruments {
  PadLabels guitar;
  PadLabels five_lane_kit;
  PadLabels four_lane_kit;
};

// The result is never changed after it is built, so references to it can be kept while the program
// runs.
const Instruments& InstrumentsIn(Language language) {
  // Built on the first call, for all languages, so that switching language later builds nothing.
  static const auto all = [] {
    std::array<Instruments, kColumns.size()> built;
    for (size_t i = 0; i < built.size(); ++i) {
      built[i] = {BuildGuitarPadLabels(i), BuildDrumPadLabels(i, false),
                  BuildDrumPadLabels(i, true)};
    }
    return built;
  }();
  const auto column = std::ranges::find(kColumns, language);
  // French is third in kColumns and gets all[2]; a language that is not listed falls back to the
  // first column, English.
  return column == kColumns.end() ? all.front() : all[column - kColumns.begin()];
}

}  // namespace

const PadLabels& GuitarPadLabels(Language language) {
  return InstrumentsIn(language).guitar;
}

const PadLabels& DrumPadLabels(Language language, bool four_lanes) {
  const Instruments& instruments = InstrumentsIn(language);
  return four_lanes ? instruments.four_lane_kit : instruments.five_lane_kit;
}

// The pointer leads into `labels`, so it must not outlive them: do not pass a temporary. If a
// control were listed twice, the first group would win.
const PadLabel* FindPadLabel(const PadLabels& labels, KeyboardControl control) {
  for (const PadLabelGroup& group : labels) {
    const auto item = std::ranges::find(group.items, control, &PadLabel::control);
    if (item != group.items.end()) return &*item;
  }
  return nullptr;
}

}  // namespace launcher
