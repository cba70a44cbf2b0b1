// The console that one run of a title uses: memory, kernel, graphics, audio and input.
//
// Construct it, call Setup, LoadXexImage and PrepareModuleLaunch, and resume the thread that the
// last returns. One runtime exists at a time; guest code finds it through kernel_state().
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "qor/audio/audio_system.h"
#include "qor/export.h"
#include "qor/graphics/graphics_system.h"
#include "qor/input/input_system.h"
#include "qor/ppc/image_info.h"
#include "qor/system/xobject.h"

namespace qor::system::online {
class RelayClient;
}
namespace qor::system::xam {
class ContentManager;
}

namespace qor {

class Runtime;

namespace ui {
class ImGuiDrawer;
class Window;
}  // namespace ui

struct RuntimeConfig {
  std::unique_ptr<system::IGraphicsSystem> graphics;
  std::string gpu_plugin;
  std::function<std::unique_ptr<system::IAudioSystem>(runtime::FunctionDispatcher*)> audio_factory;
  std::function<std::unique_ptr<system::IInputSystem>(bool one_shot)> input_factory;
  std::function<void(Runtime*, system::KernelState*)> kernel_initializer;
  bool one_shot = false;  // The executable is loaded for a job, and will not run.
};

// The program builds this record and the runtime reads it, so its layout is fixed field by field.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(RuntimeConfig, graphics) == 0);
static_assert(offsetof(RuntimeConfig, graphics) < offsetof(RuntimeConfig, gpu_plugin));
static_assert(offsetof(RuntimeConfig, gpu_plugin) < offsetof(RuntimeConfig, audio_factory));
static_assert(offsetof(RuntimeConfig, audio_factory) < offsetof(RuntimeConfig, input_factory));
static_assert(offsetof(RuntimeConfig, input_factory) < offsetof(RuntimeConfig, kernel_initializer));
static_assert(offsetof(RuntimeConfig, kernel_initializer) < offsetof(RuntimeConfig, one_shot));
#pragma GCC diagnostic pop
static_assert(
    std::is_same_v<decltype(RuntimeConfig::graphics), std::unique_ptr<system::IGraphicsSystem>>);
static_assert(std::is_same_v<decltype(RuntimeConfig::gpu_plugin), std::string>);
static_assert(std::is_same_v<
              decltype(RuntimeConfig::audio_factory),
              std::function<std::unique_ptr<system::IAudioSystem>(runtime::FunctionDispatcher*)>>);
static_assert(std::is_same_v<decltype(RuntimeConfig::input_factory),
                             std::function<std::unique_ptr<system::IInputSystem>(bool)>>);
static_assert(std::is_same_v<decltype(RuntimeConfig::kernel_initializer),
                             std::function<void(Runtime*, system::KernelState*)>>);
static_assert(std::is_same_v<decltype(RuntimeConfig::one_shot), bool>);

class QOR_API Runtime {
 public:
  Runtime(std::filesystem::path game_data_root, std::filesystem::path user_data_root,
          std::filesystem::path update_data_root, std::filesystem::path cache_root,
          std::filesystem::path metadata_root);
  // Terminates the title and waits for its threads.
  ~Runtime();

  [[nodiscard]] uint32_t Setup(const PPCImageInfo& image, RuntimeConfig config);
  // Without an image no guest code can run.
  [[nodiscard]] uint32_t Setup(RuntimeConfig config);
  // Takes a guest path such as "game:\default.xex". Also writes the title's achievement files.
  [[nodiscard]] uint32_t LoadXexImage(std::string_view path);
  // The title's main thread, suspended; empty on failure. It starts at the first function of the
  // image's table.
  system::object_ref<system::XThread> PrepareModuleLaunch();

  const std::filesystem::path& cache_root() const { return cache_root_; }

  // Where the file of a guest path such as "game:\about\version.txt" lies: in the files folder
  // of the last mod pack on that has it, else in the game's data. Letter case does not matter.
  // Empty when there is no such file.
  std::optional<std::filesystem::path> ResolveGameFile(std::string_view guest_path) const;

  // Null until Setup; the last three also when the configuration has none.
  memory::Memory* memory() const { return memory_.get(); }
  runtime::FunctionDispatcher* dispatcher() const { return dispatcher_.get(); }
  system::KernelState* kernel_state() const { return kernel_state_.get(); }
  system::IGraphicsSystem* graphics_system() const { return graphics_.get(); }
  system::IAudioSystem* audio_system() const { return audio_.get(); }
  input::InputSystem* input_system() const {
    return static_cast<input::InputSystem*>(input_.get());
  }

  // The application's objects, set before Setup and cleared when no guest code runs. May be null.
  ui::WindowedAppContext* app_context() const { return app_context_; }
  ui::Window* window() const { return window_; }
  ui::ImGuiDrawer* imgui_drawer() const { return imgui_drawer_; }
  void set_app_context(ui::WindowedAppContext* context) { app_context_ = context; }
  void set_window(ui::Window* window) { window_ = window; }
  void set_imgui_drawer(ui::ImGuiDrawer* drawer) { imgui_drawer_ = drawer; }

 private:
  friend class system::KernelState;
  friend class system::xam::ContentManager;

  // Sends the Steam relay away and waits for it; when the title is terminated.
  void EndOnlineSession();
  const std::filesystem::path& user_data_root() const { return user_data_root_; }

  std::filesystem::path game_data_root_;
  std::filesystem::path user_data_root_;
  std::filesystem::path update_data_root_;
  std::filesystem::path cache_root_;
  std::filesystem::path metadata_root_;
  // The files folders of the mod packs that are on, the last in load order first.
  std::vector<std::filesystem::path> mod_file_roots_;
  bool one_shot_ = false;
  ui::WindowedAppContext* app_context_ = nullptr;
  ui::Window* window_ = nullptr;
  ui::ImGuiDrawer* imgui_drawer_ = nullptr;
  std::unique_ptr<memory::Memory> memory_;
  std::unique_ptr<runtime::FunctionDispatcher> dispatcher_;
  std::unique_ptr<system::IGraphicsSystem> graphics_;
  std::unique_ptr<system::IAudioSystem> audio_;
  std::unique_ptr<system::IInputSystem> input_;
  std::unique_ptr<system::KernelState> kernel_state_;
  std::unique_ptr<system::online::RelayClient> relay_;
};

}  // namespace qor
