// A path names values inside a script global: `a.b[0].c` is component c of element 0 of component b
// of the global a. `[*]` is every element, and `.*` every component that is itself a structure.
#pragma once

#include <functional>
#include <vector>

#include "src/hooks/script_data.h"

namespace halvorn::script {

enum class StepKind { kField, kIndex, kAnyStructure, kAllElements };

struct PathStep {
  StepKind kind;
  uint32_t checksum = 0;  // Of a field.
  uint32_t index = 0;
};

struct Path {
  std::string text;
  uint32_t root;
  std::vector<PathStep> steps;
};

std::optional<Path> ParsePath(std::string_view text);

// Calls `visit` for each value that the path reaches, and logs where it leads nowhere. False when
// the root global does not exist.
bool Walk(const Path& path, const std::function<void(Value)>& visit);

}  // namespace halvorn::script
