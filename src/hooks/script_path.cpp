/*
 * Turns a path's text into a root checksum and a list of steps, then follows those steps through
 * guest memory. Parsing consumes the text from the front, one name or bracket at a time, and gives
 * up on the whole path at the first malformed step. Walking recurses: each step narrows a Value to
 * one or more inner Values and hands them the remaining steps, until none are left and the visitor
 * is called. Parsing needs no guest memory, so a path can be parsed before its global exists.
 */
#include "src/hooks/script_path.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <span>

#include "qorlith-sdk/src/base/log.h"

namespace halvorn::script {
namespace {

// Both limits bound the work when a count or a list read from guest memory is nonsense.
constexpr uint32_t kMostElements = 4096;
constexpr int kMostComponents = 512;

std::string_view TakeName(std::string_view& text) {
  // The asterisk counts as a name character so that `.*` comes through as the name "*", which
  // TakeStep and ParsePath then treat specially.
  const auto end = std::ranges::find_if_not(
      text, [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '*'; });
  const std::string_view name(text.begin(), end);
  text.remove_prefix(name.size());
  return name;
}

std::optional<PathStep> TakeStep(std::string_view& text) {
  // The text must not be empty; ParsePath's loop sees to that.
  const char opener = text.front();
  text.remove_prefix(1);
  if (opener == '.') {
    const std::string_view name = TakeName(text);
    if (name.empty()) return std::nullopt;
    return name == "*" ? PathStep{StepKind::kAnyStructure}
                       : PathStep{StepKind::kField, Checksum(name)};
  }
  const size_t close = text.find(']');
  // The opener is already gone, so a closing bracket at 0 means empty brackets. Any opener other
  // than a dot or a bracket fails here too.
  if (opener != '[' || close == 0 || close == text.npos) return std::nullopt;
  const std::string inside(text.substr(0, close));
  text.remove_prefix(close + 1);
  if (inside.front() == '*') return PathStep{StepKind::kAllElements};
  return PathStep{.kind = StepKind::kIndex,
                  .index = static_cast<uint32_t>(std::strtoul(inside.c_str(), nullptr, 10))};
}

struct Walker {
  using Steps = std::span<const PathStep>;

  void Follow(Value value, Steps steps) const {
    // The value is passed on as a slot address, so the visitor can write through it as well as
    // read.
    if (steps.empty()) return visit(value);
    const PathStep& step = steps.front();
    const bool is_vector = value.type == Type::kVector2 || value.type == Type::kVector3;
    if (step.kind == StepKind::kField || step.kind == StepKind::kAnyStructure) {
      IntoStructure(value, step, steps.subspan(1));
    } else if (step.kind == StepKind::kIndex && is_vector) {
      IntoVector(value, step.index, steps.subspan(1));
    } else {
      IntoArray(value, step, steps.subspan(1));
    }
  }

  void IntoVector(Value vector, uint32_t index, Steps rest) const {
    if (index >= (vector.type == Type::kVector2 ? 2u : 3u)) {
      QOR_LOG_ERROR("[script globals] {}: no component {} of a vector", path, index);
      return;
    }
    // The slot holds the address of the vector's data, where the floats start 4 bytes in: index 2
    // lies at data + 12.
    Follow({Type::kFloat, ReadGuest(vector.slot) + kVectorComponents + 4 * index}, rest);
  }

  void IntoArray(Value array, const PathStep& step, Steps rest) const {
    const uint32_t data = ReadGuest(array.slot);
    // Anything but an array counts as empty: `[0]` on it is logged as missing, and `[*]` visits
    // nothing.
    const uint32_t count = array.type == Type::kArray ? ReadGuest(data + kArrayCount) : 0;
    // A lone element lies where the pointer to the elements would.
    const uint32_t slots = count == 1 ? data + kArrayElements : ReadGuest(data + kArrayElements);
    // The elements share the one type stored in the array's data. With three elements, index 2
    // lies 8 bytes past the address read from the elements pointer.
    const auto follow = [&](uint32_t index) { Follow({TypeOf(data), slots + 4 * index}, rest); };
    if (step.kind == StepKind::kAllElements) {
      for (uint32_t index = 0; index < std::min(count, kMostElements); ++index) follow(index);
    } else if (step.index < count) {
      follow(step.index);
    } else {
      QOR_LOG_ERROR("[script globals] {}: no element {} (a type {} of {})", path, step.index,
                    static_cast<int>(array.type), count);
    }
  }

  void IntoStructure(Value structure, const PathStep& step, Steps rest) const {
    if (structure.type != Type::kStructure) {
      QOR_LOG_ERROR("[script globals] {}: a field of a type {}", path,
                    static_cast<int>(structure.type));
      return;
    }
    const bool by_name = step.kind == StepKind::kField;
    bool found = false;
    uint32_t component = ReadGuest(ReadGuest(structure.slot) + kFirstComponent);
    // An unmapped address, such as the 0 at the end of a list, stops the loop.
    for (int seen = 0; seen < kMostComponents && IsMapped(component, kComponentSize); ++seen) {
      // A field matches by its checksum whatever its type, while `.*` takes components of
      // structure type and ignores their names.
      if (by_name ? ReadGuest(component + kComponentName) == step.checksum
                  : TypeOf(component) == Type::kStructure) {
        found = true;
        Follow({TypeOf(component), component + kComponentSlot}, rest);
        // A named field ends at its first match; `.*` goes on through the rest of the list.
        if (by_name) break;
      }
      component = ReadGuest(component + kComponentNext);
    }
    if (!found) QOR_LOG_ERROR("[script globals] {}: field not found", path);
  }

  // References, not copies: a Walker must not outlive the path and visitor it was made from, which
  // holds in Walk, where it lasts for one statement.
  const std::string& path;
  const std::function<void(Value)>& visit;
};

}  // namespace

std::optional<Path> ParsePath(std::string_view text) {
  std::string_view rest = text;
  const std::string_view root = TakeName(rest);
  // A path has to start at one named global, so a bare asterisk is refused as the root.
  if (root.empty() || root == "*") return std::nullopt;
  Path path{std::string(text), Checksum(root), {}};
  while (!rest.empty()) {
    // Takes at least one character off `rest` each time, so the loop ends.
    const auto step = TakeStep(rest);
    if (!step) return std::nullopt;
    path.steps.push_back(*step);
  }
  return path;
}

bool Walk(const Path& path, const std::function<void(Value)>& visit) {
  const auto root = FindGlobal(path.root);
  if (root) Walker{path.text, visit}.Follow(*root, path.steps);
  // True says only that the root exists. The visitor may still not have been called, for instance
  // when a field was not found.
  return root.has_value();
}

}  // namespace halvorn::script
