/*
 * Connects an ImGui context to the window, the presenter and the immediate drawer. Dialogs enter
 * the drawer's list when constructed and leave it when destroyed. Draw builds a frame from that
 * list, brings the font textures up to date and submits ImGui's draw lists as batches. Input goes
 * to ImGui only while some dialog takes input, and the handlers return whether the event is used
 * up. ImGui has one current context, so it is set before a frame is built or input is passed on.
 */
#include "qor/ui/imgui_drawer.h"

#include <SDL3/SDL_scancode.h>
#include <imgui.h>

#include <algorithm>
#include <utility>

#include "qor/ui/presenter.h"
#include "qor/ui/window.h"
#include "standin/runtime/ui/release_prompts.h"

namespace qor::ui {
namespace {

// Submit hands over ImGui's vertices and indices without converting them, so both sides must agree
// on the layout. The field order has to match too, which a comparison of sizes cannot show.
static_assert(sizeof(ImDrawVert) == sizeof(ImmediateVertex) && sizeof(ImDrawIdx) == 2);

// The keys that move around in a dialog and edit a text.
constexpr std::pair<Key, ImGuiKey> kKeys[] = {
    {SDL_SCANCODE_TAB, ImGuiKey_Tab},
    {SDL_SCANCODE_LEFT, ImGuiKey_LeftArrow},
    {SDL_SCANCODE_RIGHT, ImGuiKey_RightArrow},
    {SDL_SCANCODE_UP, ImGuiKey_UpArrow},
    {SDL_SCANCODE_DOWN, ImGuiKey_DownArrow},
    {SDL_SCANCODE_HOME, ImGuiKey_Home},
    {SDL_SCANCODE_END, ImGuiKey_End},
    {SDL_SCANCODE_DELETE, ImGuiKey_Delete},
    {SDL_SCANCODE_BACKSPACE, ImGuiKey_Backspace},
    {SDL_SCANCODE_RETURN, ImGuiKey_Enter},
    {SDL_SCANCODE_KP_ENTER, ImGuiKey_KeypadEnter},
    {SDL_SCANCODE_ESCAPE, ImGuiKey_Escape},
    {SDL_SCANCODE_LSHIFT, ImGuiMod_Shift},
    {SDL_SCANCODE_RSHIFT, ImGuiMod_Shift},
};

void SetDefaultStyle(ImGuiStyle& style) {
  ImGui::StyleColorsDark(&style);
  style.WindowPadding = {12, 10};
  style.WindowRounding = 6;
  style.FrameRounding = 3;
  style.FramePadding = {6, 4};
  style.Colors[ImGuiCol_WindowBg] = {0.08f, 0.08f, 0.10f, 0.96f};
}

void Submit(const ImDrawList& list, ImmediateDrawer& drawer) {
  drawer.AddBatch({.vertices = reinterpret_cast<const ImmediateVertex*>(list.VtxBuffer.Data),
                   .vertex_count = list.VtxBuffer.Size,
                   .indices = list.IdxBuffer.Data,
                   .index_count = list.IdxBuffer.Size});
  for (const ImDrawCmd& command : list.CmdBuffer) {
    drawer.AddDraw({.count = static_cast<int32_t>(command.ElemCount),
                    .index_offset = static_cast<int32_t>(command.IdxOffset),
                    .base_vertex = static_cast<int32_t>(command.VtxOffset),
                    .texture = reinterpret_cast<ImmediateTexture*>(command.GetTexID()),
                    .scissor = true,
                    .scissor_left = command.ClipRect.x,
                    .scissor_top = command.ClipRect.y,
                    .scissor_right = command.ClipRect.z,
                    .scissor_bottom = command.ClipRect.w});
  }
  drawer.CloseBatch();
}

}  // namespace

// The dialog keeps a plain pointer and uses it again in its destructor, so the drawer must outlive
// its dialogs.
ImGuiDialog::ImGuiDialog(ImGuiDrawer* drawer) : drawer_(drawer) {
  drawer_->dialogs_.push_back(this);
}

ImGuiDialog::~ImGuiDialog() {
  std::erase(drawer_->dialogs_, this);
}

ImGuiDrawer::ImGuiDrawer(Window* window, int z_order, const FontCallback& load_fonts,
                         const StyleCallback& configure_style)
    : window_(window), context_(ImGui::CreateContext()) {
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io_ = &io;
  // Without a file name, ImGui neither loads nor saves window positions and sizes.
  io.IniFilename = nullptr;
  // HasTextures makes ImGui request atlas uploads through the draw data, which UpdateFontTextures
  // answers. HasVtxOffset lets a list exceed 65536 vertices despite 16-bit indices, as Submit
  // passes the offset on as base_vertex.
  io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures | ImGuiBackendFlags_RendererHasVtxOffset;
  if (load_fonts) load_fonts(io.Fonts);
  // The defaults come first, so that configure_style can override them.
  SetDefaultStyle(ImGui::GetStyle());
  if (configure_style) configure_style(ImGui::GetStyle(), style_);
  // The window may be null; the drawer then gets no input from one and leaves the font scale
  // alone.
  if (window_) window_->AddInputListener(this, z_order);
}

ImGuiDrawer::~ImGuiDrawer() {
  // Their dialogs are this drawer's.
  ReleasePrompts(this);
  // The presenter and the window let go before the context is destroyed, since a later draw or
  // event would still use it.
  SetPresenter(nullptr);
  if (window_) window_->RemoveInputListener(this);
  ImGui::DestroyContext(context_);
}

void ImGuiDrawer::SetPresenter(Presenter* presenter) {
  // The previous presenter is detached first, so that it keeps no pointer to this drawer.
  if (presenter_) presenter_->SetUIDrawer(nullptr);
  presenter_ = presenter;
  if (presenter_) presenter_->SetUIDrawer(this);
}

void ImGuiDrawer::SetImmediateDrawer(ImmediateDrawer* immediate_drawer) {
  // The textures come from the old immediate drawer, so both caches are emptied before the switch.
  // Pictures return on the next GetPicture, and fonts because UpdateFontTextures also looks for a
  // missing map entry.
  font_textures_.clear();
  pictures_.clear();
  immediate_drawer_ = immediate_drawer;
}

uint64_t ImGuiDrawer::GetPicture(const std::string& name, uint32_t width, uint32_t height,
                                 const uint8_t* rgba) {
  // The name alone is the key: size and pixels matter on the first call for it and are ignored
  // after that. An immediate drawer must be set by then, as it is while Draw runs the dialogs.
  auto& texture = pictures_[name];
  if (!texture) {
    texture =
        immediate_drawer_->MakeTexture(width, height, ImmediateTextureFilter::kLinear, false, rgba);
  }
  return reinterpret_cast<uint64_t>(texture.get());
}

void ImGuiDrawer::Draw(UIDrawContext& context) {
  if (!immediate_drawer_ || context.width == 0 || context.height == 0) return;
  BuildFrame(context);
  const ImDrawData& data = *ImGui::GetDrawData();
  // Must precede Submit, which reads the texture IDs that are assigned here.
  UpdateFontTextures(data);
  immediate_drawer_->Begin(context, data.DisplaySize.x, data.DisplaySize.y);
  for (const ImDrawList* list : data.CmdLists) Submit(*list, *immediate_drawer_);
  immediate_drawer_->End();
}

void ImGuiDrawer::BuildFrame(const UIDrawContext& context) {
  constexpr float kShortestFrameSeconds = 1e-4f;
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  const auto now = std::chrono::steady_clock::now();
  const std::chrono::duration<float> elapsed = now - std::exchange(last_frame_, now);
  // ImGui needs a time step above zero, so two frames at the same clock reading still count as 0.1
  // ms.
  io.DeltaTime = std::max(elapsed.count(), kShortestFrameSeconds);
  io.DisplaySize = {static_cast<float>(context.width), static_cast<float>(context.height)};
  if (window_) {
    // At one and a half times kBaseDpi the fonts scale by 1.5; below kBaseDpi the scale stays at
    // 1.
    ImGui::GetStyle().FontScaleDpi =
        std::max(static_cast<float>(window_->dpi()) / Window::kBaseDpi, 1.0f);
  }
  // The release of a key that closed the last dialog never arrives here.
  if (!InputTarget()) io.ClearInputKeys();

  const bool resized = io.DisplaySize.x != last_width_ || io.DisplaySize.y != last_height_;
  last_width_ = io.DisplaySize.x;
  last_height_ = io.DisplaySize.y;

  ImGui::NewFrame();
  // By index, since a dialog may open another.
  for (size_t i = 0; i < dialogs_.size(); ++i) {
    // Refers to the dialog itself, not to its slot, so it survives growth of the list. A dialog
    // opened inside the loop is appended and drawn in this same frame.
    ImGuiDialog& dialog = *dialogs_[i];
    // OnShow runs once, just before the dialog's first draw.
    if (!std::exchange(dialog.shown_, true)) dialog.OnShow();
    if (resized) dialog.OnDisplayResized();
    dialog.OnDraw(io);
  }
  ImGui::Render();
  // Text input is requested from the window only while ImGui wants it, as when a text field is
  // being edited.
  if (window_) window_->SetTextInput(io.WantTextInput);
}

void ImGuiDrawer::UpdateFontTextures(const ImDrawData& data) {
  for (ImTextureData* atlas : *data.Textures) {
    if (atlas->Status == ImTextureStatus_WantDestroy ||
        atlas->Status == ImTextureStatus_Destroyed) {
      // The atlas is going away: its texture is dropped, and the status tells ImGui that this has
      // been done.
      font_textures_.erase(atlas);
      atlas->SetTexID(ImTextureID_Invalid);
      atlas->SetStatus(ImTextureStatus_Destroyed);
    } else if (atlas->Status != ImTextureStatus_OK || !font_textures_.contains(atlas)) {
      // Immediate textures cannot change, so new glyphs mean a new one.
      auto& texture = font_textures_[atlas];
      // New and changed atlases take the same path: the whole atlas is uploaded, and the result
      // replaces the texture held before.
      texture = immediate_drawer_->MakeTexture(
          atlas->Width, atlas->Height, ImmediateTextureFilter::kLinear, false, atlas->Pixels);
      // Submit gets this ID back through GetTexID. The OK status keeps the atlas from being
      // uploaded again in the next frame.
      atlas->SetTexID(reinterpret_cast<ImTextureID>(texture.get()));
      atlas->SetStatus(ImTextureStatus_OK);
    }
  }
}

ImGuiIO* ImGuiDrawer::InputTarget() const {
  // With no dialog that takes input, the handlers decline events, so a purely informative overlay
  // does not hold them back.
  if (std::ranges::none_of(dialogs_, &ImGuiDialog::TakesInput)) return nullptr;
  ImGui::SetCurrentContext(context_);
  return &ImGui::GetIO();
}

bool ImGuiDrawer::OnKeyEvent(const KeyEvent& event) {
  ImGuiIO* io = InputTarget();
  if (!io) return false;
  // ImGui repeats keys by itself, and would take one held since before a dialog opened for a press.
  for (const auto& [key, imgui_key] : kKeys) {
    if (key == event.key && !event.repeat) io->AddKeyEvent(imgui_key, event.down);
  }
  // This also covers keys outside the table: while ImGui wants the keyboard, they count as used.
  return io->WantCaptureKeyboard;
}

bool ImGuiDrawer::OnTextInput(const char* utf8) {
  ImGuiIO* io = InputTarget();
  if (io) io->AddInputCharactersUTF8(utf8);
  // Text is used up whenever a dialog takes input, even if no text field is active.
  return io != nullptr;
}

bool ImGuiDrawer::OnMouse(const MouseEvent& event) {
  ImGuiIO* io = InputTarget();
  if (!io) return false;
  if (event.kind == MouseEvent::Kind::kWheel) {
    // For a wheel event, x and y are amounts of scrolling, not a position.
    io->AddMouseWheelEvent(event.x, event.y);
    return io->WantCaptureMouse;
  }
  // The position goes first, so that a press lands under the pointer even if no move came before
  // it.
  io->AddMousePosEvent(event.x, event.y);
  if (event.kind != MouseEvent::Kind::kMove) {
    io->AddMouseButtonEvent(event.button, event.kind == MouseEvent::Kind::kDown);
  }
  // A button that the game saw go down must be seen to come up.
  return io->WantCaptureMouse && event.kind != MouseEvent::Kind::kUp;
}

}  // namespace qor::ui
