// The sample title in the place of the translated game: its guest function table.
#include <algorithm>
#include <array>
#include <span>

#include "standin/title/d3d/functions.h"
#include "standin/title/engine.h"
#include "standin/title/jobs.h"
#include "standin/title/layer_2d.h"
#include "standin/title/main_loop.h"
#include "standin/title/rehearsal/rehearsal.h"
#include "standin/title/scripts.h"
#include "standin/title/sound.h"
#include "standin/title/timing.h"

namespace sample {
namespace {

// Room for every row of the sample title and the row of zeros that ends the table.
constexpr size_t kTableRows = 256;

using Rows = std::span<const qor::GuestFunctionEntry>;

constexpr Rows kParts[] = {
    kMainLoopRows,
    kTimingRows,
    kEngineRows,
    kJobRows,
    kScriptRows,
    kSoundRows,
    kLayer2DRows,
    rehearsal::kInstrumentRows,
    rehearsal::kEffectRows,
    rehearsal::kCounterRows,
    rehearsal::kOnlineRows,
    d3d::kFunctionRows,
};

constexpr size_t CountRows() {
  size_t count = 0;
  for (const Rows part : kParts) count += part.size();
  return count;
}
static_assert(CountRows() < kTableRows, "the table has no room for the sample title's functions");

// In ascending order of guest address, then rows of zeros.
constexpr std::array<qor::GuestFunctionEntry, kTableRows> kSortedRows = [] {
  std::array<qor::GuestFunctionEntry, kTableRows> rows{};
  size_t count = 0;
  for (const Rows part : kParts) {
    for (const qor::GuestFunctionEntry& row : part) rows[count++] = row;
  }
  std::sort(rows.begin(), rows.begin() + count,
            [](const auto& a, const auto& b) { return a.guest_address < b.guest_address; });
  return rows;
}();

}  // namespace
}  // namespace sample

// Constant data, as a generated table is.
#define SAMPLE_ROWS_1(n) sample::kSortedRows[n],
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
