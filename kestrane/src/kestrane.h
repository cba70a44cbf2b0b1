// Kestrane as the game program sees it. The overrides of the game's D3D functions use
// capture/call_capture.h; everything else comes through here.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>

namespace qor::system {
class IGraphicsSystem;
}
namespace qor::ui {
class Window;
}

namespace kestrane {

struct Profile;

const char* VersionText();

// Once, on the UI thread, before the guest runs. `graphics` and `window` may be null. What fails to
// start logs why and stays off; without the renderer the SDK's GPU path draws.
void Initialize(const Profile& profile, qor::system::IGraphicsSystem* graphics,
                qor::ui::Window* window, const std::filesystem::path& cache_root);
// After the guest has ended, and before the window or the runtime is destroyed.
void Shutdown();
// On the UI thread, when the process is about to be ended at once while the guest still runs: the
// renderer's threads finish what they are doing and end, so that none is inside the driver then.
// Under Wine, ending a thread that waits inside the Linux driver can crash the process. Waits a
// second at most, and destroys nothing; the renderer draws nothing more. False when a thread was
// still busy, which it has logged.
bool HaltForExit();

bool RendererOn();
// The factor by which the game's cameras must be widened to fill the window; 1 without the
// renderer.
double CameraWidening();

// For the hooks of a game that marks its main 3D view (Profile::marks_views). Any thread may call
// them; without the renderer they do nothing.
void ViewFlag(uint8_t value);
void BeginView(const std::array<float, 16>* view_matrix);  // May be null.
void EndView();
// The upscaler starts a new history at the next command.
void FlagNextCommand();
// Non-zero while frames count towards the renderer's statistics.
void SetStatisticsTag(uint8_t tag);

// Whether the command line asks for a tool mode: preparing pipelines or making a pipeline list.
bool IsToolMode();
// Runs it in place of the game, on the UI thread before any window exists: 0 on success, 1 on a
// failure, which it has logged.
int RunToolMode(const Profile& profile, const std::filesystem::path& game_data,
                const std::filesystem::path& cache_root);

}  // namespace kestrane
