// Picture files as plain pixels. Any thread may call these; nothing is logged, and every failure is
// an empty result.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "platform/images.h"

namespace launcher {

using platform::Image;

// The picture at its own size. One with a side above 1024 is refused before it is decoded.
std::optional<Image> LoadImageWic(const std::filesystem::path& file);
std::optional<Image> LoadImageWicMemory(std::span<const uint8_t> bytes);

// The square in the middle of a picture of any size, scaled to `size` x `size`.
std::optional<Image> LoadImageWicFit(const std::filesystem::path& file, int size);

// The whole picture stretched to `size`. `source_size` is set as soon as it is known.
std::optional<Image> LoadImageWicScaled(const std::filesystem::path& file, platform::Size size,
                                        platform::Size* source_size = nullptr);

// Replaces `file` in one step; on failure it stays as it was.
[[nodiscard]] bool SaveAvatarPng(const std::filesystem::path& file, const Image& image);

}  // namespace launcher
