/*
 * Runs the game program hidden on a worker thread and turns the progress file it replaces into a
 * status that other threads can copy. Start resets that status and launches the worker, which
 * polls the child process, reads the file and stores the counts until the game ends, a skip is
 * asked or the time limit passes. The status and the skip flag are shared under mutex_, which is
 * not held across a wait, so Status and Skip return quickly. The thread handle is not under it:
 * Start and the destructor join the worker, can block on it, and need one owning thread.
 */
#include "launcher/pipelines/preparation.h"

#include <fmt/format.h>

#include <utility>

#include "common/file_stamp.h"
#include "common/identity.h"
#include "common/strings.h"
#include "launcher/base/log.h"
#include "launcher/pipelines/stamp_check.h"
#include "platform/files.h"
#include "platform/process.h"

namespace launcher {
namespace {

using Clock = std::chrono::steady_clock;
using State = PipelinePreparationStatus::State;

constexpr std::string_view kPrepareOption = "--kestrane_prepare_pipelines=";

// For the log alone; the child process gets its parts separately. The arguments follow the closing
// quote directly, so they must bring their own leading space.
std::string CommandLineText(const platform::Path& program, std::string_view arguments,
                            std::string_view option) {
  return fmt::format("\"{}\"{} \"{}\"", platform::Utf8FromPath(program), arguments, option);
}

const char* OutcomeWord(State state) {
  switch (state) {
    case State::kCompiled:
      return "compiled";
    case State::kSkipped:
      return "skipped by the player";
    default:
      return "failed";
  }
}

// The progress file as the game leaves it. A file that the launcher could not delete before the
// run is not this run's, and is not read until the game has replaced it.
class ProgressFile {
 public:
  explicit ProgressFile(platform::Path path) : path_(std::move(path)) {
    (void)platform::CreateFolders(path_.parent_path());
    (void)platform::Remove(path_);
    // Taken after the attempt to delete: an empty stamp means that there is no old content to wait
    // out, and Read then takes the file as it comes.
    stale_ = common::FileStamp(path_);
  }
  ~ProgressFile() { (void)platform::Remove(path_); }

  const platform::Path& path() const { return path_; }

  // Nothing until the game has written a line.
  std::optional<ProgressLine> Read() {
    if (!stale_.empty()) {
      if (common::FileStamp(path_) == stale_) return std::nullopt;
      stale_.clear();
    }
    const auto text = platform::ReadFileText(path_);
    if (!text) return std::nullopt;
    return ParseProgressLine(*text);
  }

