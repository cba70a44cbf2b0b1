// The binding sets of one pipeline, found by the list of texture views and samplers that each was
// filled with. A set keeps those alive, so an address in its list cannot come to mean another
// object.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "kestrane/src/gpu/binding.h"

namespace kestrane {

class BindingSets {
 public:
  using Views = std::span<gpu::Object* const>;

  // Null when there is no such set. Both count as a use in `frame`.
  gpu::BindingSet* Find(Views views, uint64_t frame);
  void Add(Views views, gpu::Ref<gpu::BindingSet> binding, uint64_t frame);

  // Hands over the sets that were last used `frames` or more frames ago.
  std::vector<gpu::Ref<gpu::BindingSet>> TakeStale(uint64_t frame, uint64_t frames);

 private:
  struct Set {
    gpu::Ref<gpu::BindingSet> binding;
    std::vector<gpu::Object*> views;
    uint64_t last_used_frame = 0;
  };

  Set* Search(Views views);

  std::unordered_multimap<uint64_t, Set> sets_;  // By the hash of the list.
  Set* last_binding_set_ = nullptr;
};

}  // namespace kestrane
