/*
 * Applies picked files and pressed avatars to the form, and draws a text field with its character
 * count.
 */
#include "launcher/pages/profiles/profile_form.h"

namespace launcher {

void ProfileForm::SetPhoto(const platform::Path& file, const Texts& texts) {
  std::optional<Image> image = LoadImageWicFit(file, kPhotoSize);
  error = image ? "" : texts[Text::kPhotoUnreadable];
  // A file that cannot be read leaves the earlier photo and avatar as they were.
  if (!image) return;
  // The texture must be made first, since the next line moves the image away.
  photo_texture = Texture(*image);
  photo = std::move(image);
  avatar = kPhotoAvatar;
}

void ProfileForm::DrawAvatarRow(App& app, ImVec2 pos, float size, float gap,
                                const Texture& shown_photo) {
  if (const auto file = dialog.Take()) SetPhoto(platform::PathFromUtf8(*file), app.texts);
  const auto pressed =
      AvatarPicker("##avatars", pos, size, gap, avatar, shown_photo, app.texts[Text::kUploadPhoto]);
  // With a photo at hand, the first press selects it and another press, once it is selected, opens
  // the dialog to replace it. Without one, the dialog opens at once.
  if (pressed == kPhotoAvatar && (!shown_photo || avatar == kPhotoAvatar)) {
    dialog.ChooseFile(app.window, "JPG, PNG", "jpg;jpeg;png;bmp;gif;webp;heic");
  } else if (pressed) {
    avatar = *pressed;
  }
}

float DrawCountedField(const char* id, ImVec2 pos, float width, std::string_view label,
                       std::string_view hint, std::string& value, size_t limit) {
  pen::kFieldLabel.Draw(pos, label);
  pen::kSmallNote.DrawMiddle(pos + ImVec2(width, pen::kFieldLabel.Height() / 2),
                             fmt::format("{} / {}", profile_store::Utf8Length(value), limit),
                             kAlignRight);
  pos.y += pen::kFieldLabel.Height() + Scaled(8);
  const ImRect field(pos, pos + ImVec2(width, Scaled(48)));
  TextField(id, field, &value, limit, hint);
  return field.Max.y;
}

}  // namespace launcher