 private:
  platform::Path path_;
  std::string stale_;
};

}  // namespace

ProgressLine ParseProgressLine(std::string_view text) {
  ProgressLine line;
  text = text.substr(0, text.find('\n'));
  std::vector<std::string_view> words;
  size_t at = 0;
  // The position ends up just past the third word, which is where the free text starts. "compile
  // 40 200 shaders left" gives the three words, leaves the position at 14, and the text becomes
  // "shaders left".
  for (int i = 0; i < 3; ++i) {
    at = text.find_first_not_of(common::kWhiteSpace, at);
    if (at == std::string_view::npos) break;
    const size_t end = std::min(text.find_first_of(common::kWhiteSpace, at), text.size());
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  if (words.empty()) return line;
  // The stage is kept even when the counts are missing or unreadable, so a bare "done" still makes
  // RunGame report kCompiled.
  line.stage = words[0];
  if (words.size() < 3) return line;
  const auto done = common::ParseInteger<uint64_t>(words[1]);
  const auto total = common::ParseInteger<uint64_t>(words[2]);
  // The counts are set together or not at all, because RunGame tests only done before it reads
  // both.
  if (!done || !total) return line;
  line.done = done;
  line.total = total;
  const size_t rest = text.find_first_not_of(common::kWhiteSpace, at);
  if (rest != std::string_view::npos) line.text = text.substr(rest);
  return line;
}

PipelinePreparation::~PipelinePreparation() {
  // Asked before the join, so that the worker leaves at its next poll; otherwise closing could
  // wait for the whole 900 s limit.
  Skip();
  if (worker_.joinable()) worker_.join();
}

void PipelinePreparation::Start(const platform::Path& game_folder, std::string arguments) {
  // A finished thread stays joinable, and assigning over a joinable std::thread terminates the
  // process. The join also comes before the reset below, so that the earlier worker cannot write
  // its outcome over the new status. It asks for no skip: a run still going is waited out.
  if (worker_.joinable()) worker_.join();
  {
    const std::lock_guard lock(mutex_);
    // Set before the thread exists, so that a Status call right after Start cannot return the
    // previous outcome. A skip left over from before would stop the new run at its first poll.
    status_ = {.state = State::kRunning};
    skip_ = false;
  }
  worker_ = std::thread(&PipelinePreparation::CompilePipelinesThroughGame, this, game_folder,
                        std::move(arguments));
}

PipelinePreparationStatus PipelinePreparation::Status() const {
  const std::lock_guard lock(mutex_);
  return status_;
}

void PipelinePreparation::Skip() {
  const std::lock_guard lock(mutex_);
  skip_ = true;
}

void PipelinePreparation::Acknowledge() {
  const std::lock_guard lock(mutex_);
  // Does nothing during a run, whose state must stay kRunning until the worker stores an outcome.
  if (status_.state != State::kRunning) status_ = {};
}

bool PipelinePreparation::SkipAsked() const {
  const std::lock_guard lock(mutex_);
  return skip_;
}

void PipelinePreparation::Store(uint64_t done, uint64_t total) {
  const std::lock_guard lock(mutex_);
  status_.done = done;
  status_.total = total;
}

void PipelinePreparation::CompilePipelinesThroughGame(platform::Path game_folder,
                                                      std::string arguments) {
  const Clock::time_point start = Clock::now();
  // Called without the lock, since RunGame takes the same non-recursive mutex through Store and
  // SkipAsked.
  auto [outcome, text] = RunGame(game_folder, std::move(arguments), start);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  LogLine("pipelines: {} after {:.1f} s{}{}", OutcomeWord(outcome), seconds,
          text.empty() ? "" : ": ", text);

  // State and text change under one lock, so a reader that sees the outcome also sees its text.
  // The log line comes first because the text is moved away here.
  const std::lock_guard lock(mutex_);
  status_.state = outcome;
  status_.text = std::move(text);
}

std::pair<PipelinePreparationStatus::State, std::string> PipelinePreparation::RunGame(
    const platform::Path& game_folder, std::string arguments,
    std::chrono::steady_clock::time_point start) {
  const platform::Path program = game_folder / platform::ProgramFileName(common::kGameProgram);
  ProgressFile progress(PipelinesFolder(game_folder) /
                        fmt::format("{:08X}.prepare_progress", common::kTitleId));
  const std::string option = std::string(kPrepareOption) + platform::Utf8FromPath(progress.path());
  LogLine("pipelines: compiling them first: {}", CommandLineText(program, arguments, option));

  auto game = platform::ChildProcess::Start({.program = program,
                                             .arguments = {option},
                                             .working_folder = game_folder,
                                             .hidden = true,
                                             .typed_arguments = arguments});
  if (!game) return {State::kFailed, fmt::format("CreateProcess {}", game.error().value())};

  const Clock::time_point deadline = start + kTimeLimit;
  std::string last_stage, text;
  bool skipped = false;
  std::optional<uint32_t> exit_code;
  bool stopped = false;
  for (;;) {
    // The wait also paces the loop: a running game is looked at about every 100 ms, and its end is
    // noticed at once.
    exit_code = game->WaitFor(kPollInterval);
    const bool ended = exit_code.has_value();
    // Also once more after the end, for the last line.
    if (const std::optional<ProgressLine> line = progress.Read()) {
      last_stage = line->stage;
      text = line->text;
      if (line->done) Store(*line->done, *line->total);
    }
    // A game that ended by itself wins over a skip asked during the same poll: skipped is still
    // false from the pass before, and the last line decides.
    if (ended) break;
    skipped = SkipAsked();
    if (skipped || Clock::now() > deadline) {
      // Before the kill, so that whoever sees the game's end by it has the reason to read.
      LogLine("pipelines: {}: stopped", skipped
                                            ? "the player skipped them"
                                            : fmt::format("not done in {} s", kTimeLimit.count()));
      stopped = true;
      exit_code = game->Kill(kLongestKillWait);
      if (!exit_code) {
        LogLine("pipelines: the game had not ended {} s after it was stopped",
                kLongestKillWait.count());
      }
      break;
    }
  }
  // Only for whoever reads the log, such as the tests, which must learn of a crash, and not take
  // the end of a game that was stopped for one: the progress file decides, whatever the exit code.
  if (exit_code) {
    LogLine("pipelines: the game{} ended with code 0x{:08X}", stopped ? ", stopped," : "",
            *exit_code);
  }
  // A skip hides whatever stage was reached, but the time limit does not: a game that wrote "done"
  // and then hung until it was stopped still counts as compiled. If no line was ever read, the
  // stage is empty and the run has failed.
  if (skipped) return {State::kSkipped, text};
  return {last_stage == "done" ? State::kCompiled : State::kFailed, text};
}

}  // namespace launcher
