// How a profile looks: a round picture on a disc of its colour, and the rows for choosing both.
#pragma once

#include <optional>
#include <string_view>

#include "launcher/ui/kit.h"

namespace launcher {

inline constexpr std::string_view kPhotoAvatar = "photo";
inline constexpr std::string_view kAvatarFile = "avatar.png";
inline constexpr int kPhotoSize = 256;
inline constexpr int kProfileColorCount = 6;

// `key` itself when it names a picture, else the fox's.
std::string_view KnownAvatar(std::string_view key);
void DrawAvatar(ImVec2 pos, float size, std::string_view key, const Texture& photo,
                int color_index);

// Each returns what was pressed in this frame.
std::optional<std::string_view> AvatarPicker(const char* id, ImVec2 pos, float size, float gap,
                                             std::string_view selected, const Texture& photo,
                                             std::string_view photo_label);
std::optional<int> ColorPicker(const char* id, ImVec2 pos, int selected);

}  // namespace launcher
