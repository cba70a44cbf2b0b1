// Whether the player's default.xex is the one that the program's guest code was translated from.
#pragma once

#include <filesystem>

namespace halvorn {

// False when the file is missing, or is another version and the player would rather not try it.
// Both cases open a message box.
[[nodiscard]] bool CheckGameFiles(const std::filesystem::path& game_data_root);

}  // namespace halvorn
