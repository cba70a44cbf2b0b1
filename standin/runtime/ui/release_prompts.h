// The prompts' side of deleting an ImGui drawer.
#pragma once

namespace qor::ui {

class ImGuiDrawer;

// Closes the prompts that draw with `drawer`, and forgets their set-up; on the UI thread.
void ReleasePrompts(const ImGuiDrawer* drawer);

}  // namespace qor::ui
