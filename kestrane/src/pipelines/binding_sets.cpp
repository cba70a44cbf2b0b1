/*
 * Finds a binding set by hashing the bytes of its pointer list, so the same objects in another
 * order make another list, and tries the set used last before it hashes.
 */
#include "kestrane/src/pipelines/binding_sets.h"

#include <xxhash.h>

#include <algorithm>
#include <utility>

namespace kestrane {
namespace {

uint64_t HashOf(BindingSets::Views views) {
  return XXH3_64bits(views.data(), views.size_bytes());
}

}  // namespace

BindingSets::Set* BindingSets::Search(Views views) {
  if (last_binding_set_ && std::ranges::equal(last_binding_set_->views, views)) {
    return last_binding_set_;
  }
  // Different lists may share a hash, so only a comparison of the lists decides.
  for (auto [at, end] = sets_.equal_range(HashOf(views)); at != end; ++at) {
    if (std::ranges::equal(at->second.views, views)) return &at->second;
  }
  return nullptr;
}

gpu::BindingSet* BindingSets::Find(Views views, uint64_t frame) {
  Set* set = Search(views);
  if (!set) return nullptr;
  set->last_used_frame = frame;
  last_binding_set_ = set;
  return set->binding.get();
}

// Does not look for an equal list, so it belongs after a Find that returned null.
void BindingSets::Add(Views views, gpu::Ref<gpu::BindingSet> binding, uint64_t frame) {
  Set set{std::move(binding), {views.begin(), views.end()}, frame};
  // The map's elements keep their address when it rehashes, so this pointer holds until its set is
  // erased.
  last_binding_set_ = &sets_.emplace(HashOf(views), std::move(set))->second;
}

std::vector<gpu::Ref<gpu::BindingSet>> BindingSets::TakeStale(uint64_t frame, uint64_t frames) {
  std::vector<gpu::Ref<gpu::BindingSet>> stale;
  for (auto at = sets_.begin(); at != sets_.end();) {
    Set& set = at->second;
    // A set last used in frame 10 with `frames` 3 stays through frame 12 and goes in frame 13.
    if (frame < set.last_used_frame + frames) {
      ++at;
      continue;
    }
    // Otherwise the next Search would read an erased set.
    if (last_binding_set_ == &set) last_binding_set_ = nullptr;
    stale.push_back(std::move(set.binding));
    at = sets_.erase(at);
  }
  return stale;
}

}  // namespace kestrane
