/*
 * Gives each test a temporary Mods folder with packs written into it as text, and reads them back
 * through ReadModPacks. The state is all on disk: a test writes files first and then calls Read,
 * which may itself rewrite the enabled list, so EnabledList shows the file as it stands at that
 * moment.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "common/identity.h"
#include "launcher/mods/mod_packs.h"
#include "tests/support/files.h"

namespace launcher {

// A Mods folder and a game data folder of their own.
class ModsTest : public testing::Test {
 protected:
  // A pack of this game with one file.
  platform::Path WritePack(const std::string& folder, const std::string& id,
                           const std::string& extra = "") {
    const platform::Path pack = mods_ / folder;
    test::WriteFile(pack / "mod.toml", "format = 1\nid = \"" + id + "\"\ntitle_id = \"" +
                                           std::string(common::kTitleIdText) + "\"\n" + extra);
    test::WriteFile(pack / "files" / "about" / "version.txt", folder + "\n");
    return pack;
  }

  ModPacks Read() const { return ReadModPacks(mods_, game_); }

  std::string EnabledList() const { return test::ReadFile(mods_ / kEnabledListName); }

  // Declared first because mods_ and game_ are built from it, and members are initialized in the
  // order of their declaration.
  test::TempFolder temp_;
  const platform::Path mods_ = temp_ / "userdata" / "Mods";
  const platform::Path game_ = temp_ / "assets";
};

inline constexpr char kEnabledHeader[] =
    "# The mod packs on (the launcher's Mods > Packs): a folder of this one a line, in load order, "
    "a later one's file winning. Read by the game when it starts.\n";

}  // namespace launcher
