// The sample title in the place of the translated game: its guest function table.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "standin/title/d3d/functions.h"
#include "standin/title/engine.h"
#include "standin/title/layer_2d.h"
#include "standin/title/main_loop.h"
#include "standin/title/rehearsal/rehearsal.h"
#include "standin/title/sound.h"

namespace sample {
namespace {

// Room for every row of the sample title and the row of zeros that ends the table.
constexpr size_t kTableRows = 256;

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
  if (table.size() >= kTableRows) {
    std::fprintf(stderr, "the sample title has %zu functions, room for %zu\n", table.size(),
                 kTableRows - 1);
    std::abort();
  }
  std::ranges::sort(table, {}, &qor::GuestFunctionEntry::guest_address);
  return table;
}

qor::GuestFunctionEntry Row(size_t index) {
  static const std::vector<qor::GuestFunctionEntry> rows = CollectFunctions();
  return index < rows.size() ? rows[index] : qor::GuestFunctionEntry{};
}

}  // namespace
}  // namespace sample

// A generated table is constant data. The sample's rows come from the files that define their
// functions, so each row of this one is filled in before main() starts; the rest stay zero.
#define SAMPLE_ROWS_1(n) sample::Row(n),
#define SAMPLE_ROWS_4(n) \
  SAMPLE_ROWS_1(n) SAMPLE_ROWS_1(n + 1) SAMPLE_ROWS_1(n + 2) SAMPLE_ROWS_1(n + 3)
#define SAMPLE_ROWS_16(n) \
  SAMPLE_ROWS_4(n) SAMPLE_ROWS_4(n + 4) SAMPLE_ROWS_4(n + 8) SAMPLE_ROWS_4(n + 12)
#define SAMPLE_ROWS_64(n) \
  SAMPLE_ROWS_16(n) SAMPLE_ROWS_16(n + 16) SAMPLE_ROWS_16(n + 32) SAMPLE_ROWS_16(n + 48)
#define SAMPLE_ROWS_256(n) \
  SAMPLE_ROWS_64(n) SAMPLE_ROWS_64(n + 64) SAMPLE_ROWS_64(n + 128) SAMPLE_ROWS_64(n + 192)

extern "C" const qor::GuestFunctionEntry qor_guest_function_table[sample::kTableRows] = {
    SAMPLE_ROWS_256(0)};
