/*
 * Draws profile pictures from small SVG drawings built into the code, and two rows of round items
 * that choose a picture and a colour. A key is looked up in one table, which falls back to its
 * first entry, and the entry found is drawn as a circle, or replaced by the player's photo where
 * that is loaded. The pickers keep no state: the caller passes the current choice in each frame
 * and stores what they return. Sizes are passed unscaled and go through Scaled() when rectangles
 * are built.
 */
#include "launcher/pages/profiles/avatars.h"

#include <algorithm>
#include <array>

namespace launcher {
namespace {

// `key` is compared with the stored avatar and also names the drawing for DrawSvgImage. `elements`
// is bare SVG markup without an outer svg element.
struct Picture {
  std::string_view key;
  std::string_view elements;
};

// The drawings use coordinates from 0 to 100 on both axes; a new one must be made for the same box
// to fill the circle.
constexpr float kViewBox = 100;
// In the picker's order. The last stands in for a photo that is not at hand.
constexpr std::array<Picture, 6> kPictures = {{
    {"fox", R"(<rect width='100' height='100' fill='#2E3B4E'/>
      <path d='M20 40L32 10L46 32zM54 32L68 10L80 40z' fill='#F08A3C'/>
      <path d='M27 34L32 20L39 31zM61 31L68 20L73 34z' fill='#5A2A12'/>
      <path d='M18 40Q50 22 82 40L66 74Q50 86 34 74z' fill='#F08A3C'/>
      <path d='M34 58Q50 50 66 58L57 76Q50 82 43 76z' fill='#F4EDE4'/>
      <g fill='#1A1A1A'><circle cx='38' cy='49' r='4.5'/><circle cx='62' cy='49' r='4.5'/>
      <circle cx='50' cy='70' r='4'/></g>)"},
    {"owl", R"(<rect width='100' height='100' fill='#3B2F5C'/>
      <path d='M22 34L28 12L42 28zM58 28L72 12L78 34z' fill='#8E7BD6'/>
      <ellipse cx='50' cy='60' rx='31' ry='33' fill='#8E7BD6'/>
      <ellipse cx='50' cy='74' rx='17' ry='15' fill='#B8AAEB'/>
      <g fill='#F4EDE4'><circle cx='37' cy='50' r='13'/><circle cx='63' cy='50' r='13'/></g>
      <g fill='#1A1A1A'><circle cx='38' cy='51' r='6'/><circle cx='62' cy='51' r='6'/></g>
      <path d='M45 60L55 60L50 70z' fill='#F2C14E'/>)"},
    {"robot", R"(<rect width='100' height='100' fill='#1F4A47'/>
      <rect x='48' y='14' width='4' height='16' fill='#9FE3D6'/>
      <circle cx='50' cy='13' r='6' fill='#F2894B'/>
      <rect x='16' y='46' width='8' height='18' rx='3' fill='#6FBFB2'/>
      <rect x='76' y='46' width='8' height='18' rx='3' fill='#6FBFB2'/>
      <rect x='22' y='30' width='56' height='48' rx='10' fill='#9FE3D6'/>
      <g fill='#13302E'><rect x='32' y='44' width='13' height='12' rx='3'/>
      <rect x='55' y='44' width='13' height='12' rx='3'/>
      <rect x='36' y='64' width='28' height='6' rx='3'/></g>)"},
    {"cat", R"(<rect width='100' height='100' fill='#4A2A3A'/>
      <path d='M24 44L28 14L46 32zM54 32L72 14L76 44z' fill='#F28AB2'/>
      <path d='M29 36L31 22L40 31zM60 31L69 22L71 36z' fill='#B8507A'/>
      <circle cx='50' cy='58' r='29' fill='#F28AB2'/>
      <ellipse cx='40' cy='55' rx='4.5' ry='7' fill='#1A1A1A'/>
      <ellipse cx='60' cy='55' rx='4.5' ry='7' fill='#1A1A1A'/>
      <path d='M46 65L54 65L50 70z' fill='#7A2B4A'/>
      <path d='M30 66L16 63M30 71L17 73M70 66L84 63M70 71L83 73' fill='none' stroke='#F4EDE4'
        stroke-width='2' stroke-linecap='round'/>)"},
    {"skull", R"(<rect width='100' height='100' fill='#2A2A2E'/>
      <circle cx='50' cy='46' r='27' fill='#EDE6D6'/>
      <rect x='37' y='60' width='26' height='20' rx='5' fill='#EDE6D6'/>
      <g fill='#2A2A2E'><circle cx='39' cy='47' r='8'/><circle cx='61' cy='47' r='8'/>
      <path d='M46 58L54 58L50 64z'/></g>
      <path d='M44 70V80M50 70V80M56 70V80' fill='none' stroke='#2A2A2E' stroke-width='2.5'/>)"},
    {kPhotoAvatar, R"(<rect width='100' height='100' fill='#3A4150'/>
      <circle cx='50' cy='40' r='17' fill='#9AA3B2'/>
      <path d='M16 100Q18 64 50 64Q82 64 84 100z' fill='#9AA3B2'/>)"},
}};

// Teal, coral, violet, yellow, blue, pink.
constexpr std::array<ImU32, kProfileColorCount> kColors = {0xffb5c14f, 0xff6b7bf0, 0xfff08ba4,
                                                           0xff47c5e8, 0xfff2b85b, 0xffb28af2};
constexpr float kCheckStroke = 2.6f;

// An unknown key yields the first entry, the fox, so the reference is valid for any input. It
// points into a constant table and can be kept.
const Picture& PictureOf(std::string_view key) {
  const auto found = std::ranges::find(kPictures, key, &Picture::key);
  return found != kPictures.end() ? *found : kPictures.front();
}

// The photo replaces the drawing only when the key is the photo's and the texture is loaded.
// Without a texture the last table entry, a plain head and shoulders, is drawn through the same
// path as the other pictures.
void DrawPicture(const Picture& picture, const Texture& photo, const ImRect& rect) {
  if (picture.key == kPhotoAvatar && photo) return DrawTexture(photo, rect, /*circle=*/true);
  DrawSvgImage(picture.key, picture.elements, kViewBox, rect, /*circle=*/true);
}

void DrawUploadSlot(const ImRect& rect, float size, bool hovered, std::string_view label) {
  constexpr float kIconSize = 18;
  constexpr float kLineSpacing = 1.15f;
  DrawDashedRect(rect, hovered ? color::kTextMuted : color::kOutline, size / 2, 4, 3);
  const TextStyle style{Font::kSemiBold, size >= 70 ? 12.f : 11.f};
  const float width = Scaled(size - 14);
  // The cap at two lines affects the centring alone. A longer label still draws all its lines, and
  // the clip rectangle below cuts off what leaves the slot.
  const float height = std::min(WrappedTextHeight(style, width, kLineSpacing, label),
                                Scaled(2 * style.size * kLineSpacing));
  const ImVec2 top = rect.GetCenter() - ImVec2(0, (Scaled(kIconSize + 2) + height) / 2);
  DrawIcon(IconId::kCamera, top - Scaled(kIconSize / 2, 0), kIconSize, color::kTextTertiary, 1.8f);
  ImGui::PushClipRect(rect.Min, rect.Max, true);
  DrawWrappedText(style, top + ImVec2(-width / 2, Scaled(kIconSize + 2)), width, kLineSpacing,
                  color::kTextTertiary, label, kAlignCenter);
  ImGui::PopClipRect();
}

// The larger disc in the background colour leaves a rim 2 wide around the accent disc, which sets
// the badge off from the picture under it.
void DrawChosenBadge(const ImRect& slot) {
  const ImVec2 center = slot.Max - Scaled(7, 9);
  FillCircle(center, 13, color::kBackground);
  FillCircle(center, 11, color::kAccent);
  DrawCenteredIcon(IconId::kCheck, center, 14, color::kOnAccent, kCheckStroke);
}

// The slots of a row share one `id` string, so the index is pushed to keep their ImGui IDs apart.
// `rect` is already scaled while `size` is not; half of it as rounding turns the focus ring into a
// circle.
ItemState RoundItem(const char* id, int index, const ImRect& rect, float size) {
  ImGui::PushID(index);
  const ItemState item = ItemBehavior(id, rect);
  ImGui::PopID();
  if (item.focused) SetFocusRing(rect, size / 2);
  return item;
}

}  // namespace

// The view returned points into the constant table, not at the argument, so it outlives a
// temporary key.
std::string_view KnownAvatar(std::string_view key) {
  return PictureOf(key).key;
}

// The coloured disc is drawn first and the picture, shrunk by the ring's width, over it; what
// stays visible of the disc is the ring. The colour index is clamped, so a stored 9 is drawn as 5
// and -1 as 0 instead of reading outside the table.
void DrawAvatar(ImVec2 pos, float size, std::string_view key, const Texture& photo,
                int color_index) {
  const ImRect rect(pos, pos + Scaled(size, size));
  const auto color = static_cast<size_t>(std::clamp(color_index, 0, kProfileColorCount - 1));
  FillCircle(Snap(rect.GetCenter()), size / 2, kColors[color], 64);
  // The ring grows in steps with the avatar: 176 gets 4, 48 gets 3 and 47 gets 2.
  const float ring = size >= 96 ? 4.f : size >= 48 ? 3.f : 2.f;
  DrawPicture(PictureOf(key), photo, Grown(rect, -ring));
}

// Reports a press without acting on it. A press on the photo slot gives kPhotoAvatar even while
// there is no photo, and the caller decides whether that selects the photo or asks for a file. The
// result points into the constant table.
std::optional<std::string_view> AvatarPicker(const char* id, ImVec2 pos, float size, float gap,
                                             std::string_view selected, const Texture& photo,
                                             std::string_view photo_label) {
  std::optional<std::string_view> pressed;
  int index = 0;
  for (const Picture& picture : kPictures) {
    const ImRect rect(pos, pos + Scaled(size, size));
    const ItemState item = RoundItem(id, index++, rect, size);
    if (picture.key == kPhotoAvatar && !photo) {
      DrawUploadSlot(rect, size, item.hovered, photo_label);
    } else {
      DrawPicture(picture, photo, rect);
    }
    if (picture.key == selected) {
      DrawChosenBadge(rect);
    } else if (item.hovered && !item.focused) {
      // Left out for a focused slot, which already has its ring. The radius grows with the
      // rectangle: for a size of 72 it is 36 + 4 = 40, so the outline stays a circle.
      StrokeRect(Grown(rect, 4), WithAlpha(color::kText, 0.25f), size / 2 + 4, 2);
    }
    if (item.pressed) pressed = picture.key;
    // With a size of 72 and a gap of 28 the slots start 100 apart, and the six of them span 5 *
    // 100 + 72 = 572.
    pos.x += Scaled(size + gap);
  }
  return pressed;
}

// The index returned is the one that DrawAvatar takes as `color_index`. Discs start 36 + 20 = 56
// apart, and the result is empty in a frame without a press.
std::optional<int> ColorPicker(const char* id, ImVec2 pos, int selected) {
  constexpr float kSize = 36;
  constexpr float kGap = 20;
  std::optional<int> pressed;
  for (int i = 0; i < kProfileColorCount; ++i, pos.x += Scaled(kSize + kGap)) {
    const ImRect rect(pos, pos + Scaled(kSize, kSize));
    const ItemState item = RoundItem(id, i, rect, kSize);
    const ImVec2 center = rect.GetCenter();
    FillCircle(center, kSize / 2, BrightenIf(item.hovered, kColors[static_cast<size_t>(i)]));
    if (i == selected)
      DrawCenteredIcon(IconId::kCheck, center, 18, color::kBackground, kCheckStroke);
    if (item.pressed) pressed = i;
  }
  return pressed;
}

}  // namespace launcher
