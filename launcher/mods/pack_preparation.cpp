/*
 * Makes the patched files of one mod pack on a worker thread, while its status can be read and the
 * run cancelled from outside. Start ends an earlier run, resets the status and launches Run, which
 * has Prepare check the pack and plan the patches not yet in place, MakeAll apply them in turn,
 * and Finish publish the result. The status is shared under the mutex, while the cancel flag is
 * read without it. The first patch that fails ends the run.
 */
#include "launcher/mods/pack_preparation.h"

#include <filesystem>
#include <set>
#include <vector>

#include "launcher/mods/pack_files.h"
#include "launcher/mods/patch.h"
#include "launcher/mods/prepared_state.h"
#include "platform/files.h"

namespace launcher {
namespace {

using platform::Path;
using Status = ModPackPreparationStatus;

uint64_t SaturatingAdd(uint64_t a, uint64_t b) {
  return b > UINT64_MAX - a ? UINT64_MAX : a + b;
}

// A failed Stat gives false, so a target that does not exist yet does not count as a link.
bool IsLink(const Path& path) {
  const auto info = platform::Stat(path, platform::Links::kDoNotFollow);
  return info && info->kind == platform::FileKind::kLink;
}

// Deletes the files that an interrupted run left beside the targets of this pack's patches. A
// pack's own file that only looks like one, such as "song.part1" with no patch for "song", stays.
void RemoveLeftovers(const Path& folder, const std::string& prefix,
                     const std::set<std::string>& target_keys) {
  // Clearing up is best effort: a folder that cannot be listed is passed over, and the run goes
  // on.
  const auto entries = platform::ListFolder(folder);
  if (!entries) return;
  for (const platform::FolderEntry& entry : *entries) {
    const std::string name = platform::Utf8FromPath(entry.name);
    if (entry.kind == platform::FileKind::kFolder) {
      RemoveLeftovers(folder / entry.name, prefix + name + "/", target_keys);
    } else if (IsPartFile(name)) {
      // With prefix "a/", "song.part1" maps to "a/song", and it goes only if a patch has that
      // target. Both sides pass through PatchKey, so they must keep using the same key form.
      const std::string target = prefix + name.substr(0, name.rfind(".part"));
      if (target_keys.contains(PatchKey(target)) && platform::IsFile(folder / entry.name)) {
        (void)platform::Remove(folder / entry.name);
      }
    }
  }
}

// Whether writing the target could end up outside the pack, through a link on its way there.
bool LinkInTheWay(const Path& pack, const Path& target) {
  // For pack/files/a/b this checks b, a and files, then stops at the pack, which may itself be a
  // link. The has_relative_path test ends the walk at the root when the target is not below the
  // pack.
  for (Path path = target; path != pack && path.has_relative_path(); path = path.parent_path()) {
    if (IsLink(path)) return true;
  }
  return !LiesWithin(target, pack) || target == pack;
}

}  // namespace

// Sizes read while planning are kept, so progress and the prepared record use the same numbers as
// the total.
struct ModPackPreparation::PlannedPatch {
  std::string relative;
  PatchSizes sizes;
};

ModPackPreparation::~ModPackPreparation() {
  Cancel();
}

void ModPackPreparation::Start(const Path& mods_folder, const Path& game_data,
                               const std::string& pack_name) {
  // The old worker must be joined before the flag is cleared, or it could miss its cancellation;
  // assigning to a thread that is still joinable would also end the process.
  Cancel();
  cancel_ = false;
  {
    // The reset comes before the thread starts, so a status read right after Start shows this pack
    // as running, not the previous result.
    std::lock_guard lock(mutex_);
    status_ = {};
    status_.state = Status::kRunning;
    status_.pack = pack_name;
  }
  worker_ =
      std::thread(&ModPackPreparation::Run, this, PackPath(mods_folder, pack_name), game_data);
}

bool ModPackPreparation::Cancel() {
  // The join waits without holding the mutex, because the worker needs it to report progress and
  // to finish. A run past its last check of the flag can still end as done.
  const bool was_cancelled = cancel_.exchange(true);
  if (worker_.joinable()) worker_.join();
  return was_cancelled;
}

ModPackPreparationStatus ModPackPreparation::Status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

void ModPackPreparation::Run(const Path& pack, const Path& game_data) {
  const auto start = std::chrono::steady_clock::now();
  Outcome outcome{Status::kFailed};
  // An exception that left a thread's function would end the process, so each one becomes a failed
  // outcome and Finish still runs.
  try {
    outcome = Prepare(pack, game_data);
  } catch (const std::exception& exception) {
    outcome = {Status::kFailed, Status::kOther, "", exception.what()};
  } catch (...) {
    outcome = {Status::kFailed, Status::kOther, "", "unexpected error"};
  }
  Finish(start, std::move(outcome));
}

ModPackPreparation::Outcome ModPackPreparation::Prepare(const Path& pack, const Path& game_data) {
  const Path files = pack / "files";
  if (game_data.empty())
    return {Status::kFailed, Status::kOther, "", "the game files were not found"};
  // This must come before RemoveLeftovers, which deletes below this folder and would otherwise
  // follow the link out of the pack.
  if (IsLink(files))
    return {Status::kFailed, Status::kOther, "", "the pack's files folder is a link"};

  auto read_state = ReadPreparedState(pack);
  if (!read_state) {
    return {Status::kFailed, Status::kOther, "prepared.txt", "its prepared.txt could not be read"};
  }
  PreparedState state = std::move(*read_state);
  bool listed = false;
  const std::vector<std::string> patches = ListPatches(pack, listed);
  if (!listed) {
    return {Status::kFailed, Status::kPatchesUnreadable, "patches",
            "its patches folder could not be read"};
  }
  std::set<std::string> target_keys;
  for (const std::string& relative : patches) target_keys.insert(PatchKey(relative));
  RemoveLeftovers(files, "", target_keys);

  std::vector<PlannedPatch> plan;
  uint64_t total = 0;
  for (const std::string& relative : patches) {
    const auto read = ReadPatchSizes(PatchPath(pack, relative));
    if (!read) return {Status::kFailed, Status::kOther, relative, "the patch could not be read"};
    const std::optional<PatchSizes>& sizes = *read;
    if (!sizes) return {Status::kFailed, Status::kBrokenPack, relative, "not a patch"};
    if (sizes->result > kLargestPatchResult) {
      return {Status::kFailed, Status::kBrokenPack, relative, "the result would be over 16 GiB"};
    }
    // Whatever is not prepared is planned, including a patch judged to have another game file, so
    // a new run tries that one again.
    if (JudgePatch(pack, game_data, relative, sizes->base, sizes->result, state) ==
        PatchState::kPrepared) {
      continue;
    }
    plan.push_back({relative, *sizes});
    // A patch weighs its base plus its result. Sizes of 100 and 120, then 50 and 60, give a total
    // of 330.
    total = SaturatingAdd(total, SaturatingAdd(sizes->base, sizes->result));
  }
  {
    std::lock_guard lock(mutex_);
    status_.files_total = plan.size();
    status_.bytes_total = total;
  }
  Outcome outcome = MakeAll(pack, game_data, plan, state);
  if (outcome.state == Status::kDone) {
    std::lock_guard lock(mutex_);
    // MakeAll sets files_done to the index of the patch it begins, so after three patches it still
    // says 2; the final figures are set here.
    status_.files_done = plan.size();
    status_.bytes_done = total;
  }
  return outcome;
}

ModPackPreparation::Outcome ModPackPreparation::MakeAll(const Path& pack, const Path& game_data,
                                                        const std::vector<PlannedPatch>& plan,
                                                        PreparedState& state) {
  uint64_t done_before = 0;
  for (size_t i = 0; i < plan.size(); ++i) {
    const PlannedPatch& planned = plan[i];
    if (cancel_) return {Status::kCancelled};
    {
      std::lock_guard lock(mutex_);
      status_.files_done = i;
      status_.current = planned.relative;
    }
    const Path patch = PatchPath(pack, planned.relative);
    const Path game_file = PackPath(game_data, planned.relative);
    const Path target = PatchTarget(pack, planned.relative);
    if (LinkInTheWay(pack, target)) {
      return {Status::kFailed, Status::kOther, planned.relative,
              "a link in the way of " + platform::Utf8FromPath(target)};
    }

    const PatchResult result = ApplyPatch(game_file, patch, target, [&](uint64_t bytes) {
      std::lock_guard lock(mutex_);
      status_.bytes_done = SaturatingAdd(done_before, bytes);
      return !cancel_;
    });
    // Tested before the result, so that a patch stopped by the callback ends as cancelled and not
    // as failed. One that completed just then goes unrecorded.
    if (cancel_) return {Status::kCancelled};

    if (result.ok) {
      state.RecordMade(planned.relative, {FileSizeStamp(patch), FileTimeStamp(patch),
                                          planned.sizes.result, result.result_sha256});
      // The record is written after each patch, so a later failure or cancellation keeps the ones
      // already made.
      if (!WritePreparedStamp(pack, state)) {
        return {Status::kFailed, Status::kOther, planned.relative,
                "cannot write " + platform::Utf8FromPath(pack / "prepared.txt")};
      }
      // Advances by the same sum that the plan counted: with the sizes 100 and 120, the next patch
      // starts from 220.
      done_before =
          SaturatingAdd(done_before, SaturatingAdd(planned.sizes.base, planned.sizes.result));
    } else if (result.game_file_differs) {
      // Saved so that later judgements can use it; the run fails either way, so a failed write
      // changes nothing in the outcome.
      state.RecordMismatch(planned.relative, {FileSizeStamp(patch), FileTimeStamp(patch),
                                              FileSizeStamp(game_file), FileTimeStamp(game_file)});
      (void)WritePreparedStamp(pack, state);
      return {Status::kFailed, Status::kGameFileDiffers, planned.relative, result.error};
    } else {
      return {Status::kFailed, result.bad_patch ? Status::kBrokenPack : Status::kOther,
              planned.relative, result.error};
    }
  }
  return {Status::kDone};
}

void ModPackPreparation::Finish(std::chrono::steady_clock::time_point start, Outcome outcome) {
  // One lock covers all the fields, so a reader cannot see the final state with an old message.
  // The progress counts are left alone and show how far a failed run came.
  std::lock_guard lock(mutex_);
  status_.state = outcome.state;
  status_.failure = outcome.failure;
  status_.subject = std::move(outcome.subject);
  status_.message = std::move(outcome.message);
  status_.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace launcher
