/*
 * Keeps each watch in one owning list, with pointers to it filed in the buckets that its pages
 * touch. Firing unlinks the matching watches, moves them to a local list and then calls them, and
 * they are destroyed when that list goes.
 */
#include "qorlith-sdk/src/graphics/range_watches.h"

namespace qor::graphics {

RangeWatch* RangeWatches::Add(PageRun pages, RangeWatchFunction function, void* context, void* data,
                              uint64_t argument) {
  watches_.push_front(
      {function, context, data, argument, pages, decltype(RangeWatch::links)(&pool_)});
  RangeWatch& watch = watches_.front();
  watch.self = watches_.begin();
  for (const uint32_t index : BucketsOf(pages)) {
    buckets_[index].push_front(&watch);
    watch.links.push_back(buckets_[index].begin());
  }
  return &watch;
}

void RangeWatches::Remove(RangeWatch* watch) {
  // No links means that Fire has already moved the watch to its local list, which owns it now, so
  // only the call is cancelled.
  if (watch->links.empty()) {
    watch->function = nullptr;
    return;
  }
  Unlink(*watch);
  watches_.erase(watch->self);
}

void RangeWatches::Fire(const GlobalLock& lock, PageRun pages, bool invalidated_by_gpu) {
  // Take them all out before calling any, since a function may change the buckets.
  std::pmr::list<RangeWatch> due(&pool_);
  for (const uint32_t index : BucketsOf(pages)) {
    for (auto link = buckets_[index].begin(); link != buckets_[index].end();) {
      // The step past the link comes before Unlink, which erases it. Unlink clears the other
      // buckets too, so a watch that spans several is due once.
      RangeWatch& watch = **link++;
      if (!watch.pages.Overlaps(pages)) continue;
      Unlink(watch);
      due.splice(due.end(), watches_, watch.self);
    }
  }
  for (const RangeWatch& watch : due) {
    if (watch.function) {
      watch.function(lock, watch.context, watch.data, watch.argument, invalidated_by_gpu);
    }
  }
}

void RangeWatches::Unlink(RangeWatch& watch) {
  uint32_t index = BucketsOf(watch.pages).front();
  for (const auto link : watch.links) buckets_[index++].erase(link);
  watch.links.clear();
}

}  // namespace qor::graphics
