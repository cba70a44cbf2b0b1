/*
 * Fits the generic host to this game. The constructor hands over the game's image and the table of
 * replaced guest functions, and the overridden steps supply the folders, the settings, the check
 * of the game's files and the renderer. The renderer, kestrane, is initialized in OnPostSetup,
 * halted in OnClosing and shut down in DestroyDialogs; in tool mode it does a job of its own,
 * whose failure ends in the exit code.
 */
#include "src/halvorn_app.h"

#include "common/identity.h"
#include "kestrane/src/kestrane.h"
#include "qor/filesystem.h"
#include "qor/system/kernel_state.h"
#include "qor/system/session_service.h"
#include "src/game_image.h"
#include "src/hooks/audio_mix.h"
#include "src/hooks/keyboard.h"
#include "src/hooks/menu_bars.h"
#include "src/hooks/widescreen.h"
#include "src/rendering/d3d_overrides.h"
#include "src/rendering/game_profile.h"
#include "src/startup/folders.h"
#include "src/startup/game_file_check.h"
#include "src/startup/options.h"
#include "src/startup/runtime_config.h"

namespace halvorn {

// The extern declaration in the header gives this external linkage, which a constexpr variable
// would not have by itself.
constexpr qor::PPCImageInfo kGameImage = GameImageWith(qor_guest_function_table);

namespace {

// Each override, under the guest function that it replaces.
#define HALVORN_REPLACED_FUNCTION(name, address) \
  {0x##address, Halvorn##name##Override, "Halvorn" #name "Override"},
// For an entry with the name N and the address 82000000, the macro makes {0x82000000,
// HalvornNOverride, "HalvornNOverride"}. The two sound functions do not follow that pattern of
// names and are written out.
constexpr qor::ReplacedFunction kOverrides[] = {
    HALVORN_D3D_OVERRIDES(HALVORN_REPLACED_FUNCTION)  //
    {0x82228A38, FmodMixOnAudioWorker, "FmodMixOnAudioWorker"},
    {0x82280600, FmodMixStepOverride, "FmodMixStepOverride"},
};
#undef HALVORN_REPLACED_FUNCTION

std::unique_ptr<qor::ui::WindowedApp> CreateHalvornApp(qor::ui::WindowedAppContext& context) {
  return std::make_unique<HalvornApp>(context);
}

}  // namespace

qor::ui::WindowedApp::Factory GetAppFactory() {
  return CreateHalvornApp;
}

HalvornApp::HalvornApp(qor::ui::WindowedAppContext& context)
    : QorApp(context, "halvorn", kGameImage, "") {
  SetReplacedFunctions(kOverrides);
}

bool HalvornApp::SetupEnvironment() {
  const std::filesystem::path folder = qor::filesystem::GetExecutableFolder();
  const std::filesystem::path config = folder / "halvorn.toml";
  // This comes before the base class's setup so that the runtime reads the file with the settings
  // added here. An error does not stop the start; it is kept for the warning below.
  const std::error_code config_error = EnsureRuntimeConfig(config);
  if (!QorApp::SetupEnvironment()) return false;
  if (config_error) {
    // Why it cannot be read, and whether its values were taken all the same, the runtime's own
    // reading of it has said.
    QOR_LOG_WARN("[startup] {} is left as it is, without the settings it lacks",
                 qor::path_to_utf8(config));
  }
  QOR_LOG_INFO("[startup] User data: {}", qor::path_to_utf8(user_data_root()));
  QOR_LOG_INFO("[startup] {}", kestrane::VersionText());

  // The tools find what they need of the game's files themselves.
  const bool needs_game_files =
      !qor::cvar::Query<bool>("achievements_cache_only") && !kestrane::IsToolMode();
  // A failed check ends the setup before the launcher's options are loaded.
  if (needs_game_files && !CheckGameFiles(game_data_root())) return false;
  LoadLauncherOptions(folder / "halvorn_options.toml", FindGpuPluginDll());
  return true;
}

bool HalvornApp::HandleToolMode() {
  if (!kestrane::IsToolMode()) return false;
  // The result of this method says only that a tool ran. A tool's failure goes through MarkFailed,
  // which makes RunWindowedApp return kExitFailure.
  if (kestrane::RunToolMode(GameProfile(), game_data_root(), cache_root()) != 0) {
    MarkFailed();
  }
  return true;
}

void HalvornApp::FillPathDefaults(qor::PathConfig& paths) {
  const std::filesystem::path folder = qor::filesystem::GetExecutableFolder();
  if (paths.game_data_root.empty()) paths.game_data_root = FindGameDataRoot(folder);
  ResolveUserDataRoots(folder, paths.user_data_root, paths.cache_root);
  // This takes the user data root, so it has to follow the call that settles it.
  ResolveProfileRoot(paths.user_data_root);
}

void HalvornApp::ConfigureRuntime(qor::RuntimeConfig& config) {
  // A plugin that was already chosen is kept.
  if (config.gpu_plugin.empty()) config.gpu_plugin = "xenos";
}

void HalvornApp::CreateDialogs(qor::ui::ImGuiDrawer* drawer) {
  menu_bars_ = CreateMenuBarsDialog(drawer);
}

void HalvornApp::DestroyDialogs() {
  menu_bars_.reset();
  // The first step of shutting down: the renderer still has its window and guest memory.
  kestrane::Shutdown();
}

void HalvornApp::OnPostSetup() {
  if (window()) window()->SetTitle(common::kGameName);
  kestrane::Initialize(GameProfile(), runtime()->graphics_system(), window(),
                       runtime()->cache_root());
  if (window()) {
    // A window that has no size yet gives an empty Size; OnWindowResized passes on the later ones.
    const auto size = HasSize(*window()) ? window()->pixel_size() : qor::ui::Window::Size{};
    SetOutputSize(size.width, size.height);
  }
  InstallTapGate();
  qor::system::online::SessionService::SetDefaultInviteGate(InviteGate);
}

void HalvornApp::OnWindowResized(uint32_t width, uint32_t height) {
  SetOutputSize(width, height);
}

void HalvornApp::OnClosing() {
  // The result is dropped because closing goes on either way.
  static_cast<void>(kestrane::HaltForExit());
  QorApp::OnClosing();
}

void HalvornApp::OnGuestThreadExit(qor::system::XThread* /*thread*/) {
  const auto xam = kernel_state() ? kernel_state()->GetKernelModule("xam.xex") : nullptr;
  if (!xam) return;
  QOR_LOG_INFO("[halvorn] Title exited. launch_path='{}' flags=0x{:X} launch_data={} bytes",
               xam->launch_path, xam->launch_flags, xam->launch_data.size());
}

}  // namespace halvorn
