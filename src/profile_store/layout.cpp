/*
 * Converts title ids to the folder names used on disk and recognises such names.
 */
#include "src/profile_store/layout.h"

#include <fmt/format.h>

#include "common/strings.h"

namespace profile_store {

std::string TitleIdName(uint32_t title_id) {
  return fmt::format("{:08X}", title_id);
}

bool IsTitleIdFolderName(const platform::Path& name) {
  const std::string text = platform::Utf8FromPath(name);
  // The length is tested too, since "1F" is also a valid hexadecimal number.
  return text.size() == 8 && common::ParseInteger<uint32_t>(text, 16);
}

platform::Path GameFolder(const platform::Path& root, uint32_t title_id) {
  return root / kGamesFolder / TitleIdName(title_id);
}

}  // namespace profile_store
