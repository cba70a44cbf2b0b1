// The check of a title's guest function table, made before the runtime is given the table. The
// runtime reads the rows up to the first without a function and lays out its lookups from them, so
// a table that is out of order, lists an address twice or lacks its row of zeros would fail only
// once the game runs, far from its cause, or not at all.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "qor/ppc/image_info.h"

namespace qor {

// A native function that the table names in place of the guest function at `guest_address`.
struct ReplacedFunction {
  uint32_t guest_address;
  PPCFunc* function;
  std::string_view name;
};

// What is off in the table of `image`, as a sentence that names the guest address; nothing when
// its rows are instructions of the image's code in strictly ascending order, up to a row whose two
// fields are zero, and name each of `replaced` once, under its own guest address (an image without
// a table has no rows). One pass over the rows, which cannot run past a table without its row of
// zeros for longer than the image's code has instructions: the rows that follow it are then taken
// for rows, and are off.
std::optional<std::string> FunctionTableFault(const PPCImageInfo& image,
                                              std::span<const ReplacedFunction> replaced);

}  // namespace qor
