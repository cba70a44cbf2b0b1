// What needs a named pipe, which Windows does not have in its file system.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/launcher/pages/mods/packs_page_fixture.h"

namespace launcher {
namespace {

TEST_F(PacksPageTest, AnAdditionNeverRunsBesideAReading) {
  // The reading stops at this manifest until something is written into it.
  ASSERT_FALSE(platform::CreateFolders(mods_ / "blocking"));
  const platform::Path manifest = mods_ / "blocking" / "mod.toml";
  ASSERT_EQ(mkfifo(manifest.c_str(), 0644), 0);
  page_->StartModPacksReading();
  page_->AddModPack(platform::Utf8FromPath(WriteSource("new")), false);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(platform::Exists(mods_ / "new"));
  EXPECT_FALSE(platform::Exists(mods_ / ".adding new"));

  const int pipe = open(manifest.c_str(), O_WRONLY);
  ASSERT_GE(pipe, 0);
  const std::string text = Manifest("blocking");
  EXPECT_EQ(write(pipe, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(pipe);
  // The reading after the addition takes a plain file.
  ASSERT_FALSE(platform::Remove(manifest));
  test::WriteFile(manifest, text);
  launcher_.Settle();
  EXPECT_FALSE(page_->IsReading() || page_->IsAdding());
  EXPECT_TRUE(platform::Exists(mods_ / "new" / "mod.toml"));
  EXPECT_EQ(page_->message(), "new added: switch it on to use it.");
}

}  // namespace
}  // namespace launcher
