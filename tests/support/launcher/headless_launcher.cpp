/*
 * Drives the launcher's App one frame at a time on SDL's dummy drivers. Keyboard, mouse, text and
 * drop helpers build SDL events and hand them to the InputRouter, while a virtual gamepad changes
 * joystick state that SDL reports when RunFrame polls it; either way some frames follow so that
 * the App can react. RunFrame makes each frame, and answers ImGui's texture requests without
 * drawing anything. SDL and ImGui's platform back end are started before the App is built and shut
 * down after it is gone.
 */
#include "tests/support/launcher/headless_launcher.h"

#include <SDL3/SDL.h>
#include <imgui_impl_sdl3.h>

#include <stdexcept>

#include "launcher/app/window_layout.h"
#include "launcher/controls/controllers.h"
#include "launcher/ui/kit.h"
#include "tests/support/wait.h"

namespace test {
namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 760;
constexpr ImVec2 kWindowSize(kWidth, kHeight);
constexpr float kFrameSeconds = 1.f / 60;
// ImGui takes a press and its release in separate frames, and a focus request needs one more.
constexpr int kFramesPerInput = 3;

// Appends SDL's latest error, so the check belongs straight after the call it is about.
void Require(bool succeeded, const std::string& what) {
  if (!succeeded) throw std::runtime_error(what + ": " + SDL_GetError());
}

launcher::Machine OneMonitor() {
  constexpr platform::Size kSize{1920, 1080};
  launcher::Machine machine;
  machine.monitors.push_back({.name = "Test monitor",
                              .primary = true,
                              .size = kSize,
                              .work_area = kSize,
                              .modes = {kSize}});
  machine.vulkan_available = true;
  return machine;
}

// What a drawing back end does for ImGui's font atlas.
void AcknowledgeAtlasChanges() {
  for (ImTextureData* texture : ImGui::GetPlatformIO().Textures) {
    // A texture already destroyed has to stay so; marking it OK would bring it back to life.
    const bool going = texture->Status == ImTextureStatus_WantDestroy ||
                       texture->Status == ImTextureStatus_Destroyed;
    // Nothing is drawn, so one made-up ID serves for each live texture. It only has to differ from
    // the invalid one.
    texture->SetTexID(going ? ImTextureID_Invalid : ~ImTextureID{0});
    texture->SetStatus(going ? ImTextureStatus_Destroyed : ImTextureStatus_OK);
  }
}

}  // namespace

ImTextureID RecordedTextures::CreateTextureRgba(const platform::Image& image) {
  // Counting up before use makes the first ID 1, and a released ID is not given out again.
  last = image;
  return *alive.insert(++made).first;
}

VirtualGamepad::VirtualGamepad(const Model& model) {
  const SDL_VirtualJoystickDesc description = DescribeGamepad(model);
  // A failed attach gives ID 0, which cannot be opened, so the one check below covers both calls.
  // SDL's joystick subsystem must already be running.
  joystick_ = SDL_OpenJoystick(SDL_AttachVirtualJoystick(&description));
  Require(joystick_, "no virtual gamepad");
}

VirtualGamepad::~VirtualGamepad() {
  // Detaching comes first because id() needs the joystick still open.
  SDL_DetachVirtualJoystick(id());
  SDL_CloseJoystick(joystick_);
}

void VirtualGamepad::SetButton(SDL_GamepadButton button, bool down) {
  // The gamepad button doubles as the joystick's button index, which works because DescribeGamepad
  // offers them without gaps up to the d-pad. SDL applies the change when RunFrame next polls
  // events.
  SDL_SetJoystickVirtualButton(joystick_, button, down);
}

void VirtualGamepad::SetAxis(SDL_GamepadAxis axis, Sint16 value) {
  SDL_SetJoystickVirtualAxis(joystick_, axis, value);
}

struct HeadlessLauncher::Sdl {
  Sdl() {
    // SDL_Init picks the video driver, so the hints have to be set before it.
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "dummy");
    SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "dummy");
    // The hidden window has no keyboard focus, and without this SDL would drop the gamepad's
    // events.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    Require(SDL_Init(SDL_INIT_VIDEO), "SDL did not start");
    window = SDL_CreateWindow("headless", kWidth, kHeight, SDL_WINDOW_HIDDEN);
    Require(window, "no window");
    launcher::StartControllers();
    ImGui_ImplSDL3_InitForOther(window);
  }

  ~Sdl() {
    ImGui_ImplSDL3_Shutdown();
    launcher::CloseControllers();
    // This also destroys the window, which the back end above must have let go of by then.
    SDL_Quit();
  }

  SDL_Window* window;
};

HeadlessLauncher::HeadlessLauncher(LauncherSetup setup) : sdl_(std::make_unique<Sdl>()) {
  ImGui::GetIO().BackendFlags |=
      ImGuiBackendFlags_RendererHasTextures | ImGuiBackendFlags_RendererHasVtxOffset;
  Require(launcher::LoadFonts(), "no fonts");
  if (setup.game_installed) WriteFile(folder_ / "assets/default.xex", "XEX2");
  // Has to be written before Load is handed the folder. The setup's lines come last, so a table
  // opened in them cannot swallow the two fixed keys.
  WriteFile(folder_ / "halvorn_options.toml",
            "launcher_language = 1\nlauncher_check_updates = false\n" + setup.options);
  app_.emplace(launcher::LauncherOptions::Load(folder_.path(), OneMonitor()),
               std::move(setup.arguments), sdl_->window);
  input_.emplace(*app_);
}

