// The sample title in the place of the translated game: its guest function table.
#include <algorithm>
#include <vector>

#include "standin/title/d3d/functions.h"
#include "standin/title/engine.h"
#include "standin/title/image_layout.h"
#include "standin/title/layer_2d.h"
#include "standin/title/main_loop.h"
#include "standin/title/rehearsal/rehearsal.h"
#include "standin/title/sound.h"

namespace sample {
namespace {

std::vector<qor::GuestFunctionEntry> CollectFunctions() {
  std::vector<qor::GuestFunctionEntry> table;
  for (const auto rows : {
           MainLoopFunctions(),
           EngineFunctions(),
           JobFunctions(),
           ScriptFunctions(),
           SoundFunctions(),
           Layer2DFunctions(),
           rehearsal::InstrumentFunctions(),
           rehearsal::EffectFunctions(),
           rehearsal::CounterFunctions(),
           rehearsal::OnlineFunctions(),
           d3d::FunctionTable(),
       }) {
    table.insert(table.end(), rows.begin(), rows.end());
  }
  std::ranges::sort(table, {}, &qor::GuestFunctionEntry::guest_address);
  table.emplace_back();
  return table;
}

}  // namespace
}  // namespace sample

const qor::PPCImageInfo& qor::TranslatedImage() {
  static const std::vector<GuestFunctionEntry> table = sample::CollectFunctions();
  static const PPCImageInfo image = sample::ImageWith(table.data());
  return image;
}
