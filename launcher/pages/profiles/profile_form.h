// What the player has entered for a profile, on the first profile's card or on the edit page.
// Nothing of it reaches the store before Profiles takes it.
#pragma once

#include <optional>
#include <string>

#include "launcher/app/app.h"
#include "launcher/app/file_dialog.h"
#include "launcher/pages/achievements/achievement_widgets.h"
#include "launcher/pages/profiles/avatars.h"
#include "src/profile_store/profile_store.h"
#include "src/profile_store/text.h"

namespace launcher {

inline constexpr size_t kMaxMottoLength = 40;

namespace pen {
inline constexpr Pen kFieldLabel{{Font::kSemiBold, 15}, color::kTextSecondary};
inline constexpr Pen kError{{Font::kMedium, 13}, color::kRed};
}  // namespace pen

struct ProfileForm {
  std::string name = {};
  std::string motto = {};
  std::string avatar{profile_store::kDefaultAvatar};
  int color = 0;
  std::optional<Image> photo = {};  // Chosen, and not yet saved.
  Texture photo_texture = {};
  std::string error = {};
  FileDialog dialog = {};
  std::string half_created_id = {};  // Left by a creation that failed; a retry finishes it.

  bool HasName() const { return !profile_store::TrimSpaces(name).empty(); }
  // Selects the picture, or sets `error`.
  void SetPhoto(const platform::Path& file, const Texts& texts);
  // The row of avatars, with the file dialog that its last slot opens.
  void DrawAvatarRow(App& app, ImVec2 pos, float size, float gap, const Texture& shown_photo);
};

// A label with a count of the characters, over a text field. Returns the field's bottom.
float DrawCountedField(const char* id, ImVec2 pos, float width, std::string_view label,
                       std::string_view hint, std::string& value, size_t limit);

}  // namespace launcher
