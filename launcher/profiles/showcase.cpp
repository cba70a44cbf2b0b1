#include "launcher/profiles/showcase.h"

#include <fmt/format.h>

#include "common/strings.h"

namespace launcher {

std::optional<ShowcaseKey> ShowcaseKey::Parse(std::string_view text) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto title = common::ParseInteger<uint32_t>(text.substr(0, colon), 16);
  const auto achievement = common::ParseInteger<uint32_t>(text.substr(colon + 1));
  if (!title || !achievement) return std::nullopt;
  return ShowcaseKey{*title, *achievement};
}

std::string ShowcaseKey::ToString() const {
  return fmt::format("{:08X}:{}", title_id, achievement_id);
}

}  // namespace launcher
