// What the users of the Steam double share: a folder, and a socket each for what happens at once.
//
//   users/<id>/port, presence/<key>
//   lobbies/<id>/owner, members/<id>, data/<key>
//
// A test sets a user up, and steers, through files beside the double:
//
//   steam/world, steam/user   the shared folder; this user's id
//   steam/friends             ids, one a line
//   steam/fail_init (holding Steam's message), steam/offline, steam/fail_create
//   steam/hold_callbacks      while it is there, no callback is delivered
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/strings.h"
#include "platform/files.h"

namespace steam_double {

using platform::Path;

inline std::string Read(const Path& file) {
  return platform::ReadFileText(file).value_or({});
}

inline uint64_t ReadNumber(const Path& file) {
  return common::ParseInteger<uint64_t>(Read(file)).value_or(0);
}

// Other processes see the old text or the new, never a part.
inline void Write(const Path& file, std::string_view text) {
  const Path temporary = Path(file) += ".new";
  (void)platform::CreateFolders(file.parent_path());
  (void)platform::WriteWholeFile(temporary, text);
  (void)platform::Rename(temporary, file);
}

inline std::vector<uint64_t> ListNumbers(const Path& folder) {
  std::vector<uint64_t> numbers;
  for (const platform::FolderEntry& entry : platform::ListFolder(folder).value_or({})) {
    if (const auto number = common::ParseInteger<uint64_t>(platform::Utf8FromPath(entry.name))) {
      numbers.push_back(*number);
    }
  }
  return numbers;
}

struct World {
  Path User(uint64_t id) const { return folder / "users" / std::to_string(id); }
  Path Lobby(uint64_t id) const { return folder / "lobbies" / std::to_string(id); }
  std::vector<uint64_t> Members(uint64_t lobby) const {
    return ListNumbers(Lobby(lobby) / "members");
  }

  Path folder;
};

// What one user's socket sends to another's: the kind, then
enum class Packet : uint8_t {
  kMessage,  // u64 sender, i32 channel, the bytes
  kNotice,   // i32 callback id, its parameters
};

}  // namespace steam_double
