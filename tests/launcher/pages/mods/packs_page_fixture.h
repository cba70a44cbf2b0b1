#pragma once

#include <gtest/gtest.h>

#include <string>

#include "common/identity.h"
#include "launcher/base/folders.h"
#include "launcher/pages/mods/packs_page.h"
#include "launcher/pages/settings/settings_page.h"
#include "tests/support/files.h"
#include "tests/support/launcher/headless_launcher.h"

namespace launcher {

// The Packs category shown, its first reading done, with a ready pack and one whose patch is not
// a patch.
class PacksPageTest : public testing::Test {
 protected:
  PacksPageTest() {
    WritePack("ready", "files/about/version.txt");
    WritePack("patched", "patches/about/readme.txt.delta");
    launcher_.app().Add<SettingsPage>();
    page_ = &launcher_.app().Add<ModPacksPage>();
    launcher_.app().SetPage(PageId::kModsPacks, true);
    launcher_.Settle();
  }

  void WritePack(const std::string& folder, const std::string& file) {
    test::WriteFile(mods_ / folder / "mod.toml", Manifest(folder));
    test::WriteFile(mods_ / folder / file, "x");
  }

  static std::string Manifest(const std::string& id) {
    return "format = 1\nid = " + id + "\ntitle_id = " + std::string(common::kTitleIdText) + "\n";
  }

  // A folder pack outside the Mods folder.
  platform::Path WriteSource(const std::string& id) {
    const platform::Path source = launcher_.folder() / id;
    test::WriteFile(source / "mod.toml", Manifest(id));
    test::WriteFile(source / "files" / "a", "a");
    return source;
  }

  test::HeadlessLauncher launcher_;
  const platform::Path mods_ = ModsFolder(launcher_.app().game_folder);
  ModPacksPage* page_ = nullptr;
};

}  // namespace launcher
