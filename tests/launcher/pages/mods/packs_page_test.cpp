/*
 * Checks switching and adding mod packs on the Packs page, whose fixture provides two packs:
 * "patched" at index 0 and "ready" at index 1. Readings and additions run as tasks, and their
 * results reach the page while frames run, so Settle stands between a request and the checks on
 * its outcome. Tests compare the list in memory, the page's message and the files in the Mods
 * folder, which have to agree.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/launcher/pages/mods/packs_page_fixture.h"

namespace launcher {
namespace {

TEST_F(PacksPageTest, ASwitchThatCannotBeWrittenIsPutBackAndSaidSo) {
  ASSERT_TRUE(page_->packs());
  // A folder under the temporary file's name keeps the list of enabled packs from being written.
  ASSERT_FALSE(platform::CreateFolders(mods_ / "enabled.txt.tmp"));
  page_->SwitchModPack(1, true);  // "ready", after "patched".
  EXPECT_FALSE(page_->packs()->packs[1].is_on);
  EXPECT_TRUE(page_->message_is_error());
  EXPECT_EQ(page_->message(), launcher_.app().texts[Text::kModListNotWritten]);
}

TEST_F(PacksPageTest, APackThatIsNotAPatchCannotBePreparedAndOthersWaitForNothing) {
  const ModPack& patched = page_->packs()->packs[0];
  ASSERT_EQ(patched.folder, "patched");
  // The fixture's .delta file holds just "x", which the reading already recognizes as no patch, so
  // the switch starts no preparation.
  EXPECT_EQ(patched.problem, ModPackProblem::kNotAPatch);
  page_->SwitchModPack(0, true);
  EXPECT_EQ(page_->preparation().Status().state, ModPackPreparationStatus::kIdle);
  EXPECT_FALSE(page_->packs()->packs[0].is_on);
}

TEST_F(PacksPageTest, AnAdditionAskedForDuringAReadingWaitsForIt) {
  page_->StartModPacksReading();
  ASSERT_TRUE(page_->IsReading());
  page_->AddModPack(platform::Utf8FromPath(WriteSource("new")), false);
  // An addition counts as under way from the moment it is asked for, even while it waits for the
  // reading.
  EXPECT_TRUE(page_->IsAdding());
  launcher_.Settle();
  EXPECT_FALSE(page_->IsReading() || page_->IsAdding());
  ASSERT_EQ(page_->packs()->packs.size(), 3u);
  EXPECT_EQ(page_->message(), "new added: switch it on to use it.");
}

TEST_F(PacksPageTest, AReadingThatEndedStillHoldsSwitchesUntilItsListIsTaken) {
  page_->StartModPacksReading();
  // Long enough for the task to end; no frame runs meanwhile, so its list is not taken.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(page_->IsReading());
  // A switch made now would act on a list about to be replaced, so it is ignored and no file is
  // written. The same call works after Settle.
  page_->SwitchModPack(1, true);
  EXPECT_FALSE(platform::Exists(mods_ / kEnabledListName));
  launcher_.Settle();
  page_->SwitchModPack(1, true);
  EXPECT_TRUE(page_->packs()->packs[1].is_on);
  // The line break in front shows that "ready" is a whole line and not the end of a longer name.
  EXPECT_TRUE(test::ReadFile(mods_ / kEnabledListName).ends_with("\nready\n"));
}

TEST_F(PacksPageTest, TheSameIdAsksWithBothVersionsAndThenReplacesKeepingTheSwitch) {
  test::WriteFile(mods_ / "ready" / "mod.toml", Manifest("ready") + "version = 1.0\n");
  page_->SwitchModPack(1, true);
  const platform::Path source = WriteSource("ready");
  test::WriteFile(source / "mod.toml", Manifest("ready") + "version = 2.0\n");
  page_->AddModPack(platform::Utf8FromPath(source), false);
  launcher_.Settle();
  const auto& confirm = launcher_.app().dialogs.confirm();
  ASSERT_TRUE(confirm);
  EXPECT_EQ(confirm->title, "Replace ready?");
  EXPECT_EQ(confirm->text,
            "The Mods folder has version 1.0 of this mod, and this one is version 2.0. The one "
            "installed is deleted; with patches, the new one is prepared when you switch it on.");
  // Until the question is answered, the installed pack keeps its files.
  EXPECT_TRUE(platform::Exists(mods_ / "ready" / "files" / "about" / "version.txt"));

  confirm->action();
  launcher_.Settle();
  EXPECT_EQ(page_->message(), "ready replaced by its version 2.0.");
  EXPECT_EQ(test::ReadFile(mods_ / "ready" / "files" / "a"), "a");
  // The old pack's folder under this name must be gone once the replacement is complete.
  EXPECT_FALSE(platform::Exists(mods_ / ".replaced ready"));
  EXPECT_TRUE(page_->packs()->packs[1].is_on);
  EXPECT_TRUE(test::ReadFile(mods_ / kEnabledListName).ends_with("\nready\n"));
}

}  // namespace
}  // namespace launcher
