/*
 * Brings a title up and takes it down again. Setup builds memory, then the function dispatcher,
 * then the kernel state, each needing the ones before; LoadXexImage then learns the title id from
 * the executable, and PrepareModuleLaunch creates the main thread. Game files are looked up in the
 * enabled mod packs before the game's own data. A one-shot run is stricter: some problems that are
 * otherwise only logged become error codes.
 */
#include "qor/runtime.h"

#include <algorithm>
#include <optional>
#include <span>

#include "qor/path_flags.h"
#include "qor/ppc/function_dispatcher.h"
#include "qor/system/achievement_manager.h"
#include "qor/system/content_manager.h"
#include "qor/system/kernel_state.h"
#include "qor/system/vblank_ticker.h"
#include "standin/runtime/base/files.h"
#include "standin/runtime/base/own_flags.h"
#include "standin/runtime/base/own_log.h"
#include "standin/runtime/base/status.h"
#include "standin/runtime/system/achievement_files.h"
#include "standin/runtime/system/relay_client.h"
#include "standin/runtime/system/title_resources.h"
#include "standin/support/byte_order.h"
#include "standin/support/strings.h"

namespace qor {
namespace {

constexpr char kAchievementsFolder[] = "achievements";

// The title id that a console executable's XEX2 header names; 0 when it names none.
uint32_t XexTitleId(std::span<const uint8_t> executable) {
  constexpr uint32_t kMagic = 0x58455832;  // "XEX2"
  constexpr uint64_t kHeaderCountOffset = 20;
  constexpr uint64_t kHeaderTableOffset = 24;
  constexpr uint64_t kHeaderBytes = 8;  // A key and a value.
  constexpr uint32_t kExecutionInfoKey = 0x00040006;
  constexpr uint64_t kTitleIdInExecutionInfo = 12;

  const auto word = [executable](uint64_t offset) -> std::optional<uint32_t> {
    // The first test keeps the subtraction from wrapping. In a file of 30 bytes, offset 28 leaves
    // only 2 and yields nothing.
    if (offset > executable.size() || executable.size() - offset < sizeof(uint32_t)) {
      return std::nullopt;
    }
    return support::LoadBig<uint32_t>(executable.data() + offset);
  };
  if (word(0) != kMagic) return 0;
  const uint32_t count = word(kHeaderCountOffset).value_or(0);
  // The count comes from the file and may be far too large, so the loop also ends where the file
  // does. Entry 2 has its key at 24 + 2 * 8 = 40 and its value at 44; if the value can be read, so
  // can the key.
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t header = kHeaderTableOffset + i * kHeaderBytes;
    const auto value = word(header + sizeof(uint32_t));
    if (!value) break;
    if (word(header) == kExecutionInfoKey) {
      // The value is an offset in the file: 0x100 puts the title id at 0x10C. The sum is 64 bits
      // wide, so a huge value fails the bounds check instead of wrapping.
      return word(uint64_t{*value} + kTitleIdInExecutionInfo).value_or(0);
    }
  }
  return 0;
}

// False when the description files could not be written.
bool LoadAchievements(system::KernelState& kernel, const std::filesystem::path& user_data) {
  const system::TitleResources resources = system::ResourcesOfTitle(kernel.title_id());
  const std::string profile = QOR_FLAG(profile_root);
  // `profile_root` moves only the file that the achievement manager loads. The descriptions below
  // are written under the user data either way, and they alone decide the result.
  const auto player_folder = profile.empty() ? user_data : platform::PathFromUtf8(profile);
  kernel.achievements().Load(
      resources.achievements,
      player_folder / kAchievementsFolder / fmt::format("{:08X}.toml", kernel.title_id()));

  const auto folder = user_data / kAchievementsFolder;
  const auto error = system::WriteAchievementDescriptions(folder, kernel.title_id(), resources);
  if (error) {
    QOR_LOG_WARN("The achievements cannot be written to {}: {}", platform::Utf8FromPath(folder),
                 error.message());
  }
  return !error;
}

// The files folders of the packs that enabled.txt names, the last first: a later pack's file wins.
// A line that is not a plain folder name is no pack, so nothing can be read from outside Mods.
std::vector<std::filesystem::path> ModFileRoots(const std::filesystem::path& user_data) {
  std::vector<std::filesystem::path> roots;
  const auto mods = user_data / "Mods";
  const auto text = platform::ReadFileText(mods / "enabled.txt");
  if (!text) return roots;
  for (const std::string_view raw : support::Split(*text, '\n')) {
    const std::string_view line = support::WithoutByteOrderMark(support::Trim(raw));
    if (line.empty() || line.starts_with('#')) continue;
    if (!standin::IsValidFileName(line)) {
      QOR_LOG_WARN("[mods] enabled.txt names no pack folder: {}", line);
      continue;
    }
    QOR_LOG_INFO("[mods] pack on: {}", line);
    // Inserted at the front because ResolveGameFile takes the first match: the lines A and B give
    // B's folder, then A's. Whether the folder exists is not checked here.
    roots.insert(roots.begin(), mods / platform::PathFromUtf8(line) / "files");
  }
  return roots;
}

// Where a guest path on the game's disc ("game:\\..." or "d:\\...") lies, relative to the game
// data.
std::filesystem::path DiscRelativePath(std::string_view guest_path) {
  // Removes at most one drive, and only in lower case: "game:\\media\\a.bin" becomes
  // "media/a.bin". A path without a drive is taken as relative already.
  for (const std::string_view drive : {"game:\\", "d:\\"}) {
    if (!guest_path.starts_with(drive)) continue;
    guest_path.remove_prefix(drive.size());
    break;
  }
  std::string relative(guest_path);
  std::ranges::replace(relative, '\\', '/');
  return platform::PathFromUtf8(relative);
}

}  // namespace

