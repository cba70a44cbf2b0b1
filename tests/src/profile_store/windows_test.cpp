#include <windows.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

#include "platform/file_faults.h"
#include "tests/src/profile_store/store_fixture.h"

namespace profile_store {
namespace {

TEST_F(MigrationTest, ASaveThatCannotBeDeletedStopsItAndKeepsTheBackup) {
  const platform::Path old_save = profile_ / kSaves / "old.sav";
  test::WriteFile(old_save, "old band");
  // The C library lets others read an open file, but not delete it.
  const std::unique_ptr<FILE, decltype(&fclose)> in_use(_wfopen(old_save.c_str(), L"rb"), fclose);
  ASSERT_TRUE(in_use);

  ExpectStoppedAt(Migrate(), profile_ / kSaves);
  EXPECT_EQ(test::ReadTree(profile_ / kSaves), (Tree{{"old.sav", "old band"}}));
  EXPECT_EQ(test::ReadTree(root_ / "backups").size(), 1u);
}

using WindowsStoreTest = StoreFixture;

TEST_F(WindowsStoreTest, AProfileThatCannotBeRenamedBackFromItsTrialIsRecycledAllTheSame) {
  AddProfile("A", "name = 'Ann'\ncreated = 1");
  AddProfile("B", "name = 'Bea'\ncreated = 2");
  ProfileStore store = ReadProfileStore();
  // The deletion's own step, the trial rename, and the rename back.
  platform::ArmFileFault(3, platform::FileFault::kFail);
  const bool deleted = store.DeleteProfile("B", "1", nullptr);
  platform::ArmFileFault(0, platform::FileFault::kFail);

  EXPECT_TRUE(deleted);
  EXPECT_EQ(test::ReadTree(root_ / "profiles"),
            (Tree{{"A/profile.toml", "name = 'Ann'\ncreated = 1"}}));
  EXPECT_EQ(ReadProfileStore().current, "A");
}

// Clicks No on the first dialog box of this process, once it shows, and notes the window it belongs
// to.
class DialogAnswer {
 public:
  DialogAnswer() : thread_([this] { Run(); }) {}
  ~DialogAnswer() {
    done_ = true;
    thread_.join();
  }
  bool asked() const { return asked_; }
  HWND owner() const { return owner_; }

 private:
  void Run() {
    while (!done_ && !asked_) {
      HWND dialog = nullptr;
      while ((dialog = FindWindowExW(nullptr, dialog, L"#32770", nullptr))) {
        DWORD process = 0;
        GetWindowThreadProcessId(dialog, &process);
        if (process != GetCurrentProcessId()) continue;
        owner_ = GetWindow(dialog, GW_OWNER);
        asked_ = true;
        PostMessageW(dialog, WM_COMMAND, IDNO, 0);
        break;
      }
      Sleep(50);
    }
  }

  std::atomic<bool> done_ = false;
  std::atomic<bool> asked_ = false;
  std::atomic<HWND> owner_ = nullptr;
  std::thread thread_;
};

// Under Wine, the recycle bin is the freedesktop trash in $HOME: only its own entry in the test
// list runs this, with one that cannot be made.
TEST_F(WindowsStoreTest, WhereNothingCanBeRecycledThePlayerIsAskedBeforeAnythingIsDeleted) {
  ASSERT_TRUE(platform::GetEnvironment("HALVORN_TEST_NO_RECYCLE_BIN"))
      << "needs a home without a recycle bin, as profile_store_test_without_recycle_bin gives";
  AddProfile("A", "name = 'Ann'\ncreated = 1");
  AddProfile("B", "name = 'Bea'\ncreated = 2");
  const Tree before = test::ReadTree(root_);
  // In full screen, a question without this owner can open behind the window that waits for it.
  const HWND launcher = CreateWindowExW(0, L"STATIC", L"launcher", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                        0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(launcher, nullptr);
  bool deleted = true;
  bool asked = false;
  HWND owner = nullptr;
  {
    const DialogAnswer no;
    deleted = ReadProfileStore().DeleteProfile("B", "1", launcher);
    asked = no.asked();
    owner = no.owner();
  }
  DestroyWindow(launcher);
  EXPECT_TRUE(asked);
  EXPECT_EQ(owner, launcher);
  EXPECT_FALSE(deleted);
  EXPECT_EQ(test::ReadTree(root_), before);
}

}  // namespace
}  // namespace profile_store
