/*
 * Fills the script heap with the globals that the title's scripts and hooks look up. Values are
 * built from the inside out: each heap call returns a typed word for the enclosing array or
 * structure to store, and Define then links the outermost one into the symbol table.
 */
#include "standin/title/script_globals.h"

#include <string>

namespace sample {
namespace {

ScriptValue Highway(ScriptHeap& heap, const HighwayShape& shape) {
  const ScriptValue one = Float(1);
  // Only the first six components depend on the shape. The gem scales are arrays, which a path can
  // index, while fretbar_start_scale is a vector, for which Element gives nothing.
  return heap.Structure({
      {"highway_height", Integer(shape.height)},
      {"highway_top_width", Float(shape.top_width)},
      {"widthoffsetfactor", Float(shape.width_offset_factor)},
      {"whammy_width_offset", Float(shape.whammy_width_offset)},
      {"perspectivefact", Float(shape.perspective_factor)},
      {"perspectiveexp", Float(shape.perspective_exponent)},
      {"gem_start_scale", heap.Array({one, one})},
      {"gem_end_scale", heap.Array({one, one})},
      {"fretbar_start_scale", heap.Vector(1, 1)},
      {"ghighwaytiling", one},
      {"whammy_top_width", one},
      {"highway_fade", one},
      {"sidebar_x_offset", one},
      {"sidebar_x_scale", one},
      {"sidebar_y_scale", one},
      {"starpower_fx_scale", one},
      {"nowbar_scale_x", one},
      {"nowbar_scale_y", one},
      {"string_scale_x", one},
      {"string_scale_y", one},
      {"touch_glow_scale_x", one},
      {"touch_glow_scale_y", one},
      {"drum_fill_scale_x", one},
  });
}

ScriptValue HudLayout(ScriptHeap& heap) {
  const ScriptValue multiplier = heap.Structure(
      {{"pos", heap.Vector(592, 350)}, {"scale", heap.Vector(1, 1)}, {"rot_angle", Float(0)}});
  // An array of one, so the structure's address lies in the array's own data. Its angle is at
  // "uidesc_hud_1g.elements.children[0].props.rot_angle".
  const ScriptValue children = heap.Array({heap.Structure({{"props", multiplier}})});
  return heap.Structure({{"elements", heap.Structure({{"children", children}})}});
}

}  // namespace

void DefineGlobals(ScriptHeap& heap) {
  for (const auto& shape : kConsoleHighways) {
    // A string_view need not end in a null, which ScriptName's constructor relies on. The
    // temporary string lasts until Define returns, and only the checksum is kept.
    heap.Define(std::string(shape.name).c_str(), Highway(heap, shape));
  }
  const ScriptValue full = Integer(255);
  for (const char* color : {"highway_normal", "highway_starpower", "highway_pulse"}) {
    heap.Define(color, heap.Array({full, full, full, full}));
  }
  heap.Define("difficulty_list_props",
              heap.Structure({{"expert", heap.Structure({{"scroll_time", Float(1.5f)}})}}));
  heap.Define("destroy_time", Float(-0.2f));
  heap.Define("uidesc_hud_1g", HudLayout(heap));
  heap.Define("enable_button_cheats", Integer(0));
}

}  // namespace sample
