// The band at the bottom of the window: what is connected, the version, and hints at what each
// button does. Pages and dialogs give their hints anew in every frame, as they draw:
//
//   app.footer.SetHints({{GlyphAction::kX, texts[Text::kFilter]}, {GlyphAction::kBack, ...}});
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "launcher/text/texts.h"
#include "launcher/ui/glyphs.h"

namespace launcher {

enum class GlyphPair { kShoulders, kLeftRight };

struct FooterHint {
  std::variant<GlyphAction, GlyphPair> glyph;
  std::string text;
};

class Footer {
 public:
  // A page that gives none gets "Select" and "Back".
  void SetHints(std::vector<FooterHint> hints);
  // These win over the page's; of two dialogs, the one drawn later wins.
  void SetDialogHints(std::vector<FooterHint> hints);

  // Those of the frame drawn last.
  const std::vector<FooterHint>& hints() const {
    return dialog_hints_.empty() ? page_hints_ : dialog_hints_;
  }

  // For the App. The footer is drawn, above the dialogs, in frames that show it or give it hints.
  void NewFrame();
  void Show() { shown_ = true; }
  void DrawFooter(const Texts& texts);

 private:
  bool shown_ = false;
  std::vector<FooterHint> page_hints_;
  std::vector<FooterHint> dialog_hints_;
};

}  // namespace launcher
