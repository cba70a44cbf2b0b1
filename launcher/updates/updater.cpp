#include "launcher/updates/updater.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <set>

#include "common/file_names.h"
#include "common/identity.h"
#include "common/replace_file.h"
#include "common/strings.h"
#include "launcher/base/log.h"
#include "launcher/updates/http_client.h"
#include "launcher/zip/zip_archive.h"
#include "platform/desktop.h"
#include "platform/files.h"
#include "platform/sha256.h"

namespace launcher {
namespace {

constexpr std::string_view kStagedFilesFolder = "files";
// The files that a run moves into place and where it sets aside what they replace, so that a start
// after a crash can finish the run: while they are being moved, by putting the installation back,
// and once they are all in place (under the second name), by deleting what was set aside.
constexpr std::string_view kMovesFile = "moves.txt";
constexpr std::string_view kMovedFile = "moved.txt";
constexpr std::string_view kSetAsideSuffix = ".old-update";
constexpr int kMostSetAsideNames = 1000;
constexpr size_t kDigestDigits = 64;
constexpr size_t kHashChunkBytes = 1 << 20;
constexpr int kOk = 200;
// The installation's own data, which a release never brings.
constexpr std::array<std::string_view, 4> kKeptFolders = {"userdata", "assets", "update", "logs"};
constexpr std::string_view kKeptSuffix = ".toml";
// What a text-mode stream ends a line with.
constexpr std::string_view kLineEnd = platform::kIsWindows ? "\r\n" : "\n";

struct Failure {
  std::string message;
  UpdateFailure code = UpdateFailure::kOther;
  std::string detail = {};
};
using Outcome = std::optional<Failure>;

// One file to move into place, and the name for the file there before; empty when there is none.
struct PlannedMove {
  std::string relative;  // UTF-8, with "/".
  std::string set_aside;
};

// One file moved into place, and where the file that it replaced was put.
struct ReplacedFile {
  platform::Path installed;
  std::string relative;            // UTF-8, with "/".
  platform::Path set_aside;        // Empty when nothing was there.
  std::string set_aside_relative;  // UTF-8, with "/".
  // The file there before still has its name, and the set-aside one is its second name or copy.
  bool old_in_place = false;
  // Where the file there before went when Windows found it in use and would not let the new one
  // take its name: a further set-aside name, empty otherwise; UTF-8, with "/".
  std::string away;
};

platform::Path Below(const platform::Path& folder, std::string_view relative) {
  return folder / platform::PathFromUtf8(relative);
}

std::string ErrorNumber(std::error_code error) {
  return std::to_string(error.value());
}

// Another program holds the file.
bool IsInUse(std::error_code error) {
  constexpr std::array<int, 3> kWindows = {5, 32, 33};  // Access denied, sharing, lock.
  constexpr std::array<int, 4> kPosix = {EACCES, EPERM, EBUSY, ETXTBSY};
  return platform::kIsWindows ? std::ranges::find(kWindows, error.value()) != kWindows.end()
                              : std::ranges::find(kPosix, error.value()) != kPosix.end();
}

std::string ExpectedDigest(const Release& release) {
  if (!release.sha256.empty() || release.sha256_url.empty()) return release.sha256;
  // A checksum file: the digest, then perhaps blanks and the archive's name.
  const HttpResult answer = HttpGet(release.sha256_url, {});
  if (answer.status != kOk) return {};
  return common::ToLower(std::string_view(answer.body).substr(0, kDigestDigits));
}

Outcome Verify(const Release& release, const platform::Path& archive) {
  const std::string expected = ExpectedDigest(release);
  if (expected.size() != kDigestDigits) {
    return Failure{"the release gives no SHA-256 for its archive", UpdateFailure::kNoChecksum};
  }
  if (FileSha256(archive) != expected) {
    return Failure{"the download does not match its SHA-256", UpdateFailure::kChecksumMismatch};
  }
  return std::nullopt;
}

// The first entry's top folder, when every entry lies in it.
std::string CommonTopFolder(const std::vector<ZipEntry>& entries) {
  if (entries.empty()) return {};
  const size_t slash = entries.front().name.find('/');
  if (slash == std::string::npos) return {};
  const std::string top = entries.front().name.substr(0, slash + 1);
  const bool shared = std::ranges::all_of(
      entries, [&](const ZipEntry& entry) { return entry.name.starts_with(top); });
  return shared ? top : std::string();
}

bool IsKept(std::string_view relative) {
  const std::string first = common::ToLower(relative.substr(0, relative.find('/')));
  if (std::ranges::find(kKeptFolders, first) != kKeptFolders.end()) return true;
  return relative.size() >= kKeptSuffix.size() &&
         common::EqualsIgnoringCase(relative.substr(relative.size() - kKeptSuffix.size()),
                                    kKeptSuffix);
}

// What SetAsideName gives: a name of the installation with the suffix, and maybe a counter.
bool IsSetAsideName(std::string_view relative) {
  if (!IsSafeRelativePath(relative)) return false;
  const std::string_view counter = relative.substr(relative.find_last_not_of("0123456789") + 1);
  relative.remove_suffix(counter.size());
  if (!counter.empty()) {
    const auto number = common::ParseInteger<int>(counter);
    if (counter.starts_with('0') || !number || *number < 2 || *number > kMostSetAsideNames) {
      return false;
    }
  }
  if (!relative.ends_with(kSetAsideSuffix)) return false;
  relative.remove_suffix(kSetAsideSuffix.size());
  return !relative.empty() && !relative.ends_with('/') && !IsKept(relative);
}

// Two entries that name one file: on Windows letter case does not tell files apart, in any
// alphabet.
std::string FileIdentity(std::string_view relative) {
  return platform::kIsWindows ? platform::ToUpperUnicode(relative) : std::string(relative);
}

// Extracts the archive's files into `files`, in the archive's order.
Outcome Stage(const platform::Path& archive_path, const platform::Path& files,
              std::vector<std::string>& staged) {
  ZipArchive archive;
  std::string error;
  if (!archive.Open(archive_path, error)) return Failure{error};
  const std::string top = CommonTopFolder(archive.entries());
  std::set<std::string> seen;
  std::vector<uint8_t> bytes;
  for (const ZipEntry& entry : archive.entries()) {
    if (entry.name.ends_with('/')) continue;
    const std::string relative = entry.name.substr(top.size());
    if (relative.empty()) continue;
    // A second entry of one name would replace the first one's set-aside original.
    if (!IsSafeRelativePath(relative) || !seen.insert(FileIdentity(relative)).second) {
      return Failure{"unsafe path in the archive: " + entry.name};
    }
    if (IsKept(relative)) continue;
    if (!archive.Extract(entry, bytes, error)) return Failure{error};
    const platform::Path file = Below(files, relative);
    (void)platform::CreateFolders(file.parent_path());
    if (platform::WriteWholeFile(file, bytes)) return Failure{"cannot write " + relative};
    staged.push_back(relative);
  }
  for (const std::string_view program : {common::kLauncherProgram, common::kGameProgram}) {
    if (std::ranges::find(staged, platform::ProgramFileName(program)) == staged.end()) {
      return Failure{"the archive is not a release of this game"};
    }
  }
  // So that no power cut leaves an empty program in place.
  if (platform::SyncTree(files)) return Failure{"cannot write " + platform::Utf8FromPath(files)};
  return std::nullopt;
}

enum class Earlier { kDelete, kKeep };

// The target's name with ".old-update", or that and a counter from 2, that is free now: an earlier
// set-aside file of that name is deleted, or kept and the next name tried.
std::string SetAsideName(const platform::Path& folder, const std::string& relative,
                         Earlier earlier = Earlier::kDelete) {
  std::string name;
  for (int counter = 1; counter <= kMostSetAsideNames; ++counter) {
    name = relative + std::string(kSetAsideSuffix) + (counter > 1 ? std::to_string(counter) : "");
    const platform::Path path = Below(folder, name);
    if (!platform::Stat(path, platform::Links::kDoNotFollow)) break;
    if (earlier == Earlier::kDelete && !platform::Remove(path)) break;
  }
  return name;
}

// Zip entries carry no permissions that we read: a program keeps, or gets, its execute bits.
void KeepPermissions(const platform::Path& staged, const platform::Path& target,
                     std::string_view relative) {
  if constexpr (platform::kIsWindows) return;
  namespace fs = std::filesystem;
  std::error_code error;
  fs::perms permissions = fs::status(staged, error).permissions();
  const fs::file_status previous = fs::status(target, error);
  if (!error) permissions |= previous.permissions();
  for (const std::string_view program : {common::kLauncherProgram, common::kGameProgram}) {
    if (relative == platform::ProgramFileName(program)) {
      permissions |= fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    }
  }
  fs::permissions(staged, permissions, error);
}

std::vector<PlannedMove> PlanMoves(const platform::Path& folder,
                                   const std::vector<std::string>& staged) {
  std::vector<PlannedMove> moves;
  for (const std::string& relative : staged) {
    const bool present =
        static_cast<bool>(platform::Stat(Below(folder, relative), platform::Links::kDoNotFollow));
    moves.push_back({relative, present ? SetAsideName(folder, relative) : std::string()});
  }
  return moves;
}

std::string MovesText(const std::vector<PlannedMove>& moves) {
  std::string text;
  for (const PlannedMove& move : moves) text += move.relative + "\t" + move.set_aside + "\n";
  return text;
}

// Deletes set-aside files, given relative to the folder; those still in use are listed for a later
// start.
void DeleteSetAside(const platform::Path& folder, const std::vector<std::string>& set_aside) {
  std::string leftovers;
  for (const std::string& file : set_aside) {
    if (!file.empty() && platform::Remove(Below(folder, file))) {
      leftovers += file + std::string(kLineEnd);
    }
  }
  if (leftovers.empty()) return;
  auto list = platform::File::Open(Below(folder, kLeftoversFile), platform::File::Mode::kAppend);
  if (list) {
    (void)list->Write(leftovers);
    (void)list->Close();
  }
}

enum class Move { kDone, kSetAsideFailed, kMoveFailed };

// Gives the file at `from` the name `relative` in one rename, where the system allows: the name is
// never missing. Windows lets no other file take the name of one in use (under Wine, any open
// file), which can only be renamed: that one goes to a free set-aside name first, given in `away`,
// and the name is missing between two renames, for as short a time as the system allows. When
// `from` cannot move either (another program holds it), the file at the name gets it back.
Move TakeName(const platform::Path& folder, const std::string& relative, const platform::Path& from,
              std::error_code& error, std::string& away) {
  const platform::Path target = Below(folder, relative);
  error = platform::Rename(from, target);
  if (!error) return Move::kDone;
  if (!platform::kIsWindows || !IsInUse(error)) return Move::kMoveFailed;
  // Never a second name of the same file: a rename from one name of a file to another does nothing.
  const std::string name = SetAsideName(folder, relative, Earlier::kKeep);
  if ((error = platform::Rename(target, Below(folder, name)))) return Move::kSetAsideFailed;
  away = name;
  error = platform::Rename(from, target);
  if (!error) return Move::kDone;
  if (!platform::Rename(Below(folder, name), target)) away.clear();
  return Move::kMoveFailed;
}

Failure CannotReplace(const std::string& relative, std::error_code error) {
  return {"cannot replace " + relative + " (" + ErrorNumber(error) + ")",
          IsInUse(error) ? UpdateFailure::kFileInUse : UpdateFailure::kOther, relative};
}

// Puts back what the run moved into place, last first.
// False when a file could not be put back: the list of moves must then stay for the next start.
bool RestoreReplaced(const platform::Path& folder, const std::vector<ReplacedFile>& replaced) {
  std::vector<std::string> doomed;
  bool restored = true;
  for (auto file = replaced.rbegin(); file != replaced.rend(); ++file) {
    doomed.push_back(file->away);
    if (file->set_aside.empty()) {
      restored &= !platform::Remove(file->installed);
    } else if (file->old_in_place) {
      doomed.push_back(file->set_aside_relative);
    } else {
      std::error_code error;
      restored &= TakeName(folder, file->relative, file->set_aside, error, doomed.emplace_back()) ==
                  Move::kDone;
    }
  }
  DeleteSetAside(folder, doomed);
  return restored;
}

// Moves every staged file into place. The file there before keeps its name until the new one takes
// it, and is kept under its set-aside name first: at no moment is a file of the installation
// missing, so a crash leaves programs that start and put the old installation back. The running
// launcher's own files on Windows are the exception: no other file may take their names by any
// rename that Wine has, so each is renamed aside just before the new one comes, and its name is
// missing between those two renames.
Outcome Install(const platform::Path& folder, const platform::Path& files,
                const std::vector<PlannedMove>& moves, std::vector<ReplacedFile>& replaced) {
  for (const auto& [relative, set_aside] : moves) {
    const platform::Path target = Below(folder, relative);
    const platform::Path staged_file = Below(files, relative);
    (void)platform::CreateFolders(target.parent_path());
    KeepPermissions(staged_file, target, relative);
    ReplacedFile entry{.installed = target, .relative = relative};
    if (!set_aside.empty()) {
      entry.set_aside_relative = set_aside;
      entry.set_aside = Below(folder, set_aside);
      // A program that holds the file and lets no one rename it is found before the file has a
      // second name, which could not be deleted then either.
      std::error_code error = platform::CheckMovable(target);
      entry.old_in_place = !platform::IsPinnedByThisProcess(target);
      if (!error) {
        error = entry.old_in_place ? platform::LinkOrCopy(target, entry.set_aside)
                                   : platform::Rename(target, entry.set_aside);
      }
      if (error) {
        if (entry.old_in_place) (void)platform::Remove(entry.set_aside);
        return CannotReplace(relative, error);
      }
    }
    ReplacedFile& placed = replaced.emplace_back(std::move(entry));
    std::error_code error;
    switch (TakeName(folder, relative, staged_file, error, placed.away)) {
      case Move::kDone:
        placed.old_in_place = false;
        break;
      case Move::kSetAsideFailed:
        return CannotReplace(relative, error);
      case Move::kMoveFailed:
        placed.old_in_place = placed.old_in_place && placed.away.empty();
        return Failure{"cannot write " + relative + " (" + ErrorNumber(error) + ")"};
    }
  }
  return std::nullopt;
}

std::vector<std::string> SetAsideFiles(const std::vector<ReplacedFile>& replaced) {
  std::vector<std::string> files;
  for (const ReplacedFile& file : replaced) {
    files.push_back(file.set_aside_relative);
    files.push_back(file.away);
  }
  return files;
}

// A missing list holds no moves.
platform::Result<std::vector<PlannedMove>> ReadMoves(const platform::Path& file) {
  std::vector<PlannedMove> moves;
  const auto text = platform::ReadFileText(file);
  if (!text && !platform::IsMissing(text.error())) return text.error();
  const std::string contents = text.value_or("");
  for (const std::string_view line : common::SplitLines(contents)) {
    const size_t tab = line.find('\t');
    PlannedMove move{std::string(line.substr(0, tab)),
                     std::string(tab == std::string_view::npos ? "" : line.substr(tab + 1))};
    if (IsSafeRelativePath(move.relative) &&
        (move.set_aside.empty() || IsSafeRelativePath(move.set_aside))) {
      moves.push_back(std::move(move));
    }
  }
  return moves;
}

// Of a list of moves: what a run that could not finish left for the next one.
Failure ListUnreadable(std::string_view list) {
  const std::string relative = std::string(kStagingFolder) + "/" + std::string(list);
  return {"an earlier update's list " + relative + " cannot be read",
          UpdateFailure::kEarlierListUnreadable, relative};
}

// Finishes what a run that a crash or a power cut ended was moving into place. Once the list says
// so under its second name, every file is in place and the set-aside files are leftovers. Before
// that, the old installation comes back, even with every file moved in: a run that failed then was
// putting it back. A file that is no longer staged was moved in, and a set-aside file is the one
// that it replaced, or a second name of one still in place.
// A failure when a list could not be read or a file could not be put back: the lists stay for the
// next start.
Outcome FinishInterruptedMoves(const platform::Path& folder) {
  const platform::Path staging = Below(folder, kStagingFolder);
  const platform::Path staged_files = Below(staging, kStagedFilesFolder);
  std::vector<std::string> doomed;
  const auto done = ReadMoves(Below(staging, kMovedFile));
  if (!done) return ListUnreadable(kMovedFile);
  if (!done->empty()) {
    for (const PlannedMove& move : *done) doomed.push_back(move.set_aside);
    DeleteSetAside(folder, doomed);
    return std::nullopt;
  }
  const auto moves = ReadMoves(Below(staging, kMovesFile));
  if (!moves) return ListUnreadable(kMovesFile);
  Outcome failure;
  const auto put_back = [&](const std::string& relative, bool finished) {
    if (!finished && !failure) {
      failure = Failure{"an earlier update could not put " + relative + " back",
                        UpdateFailure::kEarlierFileNotBack, relative};
    }
  };
  for (const PlannedMove& move : *moves) {
    const platform::Path target = Below(folder, move.relative);
    const bool moved_in = !platform::Stat(Below(staged_files, move.relative));
    if (!move.set_aside.empty() && platform::Stat(Below(folder, move.set_aside))) {
      if (!moved_in && platform::Stat(target)) {
        doomed.push_back(move.set_aside);
      } else {
        std::error_code error;
        put_back(move.relative, TakeName(folder, move.relative, Below(folder, move.set_aside),
                                         error, doomed.emplace_back()) == Move::kDone);
      }
    } else if (move.set_aside.empty() && moved_in) {
      put_back(move.relative, !platform::Remove(target));
    }
  }
  DeleteSetAside(folder, doomed);
  return failure;
}

}  // namespace

bool IsSafeRelativePath(std::string_view path) {
  if (path.empty() || path[0] == '/' || path[0] == '\\' ||
      path.find(':') != std::string_view::npos) {
    return false;
  }
  return std::ranges::all_of(common::Split(path, '/'), [](std::string_view component) {
    // Windows' rules also refuse ".", "..", a trailing dot or blank, and device names.
    return common::IsValidFileName(component);
  });
}

std::string FileSha256(const platform::Path& path) {
  auto file = platform::File::Open(path);
  auto hash = platform::Sha256::Start();
  if (!file || !hash) return {};
  std::vector<uint8_t> buffer(kHashChunkBytes);
  while (true) {
    const auto read = file->Read(buffer);
    if (!read) return {};
    if (*read == 0) break;
    if (!hash->Add({buffer.data(), *read})) return {};
    if (*read < buffer.size()) break;
  }
  const auto digest = hash->Finish();
  if (!digest) return {};
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string text;
  for (const uint8_t byte : *digest) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

Update::~Update() {
  Stop();
}

void Update::Stop() {
  cancel_.exchange(true);
  if (worker_.joinable()) worker_.join();
}

void Update::Start(const Release& release, const platform::Path& launcher_folder) {
  Stop();
  cancel_.store(false);
  {
    const std::lock_guard lock(mutex_);
    status_ = {.state = UpdateState::kDownloading, .bytes_total = release.asset_size};
  }
  worker_ = std::thread(&Update::Run, this, release, launcher_folder);
}

UpdateStatus Update::Status() const {
  const std::lock_guard lock(mutex_);
  return status_;
}

bool Update::Busy() const {
  const std::lock_guard lock(mutex_);
  return status_.state >= UpdateState::kDownloading && status_.state <= UpdateState::kInstalled;
}

void Update::SetState(UpdateState state) {
  const std::lock_guard lock(mutex_);
  status_.state = state;
}

void Update::Fail(std::string message, UpdateFailure code, std::string detail) {
  const std::lock_guard lock(mutex_);
  status_.state = UpdateState::kFailed;
  status_.message = std::move(message);
  status_.code = code;
  status_.detail = std::move(detail);
}

void Update::SetProgress(uint64_t done, uint64_t total) {
  const std::lock_guard lock(mutex_);
  status_.bytes_done = done;
  if (total != 0) status_.bytes_total = total;
}

void Update::Run(Release release, platform::Path folder) {
  const platform::Path staging = Below(folder, kStagingFolder);
  const platform::Path files = Below(staging, kStagedFilesFolder);
  const auto fail = [&](const Failure& failure) {
    Fail(failure.message, failure.code, failure.detail);
    (void)platform::RemoveTree(staging);
  };
  try {
    // A run that could not put the old installation back left its lists for the next start. They
    // are finished first: removed unfinished, nobody could tell the old files from the new.
    if (const Outcome failure = FinishInterruptedMoves(folder)) {
      return Fail(failure->message, failure->code, failure->detail);
    }
    (void)platform::RemoveTree(staging);
    if (platform::CreateFolders(files))
      return Fail("cannot write " + platform::Utf8FromPath(staging));
    if (release.asset_url.empty() || !IsSafeRelativePath(release.asset_name)) {
      return fail({"the release has no archive"});
    }

    const platform::Path archive = Below(staging, release.asset_name);
    std::string error;
    const auto progress = [this](uint64_t done, uint64_t total) { SetProgress(done, total); };
    if (!HttpDownload(release.asset_url, archive, progress, cancel_, error)) {
      if (!cancel_.load()) return fail({error});
      SetState(UpdateState::kCancelled);
      (void)platform::RemoveTree(staging);
      return;
    }

    SetState(UpdateState::kVerifying);
    if (const Outcome failure = Verify(release, archive)) return fail(*failure);

    SetState(UpdateState::kInstalling);
    std::vector<std::string> staged;
    if (const Outcome failure = Stage(archive, files, staged)) return fail(*failure);
    const std::vector<PlannedMove> moves = PlanMoves(folder, staged);
    const platform::Path moves_file = Below(staging, kMovesFile);
    if (common::ReplaceFile(moves_file, MovesText(moves))) {
      return fail({"cannot write " + platform::Utf8FromPath(moves_file)});
    }
    std::vector<ReplacedFile> replaced;
    Outcome failure = Install(folder, files, moves, replaced);
    // From here on, a crash leaves the new installation.
    if (!failure && platform::Rename(moves_file, Below(staging, kMovedFile))) {
      failure = Failure{"cannot write " + platform::Utf8FromPath(moves_file)};
    }
    if (failure) {
      Fail(failure->message, failure->code, failure->detail);
      if (RestoreReplaced(folder, replaced)) (void)platform::RemoveTree(staging);
      return;
    }
    DeleteSetAside(folder, SetAsideFiles(replaced));
    (void)platform::RemoveTree(staging);
    SetState(UpdateState::kInstalled);
  } catch (const std::exception& exception) {
    fail({exception.what()});
  } catch (...) {
    fail({"the update stopped on an unexpected error"});
  }
}

// A damaged list may hold any number of lines, of any length: the log names the first few.
constexpr size_t kRefusedLeftoversLogged = 10;
constexpr size_t kLoggedNameLength = 260;

void UpdateLeftovers(const platform::Path& launcher_folder) {
  // Without its lists, nobody could tell the old installation from the new one any more.
  if (!FinishInterruptedMoves(launcher_folder)) {
    (void)platform::RemoveTree(Below(launcher_folder, kStagingFolder));
  }
  const platform::Path list = Below(launcher_folder, kLeftoversFile);
  const auto text = platform::ReadFileText(list);
  if (!text) return;
  std::string kept;
  size_t refused = 0;
  for (const std::string_view line : common::SplitLines(*text)) {
    if (line.empty()) continue;
    // The list comes from outside as much as from us: a damaged or hand-edited one must not
    // delete the player's files.
    if (!IsSetAsideName(line)) {
      if (++refused <= kRefusedLeftoversLogged) {
        LogLine("update: {} is no file that an update set aside: not deleted",
                line.substr(0, kLoggedNameLength));
      }
      continue;
    }
    const platform::Path file = Below(launcher_folder, line);
    if (!platform::Stat(file, platform::Links::kDoNotFollow)) continue;
    if (platform::Remove(file)) kept += std::string(line) + std::string(kLineEnd);
  }
  if (refused > kRefusedLeftoversLogged) {
    LogLine("update: {} more lines of {} name no file that an update set aside: not deleted",
            refused - kRefusedLeftoversLogged, kLeftoversFile);
  }
  if (kept.empty()) {
    (void)platform::Remove(list);
  } else {
    (void)common::ReplaceFile(list, kept);
  }
}

}  // namespace launcher