HeadlessLauncher::~HeadlessLauncher() {
  // Runs before any member is destroyed, so tasks that are still going find the App and the folder
  // in place.
  app_->WaitForTasks();
}

void HeadlessLauncher::RunFrame(const std::function<void()>& draw) {
  for (SDL_Event event; SDL_PollEvent(&event);) input_->Route(event);
  input_->PrepareFrame();
  ImGui_ImplSDL3_NewFrame();
  // The back end has just stored the measured time here. Overwriting it before ImGui::NewFrame
  // keeps animations independent of the test machine's speed.
  ImGui::GetIO().DeltaTime = kFrameSeconds;
  ImGui::NewFrame();
  draw();
  ImGui::Render();
  AcknowledgeAtlasChanges();
  // Recoverable mistakes, such as a missing End, raise this count; throwing fails the test even
  // where ImGui itself carries on.
  if (ImGui::GetCurrentContext()->ErrorCountCurrentFrame > 0) {
    throw std::runtime_error("ImGui was misused in this frame");
  }
}

void HeadlessLauncher::Frames(int count) {
  for (int i = 0; i < count; ++i) RunFrame([this] { app_->Frame(kWindowSize); });
}

bool HeadlessLauncher::FramesUntil(const std::function<bool()>& condition) {
  return Eventually([&] {
    Frames();
    return condition();
  });
}

void HeadlessLauncher::Settle() {
  const auto settled = [this] {
    // While an install flow is open or shaders are compiling, a pending App focus does not hold
    // this up; tasks, focus requests and animations still do.
    return !app_->tasks.AnyPending() && !launcher::HasFocusRequest() && !launcher::IsAnimating() &&
           (app_->install_flow || app_->compiling_shaders || !app_->focus.IsPending());
  };
  if (!FramesUntil(settled)) {
    throw std::runtime_error("still busy with " + app_->busy.DescribeBusy());
  }
}

void HeadlessLauncher::DrawAlone(const std::function<void()>& draw) {
  RunFrame([&] {
    launcher::BeginCanvas("##alone");
    draw();
    ImGui::End();
  });
}

void HeadlessLauncher::Send(SDL_Event event) {
  input_->Route(event);
  Frames(kFramesPerInput);
}

SDL_Event HeadlessLauncher::KeyEvent(SDL_Keycode key, bool down, SDL_Keymod modifiers) const {
  SDL_Event event{};
  event.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
  // ImGui's back end ignores events for windows other than its own.
  event.key.windowID = SDL_GetWindowID(sdl_->window);
  event.key.key = key;
  event.key.scancode = SDL_GetScancodeFromKey(key, nullptr);
  // The back end takes its modifier state from each key event, so a release without any leaves
  // none held for later input.
  event.key.mod = down ? modifiers : SDL_KMOD_NONE;
  event.key.down = down;
  return event;
}

void HeadlessLauncher::Press(SDL_Keycode key, SDL_Keymod modifiers) {
  for (const bool down : {true, false}) Send(KeyEvent(key, down, modifiers));
}

void HeadlessLauncher::PressInOneFrame(std::initializer_list<SDL_Keycode> keys) {
  for (const SDL_Keycode key : keys) {
    for (const bool down : {true, false}) input_->Route(KeyEvent(key, down));
  }
  // ImGui spreads the queued changes over later frames, so this allows as many as separate presses
  // would get: two keys make 2 * 3 * 2 = 12 frames.
  Frames(2 * kFramesPerInput * static_cast<int>(keys.size()));
}

void HeadlessLauncher::Press(VirtualGamepad& gamepad, SDL_GamepadButton button) {
  for (const bool down : {true, false}) {
    gamepad.SetButton(button, down);
    Frames(kFramesPerInput);
  }
}

void HeadlessLauncher::Click(ImVec2 position) {
  SDL_Event motion{};
  motion.type = SDL_EVENT_MOUSE_MOTION;
  motion.motion.windowID = SDL_GetWindowID(sdl_->window);
  motion.motion.x = position.x;
  motion.motion.y = position.y;
  // The pointer gets its own frames first, so that the item below it is hovered before the button
  // goes down.
  Send(motion);
  for (const bool down : {true, false}) {
    SDL_Event event{};
    event.type = down ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP;
    event.button.windowID = motion.motion.windowID;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.down = down;
    Send(event);
  }
}

void HeadlessLauncher::Type(const char* text) {
  SDL_Event event{};
  event.type = SDL_EVENT_TEXT_INPUT;
  event.text.windowID = SDL_GetWindowID(sdl_->window);
  event.text.text = text;
  Send(event);
}

void HeadlessLauncher::Drop(const std::string& path) {
  SDL_Event event{};
  event.type = SDL_EVENT_DROP_FILE;
  event.drop.data = path.c_str();
  Send(event);
}

std::string HeadlessLauncher::Hints() const {
  std::string text;
  for (const launcher::FooterHint& hint : app_->footer.hints()) {
    text += (text.empty() ? "" : ", ") + hint.text;
  }
  return text;
}

}  // namespace test