Runtime::Runtime(std::filesystem::path game_data_root, std::filesystem::path user_data_root,
                 std::filesystem::path update_data_root, std::filesystem::path cache_root,
                 std::filesystem::path metadata_root)
    : game_data_root_(std::move(game_data_root)),
      user_data_root_(std::move(user_data_root)),
      update_data_root_(std::move(update_data_root)),
      cache_root_(std::move(cache_root)),
      metadata_root_(std::move(metadata_root)) {}

Runtime::~Runtime() {
  // The title is ended before the graphics and audio that it may use. The kernel state goes next,
  // while the memory and dispatcher members still exist. Each pointer is tested because Setup may
  // have stopped early or had no such part.
  if (kernel_state_) kernel_state_->TerminateTitle();
  if (graphics_) graphics_->Shutdown();
  if (audio_) audio_->UnregisterClient();
  kernel_state_.reset();
}

uint32_t Runtime::Setup(RuntimeConfig config) {
  return Setup(PPCImageInfo(), std::move(config));
}

uint32_t Runtime::Setup(const PPCImageInfo& image, RuntimeConfig config) {
  // Taken first: the window may already point at its presenter, whatever fails below.
  graphics_ = std::move(config.graphics);
  // Refuses when a kernel state already exists, so a second Setup fails, though its graphics
  // system has been taken over by then.
  if (system::kernel_state()) return kStatusUnsuccessful;
  one_shot_ = config.one_shot;
  mod_file_roots_ = ModFileRoots(user_data_root_);
  memory_ = memory::Memory::Create();
  if (!memory_) return kStatusNoMemory;
  dispatcher_ = runtime::FunctionDispatcher::Create(*memory_, image);
  if (!dispatcher_) return kStatusInvalidParameter;
  kernel_state_ = std::make_unique<system::KernelState>(*this);

  // Runs when memory, dispatcher and kernel state exist, but before audio and input are made and
  // before graphics is set up.
  if (config.kernel_initializer) config.kernel_initializer(this, kernel_state_.get());
  if (config.audio_factory) audio_ = config.audio_factory(dispatcher_.get());
  if (config.input_factory) input_ = config.input_factory(one_shot_);
  // Without a graphics system the runtime still counts as ready.
  return graphics_ ? graphics_->Setup(*memory_) : kStatusSuccess;
}

uint32_t Runtime::LoadXexImage(std::string_view path) {
  if (!kernel_state_) return kStatusUnsuccessful;
  const auto file = ResolveGameFile(path);
  if (!file) return kStatusNoSuchFile;
  const auto bytes = platform::ReadFileBytes(*file);
  if (!bytes) return kStatusAccessDenied;

  // The code is linked into the program, so a title can run without a header; a job cannot.
  const uint32_t title_id = XexTitleId(*bytes);
  // 0 stands for a wrong magic, a missing entry and a truncated file alike.
  if (title_id == 0) {
    QOR_LOG_WARN("{} names no title", platform::Utf8FromPath(*file));
    return one_shot_ ? kStatusFileCorrupt : kStatusSuccess;
  }
  // Set before LoadAchievements, which takes the id from the kernel state for its resources and
  // file names.
  kernel_state_->set_title_id(title_id);
  const bool written = LoadAchievements(*kernel_state_, user_data_root_);
  return written || !one_shot_ ? kStatusSuccess : kStatusAccessDenied;
}

std::optional<std::filesystem::path> Runtime::ResolveGameFile(std::string_view guest_path) const {
  const std::string relative = platform::Utf8FromPath(DiscRelativePath(guest_path));
  // A pack's file hides the game's file of the same relative path, and this holds for the
  // executable too.
  for (const auto& root : mod_file_roots_) {
    if (auto file = standin::FindGameFile(root, relative)) return std::move(*file);
  }
  auto file = standin::FindGameFile(game_data_root_, relative);
  if (!file) return std::nullopt;
  return std::move(*file);
}

system::object_ref<system::XThread> Runtime::PrepareModuleLaunch() {
  if (!kernel_state_) return nullptr;
  // Comes first, so that if it fails, no packages are mounted and neither the vblank ticker nor
  // the relay is started.
  auto thread = kernel_state_->CreateThread("Guest main", dispatcher_->entry_point());
  if (!thread) return nullptr;
  kernel_state_->content_manager().MountPackages();
  kernel_state_->vblank().Start();
  // Needs the title id, so LoadXexImage has to run earlier. Null when online play is off or the
  // relay fails, which does not stop the launch.
  relay_ = system::online::RelayClient::StartIfWanted(kernel_state_->title_id());
  return thread;
}

void Runtime::EndOnlineSession() {
  // Blocks until the client's thread has ended, which can take about two seconds if the relay is
  // slow to leave. Without a relay it does nothing.
  relay_.reset();
}

}  // namespace qor
