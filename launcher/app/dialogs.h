// The launcher's three modal dialogs. A page opens one with a single call; the App draws it above
// everything until it closes, whatever page is shown meanwhile.
#pragma once

#include <imgui.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "launcher/text/texts.h"

namespace launcher {

class Footer;

// A side panel of explanation.
struct InfoDialog {
  std::string kicker = {};  // The small heading above the title.
  std::string title = {};
  std::string body = {};
  std::vector<std::string> bullets = {};
  // Drawn before the body, in a wider panel; returns its height.
  std::function<float(ImVec2 pos, float width)> release_notes = {};
};

// A side panel with one line to type.
struct TextSheet {
  std::string kicker = {};
  std::string title = {};
  std::string body = {};
  std::string value = {};
  std::string placeholder = {};
  size_t max_length = 64;  // In characters.
  // Stores the text and returns nothing, or returns why it is refused.
  std::function<std::string(const std::string& value)> on_save = {};
};

// A question, whose focus starts on Cancel.
struct ConfirmDialog {
  std::string title = {};
  std::string text = {};
  std::string action_label = {};
  // Runs once the dialog has closed, so it may ask another question.
  std::function<void()> action = {};
  // For what cannot be undone: a wider panel and a red button, which no hint invites.
  bool destroys = false;
};

class Dialogs {
 public:
  // These two replace an open dialog of their kind.
  void ShowInfo(InfoDialog dialog);
  void ShowTextSheet(TextSheet sheet);
  // Dropped while another question is open.
  void ShowConfirm(ConfirmDialog dialog);

  const std::optional<InfoDialog>& info() const { return info_; }
  const std::optional<TextSheet>& text_sheet() const { return text_sheet_; }
  const std::string& text_sheet_error() const { return text_sheet_error_; }
  const std::optional<ConfirmDialog>& confirm() const { return confirm_; }

  void Draw(const Texts& texts, Footer& footer, bool show_focus_ring);

 private:
  void DrawInfoDialog(const Texts& texts, Footer& footer, bool show_focus_ring);
  void DrawTextSheet(const Texts& texts, Footer& footer);
  void DrawConfirmDialog(const Texts& texts, Footer& footer);
  // Closes the sheet's record unless the text is refused.
  void SaveTextSheet();

  std::optional<InfoDialog> info_;
  std::optional<TextSheet> text_sheet_;
  std::string text_sheet_error_;
  bool refocus_text_field_ = false;
  std::optional<ConfirmDialog> confirm_;
};

}  // namespace launcher
