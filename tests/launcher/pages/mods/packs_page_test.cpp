#include <gtest/gtest.h>

#include "common/identity.h"
#include "launcher/base/folders.h"
#include "launcher/pages/mods/packs_page.h"
#include "launcher/pages/settings/settings_page.h"
#include "tests/support/launcher/headless_launcher.h"
#include "tests/support/wait.h"

namespace launcher {
namespace {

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
    test::WriteFile(mods_ / folder / "mod.toml", "format = 1\nid = " + folder + "\ntitle_id = " +
                                                     std::string(common::kTitleIdText) + "\n");
    test::WriteFile(mods_ / folder / file, "x");
  }

  test::HeadlessLauncher launcher_;
  const platform::Path mods_ = ModsFolder(launcher_.app().game_folder);
  ModPacksPage* page_ = nullptr;
};

TEST_F(PacksPageTest, ASwitchThatCannotBeWrittenIsPutBackAndSaidSo) {
  ASSERT_TRUE(page_->packs());
  ASSERT_FALSE(platform::CreateFolders(mods_ / "enabled.txt.tmp"));
  page_->SwitchPack(1, true);  // "ready", after "patched".
  EXPECT_FALSE(page_->packs()->packs[1].is_on);
  EXPECT_TRUE(page_->message_is_error());
  EXPECT_EQ(page_->message(), launcher_.app().texts[Text::kModListNotWritten]);
}

TEST_F(PacksPageTest, APackThatIsNotAPatchCannotBePreparedAndOthersWaitForNothing) {
  const ModPack& patched = page_->packs()->packs[0];
  ASSERT_EQ(patched.folder, "patched");
  EXPECT_EQ(patched.problem, ModPackProblem::kNotAPatch);
  page_->SwitchPack(0, true);
  EXPECT_EQ(page_->preparation().Status().state, ModPackPreparationStatus::kIdle);
  EXPECT_FALSE(page_->packs()->packs[0].is_on);
}

TEST_F(PacksPageTest, AnAdditionAskedForDuringAReadingWaitsForIt) {
  const platform::Path source = launcher_.folder() / "new";
  test::WriteFile(source / "mod.toml",
                  "format = 1\nid = new\ntitle_id = " + std::string(common::kTitleIdText) + "\n");
  test::WriteFile(source / "files" / "a", "a");
  page_->StartReading();
  ASSERT_TRUE(page_->IsReading());
  page_->AddPack(platform::ToUtf8(source), false);
  EXPECT_TRUE(page_->IsAdding());
  launcher_.Settle();
  EXPECT_FALSE(page_->IsReading() || page_->IsAdding());
  ASSERT_EQ(page_->packs()->packs.size(), 3u);
  EXPECT_EQ(page_->message(), "new added: switch it on to use it.");
}

}  // namespace
}  // namespace launcher
