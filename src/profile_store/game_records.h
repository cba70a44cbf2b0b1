#pragma once

// The record that each launcher leaves of its game, so that the other launchers can show the game
// on their profile pages and start it.

#include <cstdint>
#include <string>
#include <vector>

#include "src/profile_store/profile_store.h"

namespace profile_store {

struct GameEntry {
  uint32_t title_id = 0;
  std::string name;
  uint32_t accent = 0;       // 0xRRGGBB; 0 for none.
  std::string icon;          // SVG path elements.
  platform::Path icon_path;  // The record's icon.png; empty when it has none.
  platform::Path launcher;
  std::string version;
  int64_t seen = 0;  // When that launcher last wrote the record, in Unix seconds.
  platform::Path folder;
};

// Every readable record below the store's root.
std::vector<GameEntry> ReadGameEntries(const platform::Path& root);

// `icon_path` and `folder` are not used. The picture goes through ProfileStore::WriteGameIcon.
bool WriteGameEntry(const ProfileStore& store, const GameEntry& entry);

}  // namespace profile_store
