/*
 * Changes script globals either at once or from a queue that is worked off when the game refers to
 * one of the queued roots. OnGlobalReference is where the game's lookups arrive: it applies due
 * changes, notes the running script if asked to, and answers from the overrides. Atomic flags let
 * it skip the lock when there is nothing to do; the queue and the overrides themselves are touched
 * only under the mutex.
 */
#include "src/hooks/script_globals.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

#include "qorlith-sdk/src/base/log.h"
#include "src/hooks/script_path.h"

namespace halvorn::script {
namespace {

enum class ChangeMode { kSet, kScale };

struct Change {
  Path path;
  ChangeMode mode;
  double value;
};

std::mutex mutex;  // Guards the two below.
std::vector<Change> pending_changes;
// Keyed by both checksums, so other scripts still read the global's real value, which an override
// does not alter.
std::map<std::pair<uint32_t, uint32_t>, int32_t> overrides;  // By script and name.

std::atomic<bool> changes_pending = false;
std::atomic<bool> overrides_present = false;
std::atomic<bool> tracking_requested = false;
// Kept per thread, so scripts running on different guest threads do not overwrite one another's.
thread_local uint32_t current_script = 0;

std::optional<Path> ParseOrComplain(std::string_view text) {
  auto path = ParsePath(text);
  if (!path) QOR_LOG_ERROR("[script globals] '{}': not a path", text);
  return path;
}

void Add(std::string_view text, double value, ChangeMode mode) {
  auto path = ParseOrComplain(text);
  if (!path) return;
  const std::lock_guard lock(mutex);
  pending_changes.push_back({std::move(*path), mode, value});
  // Set while the lock is held, like the update in ApplyChanges, so the flag cannot disagree with
  // the queue.
  changes_pending = true;
}

// Takes anything but an integer for a float, so ReadNumber must have accepted the value first.
std::string NumberText(Value number) {
  return number.type == Type::kInteger ? fmt::format("{}", ReadGuest<int32_t>(number.slot))
                                       : fmt::format("{}", ReadGuest<float>(number.slot));
}

bool ApplyTo(Value target, const Change& change) {
  const auto old = ReadNumber(target);
  if (!old) {
    QOR_LOG_ERROR("[script globals] {}: a type {}, left as it is", change.path.text,
                  static_cast<int>(target.type));
    return false;
  }
  const std::string old_text = NumberText(target);
  // Scaling starts from the value found now: an integer 5 scaled by 1.5 gives 7.5 and is stored as
  // 8. Applying it twice would scale twice, which is why a change leaves the queue once done.
  WriteNumber(target, change.mode == ChangeMode::kScale ? *old * change.value : change.value);
  QOR_LOG_INFO("[script globals] {}: {} -> {}", change.path.text, old_text, NumberText(target));
  return true;
}

// False while the change's root does not exist.
bool Apply(const Change& change) {
  bool changed = false;
  // The |= still calls ApplyTo after an earlier success, so a path with `[*]` changes every number
  // it reaches.
  if (!Walk(change.path, [&](Value target) { changed |= ApplyTo(target, change); })) return false;
  if (!changed) QOR_LOG_ERROR("[script globals] {}: nothing changed", change.path.text);
  return true;
}

void ApplyChanges(uint32_t referenced) {
  const std::lock_guard lock(mutex);
  const auto is_referenced = [&](const Change& change) { return change.path.root == referenced; };
  // A reference to an unrelated global leaves the queue alone. Once one root matches, the whole
  // queue is tried: with changes to a, b and a queued, a reference to b also applies those to a,
  // if a exists.
  if (std::ranges::none_of(pending_changes, is_referenced)) return;
  // In queue order. A change whose root does not exist yet waits for a later reference; the others
  // are done with, whatever they changed.
  std::vector<Change> waiting;
  for (Change& change : pending_changes) {
    if (!Apply(change)) waiting.push_back(std::move(change));
  }
  pending_changes = std::move(waiting);
  changes_pending = !pending_changes.empty();
}

}  // namespace

void Set(std::string_view path, double value) {
  Add(path, value, ChangeMode::kSet);
}

void Scale(std::string_view path, double factor) {
  Add(path, factor, ChangeMode::kScale);
}

bool ChangesPending() {
  return changes_pending;
}

unsigned SetNow(std::string_view path, double value) {
  unsigned written = 0;
  if (const auto parsed = ParseOrComplain(path)) {
    // Each successful write adds 1 and a value that is not a number adds 0, so three integers
    // under `[*]` return 3.
    Walk(*parsed, [&](Value target) { written += WriteNumber(target, value); });
  }
  return written;
}

std::optional<double> Get(std::string_view path) {
  std::optional<double> first;
  if (const auto parsed = ParsePath(path)) {
    Walk(*parsed, [&](Value value) {
      // A value that is not a number leaves `first` empty, so the next one reached gets its turn.
      if (!first) first = ReadNumber(value);
    });
  }
  return first;
}

void Override(std::string_view script_name, std::string_view global_name, int32_t value) {
  const std::lock_guard lock(mutex);
  overrides[{Checksum(script_name), Checksum(global_name)}] = value;
  overrides_present = true;
}

void TrackScripts() {
  tracking_requested = true;
}

bool TrackingWanted() {
  return overrides_present || tracking_requested;
}

uint32_t CurrentScript() {
  return current_script;
}

bool OnGlobalReference(uint32_t component, uint32_t name, uint32_t script) {
  // Comes before the check for an unknown script, so queued changes land then too. ApplyChanges
  // releases the mutex before it is locked again below; holding it across both would deadlock.
  if (changes_pending) ApplyChanges(name);
  if (script == 0) return false;
  if (tracking_requested) current_script = script;
  if (!overrides_present) return false;

  const std::lock_guard lock(mutex);
  const auto answer = overrides.find({script, name});
  if (answer == overrides.end()) return false;
  // The game's component receives the integer directly, and the true that follows reports it as
  // resolved.
  ResolveToInteger(component, answer->second);
  return true;
}

}  // namespace halvorn::script
