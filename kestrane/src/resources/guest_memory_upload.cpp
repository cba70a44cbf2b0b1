// How requested pages that are not known to be current become so.

#include <xxhash.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "kestrane/src/device/record_queue.h"
#include "kestrane/src/resources/guest_memory.h"
#include "kestrane/src/resources/memory_check_pool.h"
#include "qorlith-sdk/src/base/log.h"
#include "qorlith-sdk/src/memory/guest_memory.h"

namespace kestrane {
namespace {

using qor::graphics::xenos::kPageShift;
using qor::graphics::xenos::kPageSize;

// Fewer pages are compared before another thread could wake up.
constexpr uint32_t kMinPagesToShare = 48;
constexpr uint32_t kPagesPerClaim = 8;
// A long run is uploaded in pieces that are still in the processor's cache when they are copied on.
constexpr uint32_t kPagesPerSnapshot = 64;

uint64_t HashPage(const uint8_t* page) {
  return XXH3_64bits(page, kPageSize);
}

}  // namespace

bool GuestMemory::UploadRanges(std::span<const PageRun> page_runs) {
  // Arm the watches before reading: a guest write during the upload must mark the page again.
  for (const PageRun& run : page_runs) WatchRequestedPages(run);
  ListChecks(page_runs);
  StageHashedPages();
  RunChecks();
  UploadChangedPages();
  return true;
}

// Pages left unwatched stay invalid, so that each request brings them back here.
void GuestMemory::WatchRequestedPages(PageRun run) {
  watch_statistics_.highest_requested_address =
      std::max<uint64_t>(watch_statistics_.highest_requested_address, run.End() << kPageShift);

  PageRun group{run.first, 0};
  PageState group_state = PageState::kUnwatched;
  const auto finish_group = [&] {
    if (group_state == PageState::kUnwatched) return;
    // As if the GPU had written them, marked pages are spared when a neighbour is invalidated.
    WatchRange(group.Address(), group.Bytes(), group_state == PageState::kMarked);
    ++watch_statistics_.watch_calls;
    watch_statistics_.pages_made_valid += group.count;
  };
  for (const uint32_t page : run.Pages()) {
    if (const PageState state = DecideWatch(page); state != group_state) {
      finish_group();
      group = {page, 0};
      group_state = state;
    }
    ++group.count;
  }
  finish_group();
}

PageState GuestMemory::DecideWatch(uint32_t page) {
  const bool was_unwatched = policy_.state(page) == PageState::kUnwatched;
  policy_.NoteRequest(page, /*for_texture=*/texture_request_depth_ > 0);
  const PageState state = policy_.state(page);
  if (was_unwatched && state != PageState::kUnwatched) {
    contents_[page].in_copy = false;
    // It may have changed without anyone hearing of it.
    OnPhysicalWrite(page << kPageShift, kPageSize, /*exact=*/true);
  }
  return state;
}

void GuestMemory::ListChecks(std::span<const PageRun> page_runs) {
  checks_.clear();
  for (const PageRun& run : page_runs) {
    for (const uint32_t page : run.Pages()) checks_.push_back({page, ChooseComparison(page)});
  }
  // The copy may have been given up half way through.
  if (compare_with_copy_) return;
  for (PageCheck& check : checks_) {
    if (check.comparison == Comparison::kWithCopy) check.comparison = Comparison::kByHash;
  }
}

GuestMemory::Comparison GuestMemory::ChooseComparison(uint32_t page) {
  if (policy_.state(page) != PageState::kUnwatched) return Comparison::kByHash;
  uint32_t& compared_in_batch = contents_[page].compared_in_batch;
  if (in_batch_ && compared_in_batch == batch_number_) return Comparison::kAlreadyDone;
  compared_in_batch = batch_number_;
  compare_with_copy_ = compare_with_copy_ && copy_.CommitCopy(page);
  return compare_with_copy_ ? Comparison::kWithCopy : Comparison::kByHash;
}

// A page compared by its hash is read once where it can: copied where the GPU copies it from, and
// hashed there while it is in the cache, so that the hash is of the very bytes uploaded. A recorded
// upload runs later, on another thread, and takes a snapshot of its own instead.
void GuestMemory::StageHashedPages() {
  staging_pieces_.clear();
  if (queue_.Recording()) return;
  constexpr uint64_t kPagesPerPiece = gpu::Context::kMostStagedBytes / kPageSize;
  const auto hashed = [](const PageCheck& check) {
    return check.comparison == Comparison::kByHash;
  };
  uint64_t left = std::ranges::count_if(checks_, hashed);
  uint64_t left_in_piece = 0;
  uint8_t* next = nullptr;
  for (PageCheck& check : checks_) {
    if (!hashed(check)) continue;
    if (left_in_piece == 0) {
      const uint64_t pages = std::min(left, kPagesPerPiece);
      const gpu::Context::Staged piece = queue_.context().Stage(pages * kPageSize);
      if (!piece.bytes) return;  // The rest are hashed and uploaded as a recorded upload is.
      staging_pieces_.push_back(piece);
      next = piece.bytes;
      left_in_piece = pages;
    }
    check.piece = static_cast<uint32_t>(staging_pieces_.size() - 1);
    check.slot = next;
    next += kPageSize;
    --left_in_piece;
    --left;
  }
}

void GuestMemory::RunChecks() {
  const auto run = [this](uint32_t begin, uint32_t end) {
    for (uint32_t i = begin; i < end; ++i) RunCheck(checks_[i]);
  };
  const auto count = static_cast<uint32_t>(checks_.size());
  if (count < kMinPagesToShare) {
    run(0, count);
  } else {
    check_pool_->ParallelFor(count, kPagesPerClaim, run);
  }
}

// Runs on several threads at once, each time for another page.
void GuestMemory::RunCheck(PageCheck& check) const {
  const uint8_t* const current = qor::guest::PhysicalHost(memory(), check.page << kPageShift);
  const PageContents& uploaded = contents_[check.page];
  if (check.slot) {
    std::memcpy(check.slot, current, kPageSize);
    check.hash = HashPage(check.slot);
    check.changed = uploaded.hash == 0 || uploaded.hash != check.hash;
  } else if (check.comparison == Comparison::kByHash) {
    check.changed = uploaded.hash == 0 || uploaded.hash != HashPage(current);
  } else if (check.comparison == Comparison::kWithCopy) {
    uint8_t* const copy = copy_.Page(check.page);
    check.changed = !uploaded.in_copy || std::memcmp(current, copy, kPageSize) != 0;
    if (check.changed) std::memcpy(copy, current, kPageSize);
  }
}

void GuestMemory::UploadChangedPages() {
  for (const PageCheck& check : checks_) RecordOutcome(check);

  const auto breaks_run = [](const PageCheck& check, const PageCheck& next) {
    return !next.changed || next.page != check.page + 1 || next.comparison != check.comparison ||
           (next.slot != nullptr) != (check.slot != nullptr);
  };
  const auto end = checks_.end();
  for (auto first = checks_.begin();
       (first = std::ranges::find_if(first, end, &PageCheck::changed)) != end;) {
    const auto last = std::min(std::adjacent_find(first, end, breaks_run), end - 1);
    const PageRun pages{first->page, last->page - first->page + 1};
    if (first->comparison == Comparison::kWithCopy) {
      UploadFromCopy(pages);
    } else if (first->slot) {
      UploadStaged({&*first, pages.count});
    } else {
      UploadHashed(pages);
    }
    CountUpload({pages.Address(), pages.Bytes()});
    first = last + 1;
  }
}

void GuestMemory::RecordOutcome(const PageCheck& check) {
  if (check.comparison == Comparison::kAlreadyDone) return;
  if (!check.changed) upload_statistics_.bytes_unchanged += kPageSize;
  if (policy_.state(check.page) != PageState::kUnwatched) return;
  upload_statistics_.bytes_compared += kPageSize;
  policy_.NoteComparison(check.page, check.changed);
  if (policy_.state(check.page) != PageState::kUnwatched) contents_[check.page].in_copy = false;
}

void GuestMemory::UploadFromCopy(PageRun pages) {
  UpdateBuffer(pages.Address(), pages.Bytes(), copy_.Page(pages.first));
  for (const uint32_t page : pages.Pages()) {
    contents_[page].hash = 0;
    contents_[page].in_copy = true;
  }
}

// Consecutive pages, copied and hashed by their checks: one write, made of a copy from each piece
// that they lie in.
void GuestMemory::UploadStaged(std::span<const PageCheck> checks) {
  const PageRun run{checks.front().page, static_cast<uint32_t>(checks.size())};
  if (!StillStaged(checks)) return UploadHashed(run);
  for (const PageCheck& check : checks) {
    contents_[check.page].hash = check.hash;
    contents_[check.page].in_copy = false;
  }
  in_read_state_ = false;
  gpu::WriteOrder order = OrderOfWrite(run.Address(), run.Bytes());
  for (auto first = checks.begin(); first != checks.end();) {
    const auto end = std::ranges::find_if(
        first, checks.end(), [&](const PageCheck& check) { return check.piece != first->piece; });
    const gpu::Context::Staged& piece = staging_pieces_[first->piece];
    const PageRun pages{first->page, static_cast<uint32_t>(end - first)};
    queue_.context().CopyStaged(piece, first->slot - piece.bytes, *buffer_, pages.Address(),
                                pages.Bytes(), std::exchange(order, gpu::WriteOrder::kDisjoint));
    first = end;
  }
}

// The pieces were staged for a copy made at once, with nothing submitted before it: a queue that
// has begun to record, or a submission on the way, would copy bytes that the context has given
// back to later work.
bool GuestMemory::StillStaged(std::span<const PageCheck> checks) {
  const auto pieces =
      std::span(staging_pieces_)
          .subspan(checks.front().piece, checks.back().piece - checks.front().piece + 1);
  const bool staged = !queue_.Recording() && std::ranges::all_of(pieces, [&](const auto& piece) {
    return queue_.context().StillStaged(piece);
  });
  if (!staged && !std::exchange(staging_lost_reported_, true)) {
    QOR_LOG_ERROR(
        "[kestrane] guest memory: pages staged for upload were given back before their copy; "
        "they are uploaded from guest memory instead");
  }
  return staged;
}

// The guest may be writing meanwhile, so the hash and the upload are both taken from one snapshot.
void GuestMemory::UploadHashed(PageRun pages) {
  for (uint32_t first = pages.first; first < pages.End(); first += kPagesPerSnapshot) {
    const PageRun piece{first, std::min(kPagesPerSnapshot, pages.End() - first)};
    const auto* const snapshot = static_cast<uint8_t*>(
        queue_.Copy(qor::guest::PhysicalHost(memory(), piece.Address()), piece.Bytes()));
    for (const uint32_t page : piece.Pages()) {
      contents_[page].hash = HashPage(snapshot + (page - first) * kPageSize);
      contents_[page].in_copy = false;
    }
    QueueWrite(piece.Address(), piece.Bytes(), snapshot);
  }
}

}  // namespace kestrane
