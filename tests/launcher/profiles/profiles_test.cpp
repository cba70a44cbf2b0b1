/*
 * Runs the launcher headlessly through its profile features and compares what the player sees with
 * what lies on disk. The fixture points the profile store at a folder below the game folder, so a
 * test can write or damage store files by hand, open the pages, act by key, click or direct call,
 * and then check both the feature's copy of the store and a fresh reading. Some readings run on
 * other threads, so a test waits for them before it checks what they load or removes files they
 * may hold. The last tests need no launcher and check showcase keys, sums over games and their
 * wording on plain values.
 */
#include "launcher/pages/profiles/profiles.h"

#include <gmock/gmock.h>

#include "common/identity.h"
#include "launcher/pages/features.h"
#include "launcher/pages/profiles/profile_sections.h"
#include "launcher/pages/profiles/profiles_page.h"
#include "platform/file_faults.h"
#include "platform/files.h"
#include "platform/process.h"
#include "tests/support/launcher/headless_launcher.h"

namespace launcher {
namespace {

using namespace std::chrono_literals;

const std::string kTitle(common::kTitleIdText);

class ProfilesTest : public testing::Test {
 protected:
  // The members below are initialized before this body runs, so root_ is already known. The
  // launcher exists by then, but its features do not: Open() adds them, after the variable is set.
  ProfilesTest() { platform::SetEnvironment("TREVIK_RECOMPS_DIR", platform::Utf8FromPath(root_)); }

  // A test that wants files in place from the start writes them before this call. The frames do
  // not wait for readings on other threads, so a check that needs their results calls
  // FinishReadings() first.
  Profiles& Open() {
    AddFeatures(app_);
    launcher_.Frames(5);
    return *app_.Find<Profiles>();
  }

  // Needs Open() before it. A failed assertion here ends this helper and not the test that called
  // it; the form's error is printed because the refusal itself is a bare false.
  void Create(Profiles& profiles, std::string name) {
    ProfileForm form{.name = std::move(name)};
    ASSERT_TRUE(profiles.Create(form)) << form.error;
    FinishReadings();
  }

  // Until the readings that the launcher started on other threads have ended and been taken. They
  // hold files and folders of the store open for moments, and Windows removes none that is open.
  void FinishReadings() {
    ASSERT_TRUE(launcher_.FramesUntil([&] { return !app_.tasks.AnyPending(); }));
  }

  // Five achievements worth 10 to 50, all but the last unlocked.
  void WriteAchievements() {
    std::string description, unlocks;
    for (int id = 1; id <= 5; ++id) {
      // The zero after {0} multiplies by ten: id 3 gets a gamerscore of 30. With ids 1 to 4
      // unlocked, that makes 100 of 150.
      description += fmt::format("[[achievements]]\nid = {0}\ngamerscore = {0}0\n", id);
      if (id < 5) unlocks += fmt::format("[unlocked.{}]\n", id);
    }
    test::WriteFile(user_data_ / "achievements" / (kTitle + ".info.toml"), description);
    test::WriteFile(user_data_ / "achievements" / (kTitle + ".toml"), unlocks);
  }

  // The text goes to disk as it is, so a test can also pass broken TOML such as "name = ".
  void WriteProfile(const std::string& id, std::string_view text) {
    test::WriteFile(root_ / "profiles" / id / "profile.toml", text);
  }

  // As a disk that fails would leave it: there, and no file to read.
  void MakeUnreadable(const platform::Path& file) {
    // The platform's file calls return an error, so false means success, here also when there was
    // no such file before. The file written next turns the path into a folder with something in
    // it: it exists, but cannot be read as a file or simply replaced by one.
    ASSERT_FALSE(platform::RemoveTree(file));
    test::WriteFile(file / "in the way", "");
  }

  // A store of its own, with Bo's profile current and Ann's created before it.
  void WriteAnnAndBo() {
    // Starts from an empty store, so that nothing from an earlier round of the same test remains.
    // A launcher that is already open must have finished its readings before this.
    ASSERT_FALSE(platform::RemoveTree(root_));
    WriteProfile("A", "name = 'Ann'\ncreated = 1");
    WriteProfile("B", "name = 'Bo'\ncreated = 2");
    test::WriteFile(root_ / "store.toml", "current = 'B'");
  }

  // Needs an opened launcher. OnPagesOpened() makes it read the store again, which is how it takes
  // over files that were written behind its back.
  void OpenAnnAndBo(Profiles& profiles) {
    WriteAnnAndBo();
    profiles.OnPagesOpened();
    ASSERT_EQ(profiles.current()->name, "Bo");
    FinishReadings();
  }

  // Undoes MakeUnreadable(): the folder that stands in the file's place has to go before a file
  // can be written there.
  void Mend(const platform::Path& file, std::string_view text) {
    ASSERT_FALSE(platform::RemoveTree(file));
    test::WriteFile(file, text);
  }

  // On the Profiles page, which opens on the current profile's card or else on the first.
  void PressCard(int moves_right) {
    // Moves count from the card that has the focus when the page opens, so the same number can
    // reach different cards depending on which profile is current. Settling in between lets the
    // page and its focus arrive before the keys do.
    app_.SetPage(PageId::kProfiles, true);
    launcher_.Settle();
    for (int move = 0; move < moves_right; ++move) launcher_.Press(SDLK_RIGHT);
    launcher_.Press(SDLK_RETURN);
    launcher_.Settle();
  }

  // The order of these four matters: each of the later ones is initialized from one declared above
  // it.
  test::HeadlessLauncher launcher_;
  App& app_ = launcher_.app();
  const platform::Path root_ = app_.game_folder / "store";
  const platform::Path user_data_ = app_.game_folder / "userdata";
};

TEST_F(ProfilesTest, TheFirstProfileComesBeforePlayAndReceivesTheSaves) {
  // Relative on purpose: the same path is looked up below the installation's user data and, after
  // the move, below the profile's folder.
  const platform::Path save = platform::Path("B13EBABEBABEBABE") / kTitle / "slot";
  test::WriteFile(user_data_ / save, "progress");
  Profiles& profiles = Open();
  // Neither Escape leaves the picker: its hints still stand, and play is held back until a profile
  // exists.
  launcher_.Press(SDLK_ESCAPE);
  launcher_.Press(SDLK_ESCAPE);
  EXPECT_EQ(launcher_.Hints(), "Create profile, Choose");
  EXPECT_TRUE(app_.PostponePlay({}));

  // The leading space is trimmed and the rest cut to 15 characters, so these 20 digits are stored
  // as 123456789012345.
  Create(profiles, " 12345678901234567890");
  const auto stored = profile_store::ReadProfileStore();
  EXPECT_EQ(stored.writer, "3.39.0");
  EXPECT_EQ(stored.CurrentProfile()->name, "123456789012345");
  // Creating the first profile moved the installation's save to the same relative path in the
  // profile's folder.
  EXPECT_EQ(test::ReadFile(stored.CurrentProfile()->folder / save), "progress");
  EXPECT_FALSE(app_.PostponePlay({}));
}

TEST_F(ProfilesTest, AFirstProfileWhosePhotoIsNotSavedKeepsItsCardAndSavesForLater) {
  const platform::Path save = platform::Path("B13EBABEBABEBABE") / kTitle / "slot";
  test::WriteFile(user_data_ / save, "progress");
  Profiles& profiles = Open();
  // A picture without pixels cannot be written, as a full disk would refuse it.
  ProfileForm form{.name = "Ana", .avatar = "photo", .photo = Image{.width = 256, .height = 256}};
  EXPECT_FALSE(profiles.Create(form));
  // The player tries again at once, while the readings that the failed creation started run.
  launcher_.Frames();
  // The picker stays open after the failure, the error is shown in the form and not as a notice,
  // and the saves have not left the installation's folder yet.
  EXPECT_EQ(profiles.picker_mode(), Profiles::PickerMode::kFirstProfile);
  EXPECT_EQ(form.error, "The profile could not be saved: avatar.png");
  EXPECT_EQ(app_.notice.text, "");
  EXPECT_TRUE(platform::Exists(user_data_ / save));

  // The same form is passed again with an avatar that needs no photo. It completes the profile
  // begun by the failed try: the store ends with one profile, not two, and the saves move now.
  form.avatar = "owl";
  ASSERT_TRUE(profiles.Create(form)) << form.error;
  FinishReadings();
  EXPECT_EQ(profiles.picker_mode(), Profiles::PickerMode::kNone);
  const auto stored = profile_store::ReadProfileStore();
  EXPECT_EQ(stored.profiles.size(), 1u);
  EXPECT_EQ(stored.CurrentProfile()->avatar, "owl");
  EXPECT_EQ(test::ReadFile(stored.CurrentProfile()->folder / save), "progress");
}

TEST_F(ProfilesTest, AReadingThatFailsKeepsTheAchievementsReadBefore) {
  WriteAchievements();
  Open();
  AchievementsFeature& achievements = *app_.Find<AchievementsFeature>();
  // The list is filled by a reading on another thread. Waiting also matters for the removal below,
  // which would fail on Windows while a file there is open.
  FinishReadings();
  ASSERT_EQ(achievements.list().totals.count, 5u);

  // Nor can the game be run to write them again: there is no game program here.
  ASSERT_FALSE(platform::RemoveTree(user_data_ / "achievements"));
  achievements.LoadAchievements();
  FinishReadings();
  // The new reading found no files, yet the five achievements stay: a failed reading must not
  // replace a good list with an empty one.
  EXPECT_EQ(achievements.list().totals.count, 5u);
}

TEST_F(ProfilesTest, AnUnwritableStoreFileNeitherDuplicatesNorSwitches) {
  Profiles& profiles = Open();
  Create(profiles, "Ana");
  const std::string ana = profiles.store().current;
  ASSERT_FALSE(platform::Remove(root_ / "store.toml"));
  // A file below the name store.toml makes that name a folder, so the store file cannot be
  // written, while profile folders still can.
  test::WriteFile(root_ / "store.toml" / "obstacle", "");
  ProfileForm form{.name = "Bo"};
  EXPECT_FALSE(profiles.Create(form));
  // The second try with the same form must not leave another profile behind. The count after the
  // obstacle is gone shows it: three tries for Bo, and two profiles in the store, Ana's and his.
  EXPECT_FALSE(profiles.Create(form));
  // A switch has to be saved to count. As the store file refuses it, Ana remains current in the
  // launcher too.
  profiles.SwitchProfile(profiles.store().profiles.back().id);
  EXPECT_EQ(profiles.store().current, ana);

  ASSERT_FALSE(platform::RemoveTree(root_ / "store.toml"));
  EXPECT_TRUE(profiles.Create(form));
  EXPECT_EQ(profile_store::ReadProfileStore().profiles.size(), 2u);
}

TEST_F(ProfilesTest, AProfileWhosePhotoIsNotSavedIsShownAsCurrentAllTheSame) {
  WriteAchievements();
  Profiles& profiles = Open();
  Create(profiles, "Ana");
  AchievementsFeature& achievements = *app_.Find<AchievementsFeature>();
  // Ana's is the first profile, so she takes over the installation's four unlocks. Without this
  // check the zeros below would prove nothing.
  ASSERT_EQ(achievements.list().totals.unlocked, 4u);

  // The edit page keeps its error; the player may cancel it there.
  ProfileForm form{.name = "Bo", .avatar = "photo", .photo = Image{.width = 256, .height = 256}};
  // False here means that the photo was not saved, not that there is no profile: Bo exists and is
  // current, and everything shown must already be his.
  EXPECT_FALSE(profiles.Create(form));
  FinishReadings();
  EXPECT_EQ(profiles.current()->name, "Bo");
  // Bo has no unlocks of his own, so Ana's four must be gone from both the achievements and the
  // statistics. They are read on other threads, hence the wait above.
  EXPECT_EQ(achievements.list().totals.unlocked, 0u);
  EXPECT_EQ(profiles.stats().totals.unlocked, 0u);
}

TEST_F(ProfilesTest, LeavingAnUnreadableProfileWhenTheChoiceCannotBeSavedSaysSo) {
  WriteProfile("A", "name = 'Ann'");
  // A key without a value is invalid TOML, so this file is there and can be opened but not parsed.
  WriteProfile("B", "name = ");
  test::WriteFile(root_ / "store.toml", "current = 'B'");
  Profiles& profiles = Open();
  // Blocks the temporary name used for saving the store. The save fails while store.toml itself
  // stays readable, so the launcher still knows that B is current.
  MakeUnreadable(root_ / "store.toml.tmp");
  PressCard(0);  // B's card takes no focus.
  EXPECT_EQ(profiles.store().current, "B");
  EXPECT_FALSE(profiles.current());
  ASSERT_TRUE(app_.dialogs.info());
  // The dialog is titled with the profile that was chosen, Ann, although the choice did not take
  // effect.
  EXPECT_EQ(app_.dialogs.info()->title, "Ann");
  EXPECT_EQ(app_.dialogs.info()->body, "The profile could not be saved: store.toml");
}

TEST_F(ProfilesTest, AnUnreadableCurrentProfileKeepsAnInertCardBesideTheOthers) {
  // Places in the window: the row holds B's card, Ann's and the create card, each 240 wide.
  constexpr ImVec2 kFirstCard(376, 373);
  constexpr ImVec2 kSecondCard(640, 373);
  WriteProfile("A", "name = 'Ann'");
  WriteProfile("B", "name = ");
  test::WriteFile(root_ / "store.toml", "current = 'B'");
  test::WriteFile(root_ / "games/00000001/game.toml", "name = 'Another game'");
  Profiles& profiles = Open();
  std::vector<std::string> cards;
  for (const ProfileCard& card : ProfileCards(profiles.store())) {
    // An unreadable profile still gets a card, but one whose profile is null: check the pointer
    // before taking the name.
    cards.push_back(fmt::format("{}{}{}", card.profile ? card.profile->name : "(unreadable)",
                                card.current ? ", current" : "",
                                card.pressable ? ", pressable" : ""));
  }
  EXPECT_EQ(cards, (std::vector<std::string>{"(unreadable), current", "Ann, pressable"}));
  // The store does hold a game file, but without a readable current profile there is nobody whose
  // games could be listed.
  EXPECT_TRUE(ReadProfileGames(profiles.store(), app_.texts.language()).games.empty());

  app_.SetPage(PageId::kProfiles, true);
  launcher_.Settle();
  // Compared after the click to show that pressing the inert card changes nothing on disk, rather
  // than just nothing on screen.
  const auto before = test::ReadTree(root_);
  launcher_.Click(kFirstCard);
  launcher_.Settle();
  EXPECT_EQ(app_.page(), PageId::kProfiles);
  EXPECT_FALSE(app_.dialogs.info());
  EXPECT_EQ(profiles.store().current, "B");
  EXPECT_EQ(test::ReadTree(root_), before);

  launcher_.Click(kSecondCard);
  launcher_.Settle();
  // Ann's card works as usual: the switch is made in the launcher and saved, so a fresh reading
  // names A as well.
  ASSERT_TRUE(profiles.current());
  EXPECT_EQ(profiles.current()->name, "Ann");
  EXPECT_EQ(profile_store::ReadProfileStore().current, "A");
}

TEST_F(ProfilesTest, AnUnreadableCurrentProfileTakesNoEditAndIsReadAgain) {
  WriteProfile("A", "name = 'Ann'");
  MakeUnreadable(root_ / "profiles/B/profile.toml");
  test::WriteFile(root_ / "store.toml", "current = 'B'");
  Profiles& profiles = Open();
  EXPECT_FALSE(profiles.current());
  EXPECT_EQ(profiles.store().current, "B");
  EXPECT_THAT(app_.notice.text, testing::StartsWith("Your profile cannot be read ("));
  ProfileForm form{.name = "Eve"};
  // With no current profile there is nothing to edit. Ann's file is compared as text, to show that
  // the edit did not land in the one profile that can be read.
  EXPECT_FALSE(profiles.Save(form));
  EXPECT_EQ(test::ReadFile(root_ / "profiles/A/profile.toml"), "name = 'Ann'");

  // Going to the Profiles page reads the store again. Once B's file is whole, Bo is back without a
  // restart and the notice disappears.
  Mend(root_ / "profiles/B/profile.toml", "name = 'Bo'");
  app_.SetPage(PageId::kProfiles, true);
  launcher_.Settle();
  ASSERT_TRUE(profiles.current());
  EXPECT_EQ(profiles.current()->name, "Bo");
  EXPECT_EQ(app_.notice.text, "");
}

TEST_F(ProfilesTest, AStoreFileThatCannotBeReadRefusesASwitchUntilItCanBe) {
  WriteProfile("A", "name = 'Ann'\ncreated = 1");
  WriteProfile("B", "name = 'Bo'\ncreated = 2");
  MakeUnreadable(root_ / "store.toml");
  Profiles& profiles = Open();
  EXPECT_THAT(app_.notice.text, testing::StartsWith("Your profiles cannot be read ("));
  // It may name either of them: none is shown as the one in use, in the header neither.
  EXPECT_FALSE(profiles.current());
  for (const ProfileCard& card : ProfileCards(profiles.store())) EXPECT_FALSE(card.current);
  EXPECT_TRUE(app_.header.avatar);
  // As no profile is known to be current, the page opens on the first card, Ann's, and one move to
  // the right reaches Bo's.
  PressCard(1);
  EXPECT_FALSE(profiles.current());
  ASSERT_TRUE(app_.dialogs.info());
  EXPECT_THAT(app_.dialogs.info()->body,
              testing::StartsWith("The profile could not be changed: " +
                                  platform::Utf8FromPath(root_ / "store.toml")));
  // Still the folder that MakeUnreadable() left: the refused switch must not write over a store
  // file whose contents are unknown.
  EXPECT_TRUE(platform::IsFolder(root_ / "store.toml"));

  Mend(root_ / "store.toml", "current = 'A'");
  // Closes the dialog, which would otherwise take the next keys. The mended file names A, so the
  // page opens on Ann's card and one move again reaches Bo's.
  launcher_.Press(SDLK_ESCAPE);
  PressCard(1);
  EXPECT_EQ(profiles.current()->name, "Bo");
  EXPECT_EQ(profile_store::ReadProfileStore().current, "B");
  EXPECT_EQ(app_.notice.text, "");
}

// The header and P lead to the profiles, which are read again there.
TEST_F(ProfilesTest, AProfilesFolderThatCannotBeListedIsReadAgainWhereThePlayerGoes) {
  WriteProfile("A", "name = 'Ann'");
  test::WriteFile(root_ / "store.toml", "current = 'A'");
  Profiles& profiles = Open();
  // A disk that fails once, while the launcher starts, at the step that lists the profiles.
  const std::string listing = platform::Utf8FromPath(root_ / "profiles") + ": ";
  constexpr uint64_t kStepsOfAReading = 100;  // Far more than the store takes.
  uint64_t step = 1;
  // Finds the step by trial: a fault is armed at step 1, 2 and so on until the reading's error
  // starts with the path of the profiles folder. That way the test need not know how many files
  // are read before the listing.
  for (; step <= kStepsOfAReading; ++step) {
    platform::ArmFileFault(step, platform::FileFault::kFailRead);
    const bool failed = profile_store::ReadProfileStore().unreadable.starts_with(listing);
    // Disarms the fault. A reading that takes fewer steps than the armed number would otherwise
    // leave it waiting for some later read.
    platform::ArmFileFault(0, platform::FileFault::kFailRead);
    if (failed) break;
  }
  ASSERT_LE(step, kStepsOfAReading) << "no step of the reading lists the profiles";
  // Relies on OnPagesOpened() reading the store by the same steps as the trial did. An additional
  // read before it would move the fault elsewhere, and the check of the notice would fail.
  platform::ArmFileFault(step, platform::FileFault::kFailRead);
  profiles.OnPagesOpened();
  platform::ArmFileFault(0, platform::FileFault::kFailRead);
  launcher_.Settle();
  EXPECT_THAT(app_.notice.text, testing::StartsWith("Your profiles cannot be read (" + listing));
  EXPECT_FALSE(profiles.current());
  ASSERT_TRUE(app_.header.avatar);
  EXPECT_EQ(launcher_.Hints(), "Play, Profile, Quit");

  launcher_.Press(SDLK_P);
  launcher_.Settle();
  EXPECT_EQ(app_.page(), PageId::kProfiles);
  ASSERT_TRUE(profiles.current());
  EXPECT_EQ(profiles.current()->name, "Ann");
  EXPECT_EQ(app_.notice.text, "");
}

// What the game earns then goes into the installation's own folder, which a migrated installation
// no longer reads once the profile can be read again. The case is the file that cannot be read.
class PlayWithoutProfileTest : public ProfilesTest,
                               public testing::WithParamInterface<const char*> {};

TEST_P(PlayWithoutProfileTest, AsksFirstAndOnlyForThisStart) {
  // The parameter is written with forward slashes; the preferred separators make the path match
  // the text of the dialog on Windows too.
  const platform::Path unreadable = (root_ / GetParam()).make_preferred();
  WriteProfile("A", "name = 'Ann'");
  WriteProfile("B", "name = 'Bo'");
  test::WriteFile(root_ / "store.toml", "current = 'B'");
  MakeUnreadable(unreadable);
  Open();

  EXPECT_TRUE(app_.PostponePlay({}));
  ASSERT_TRUE(app_.dialogs.confirm());
  EXPECT_EQ(app_.dialogs.confirm()->title, "Play without your profile?");
  EXPECT_THAT(app_.dialogs.confirm()->text, testing::HasSubstr(platform::Utf8FromPath(unreadable)));
  launcher_.Settle();
  // Enter alone would not confirm: the button that plays anyway lies to the right of the one
  // focused first.
  launcher_.Press(SDLK_RIGHT);
  launcher_.Press(SDLK_RETURN);
  launcher_.Settle();
  EXPECT_EQ(app_.request, AppRequest::kPlay);
  // The consent is used up by one start: the first call lets play begin, the second holds it back
  // and asks again.
  EXPECT_FALSE(app_.PostponePlay({}));
  EXPECT_TRUE(app_.PostponePlay({}));
}

// Either file is enough to leave the player without a profile: the store file names the current
// one, the other describes it.
INSTANTIATE_TEST_SUITE_P(Unreadable, PlayWithoutProfileTest,
                         testing::Values("store.toml", "profiles/B/profile.toml"));

// X edits only the profile in use.
TEST_F(ProfilesTest, TheFooterOffersEditOnlyOnTheProfileInUse) {
  WriteProfile("A", "name = 'Ann'\ncreated = 1");
  WriteProfile("B", "name = 'Bo'\ncreated = 2");
  test::WriteFile(root_ / "store.toml", "current = 'A'");
  Open();
  app_.SetPage(PageId::kProfiles, true);
  launcher_.Settle();
  EXPECT_EQ(launcher_.Hints(), "Use profile, Edit, Create profile, Back");
  // Ann is in use and has the focus at first. On Bo's card Edit is gone from the hints, while the
  // other entries stay.
  launcher_.Press(SDLK_RIGHT);
  launcher_.Settle();
  EXPECT_EQ(launcher_.Hints(), "Use profile, Create profile, Back");
}

// Play reads the store again, and what it then finds may ask first which saves to keep.
TEST_F(ProfilesTest, AStoreThatCanBeReadAgainAtPlayAsksWhichSavesFirst) {
  const platform::Path save = platform::Path("B13EBABEBABEBABE") / kTitle / "slot";
  test::WriteFile(user_data_ / save, "the installation's");
  WriteProfile("A", "name = 'Ann'");
  // The same save now lies in both places with different contents, so neither may silently win.
  test::WriteFile(root_ / "profiles/A" / save, "the profile's");
  MakeUnreadable(root_ / "store.toml");
  Profiles& profiles = Open();
  // Mended after the launcher has started, so the question could not come up earlier.
  // PostponePlay() reads the store again, finds the conflict and holds play for it, without the
  // dialog about playing with no profile.
  Mend(root_ / "store.toml", "current = 'A'");
  EXPECT_TRUE(app_.PostponePlay({}));
  EXPECT_EQ(profiles.picker_mode(), Profiles::PickerMode::kWhichSaves);
  EXPECT_FALSE(app_.dialogs.confirm());
}

// Another launcher deleted the profile in use here: no write brings its folder back, and the
// launcher shows what the store holds now.
TEST_F(ProfilesTest, AProfileThatAnotherLauncherDeletedIsNotWrittenAgain) {
  // Each entry is one way in which the launcher writes into the current profile's folder. They run
  // while it still believes that Bo is current, and none may create that folder anew.
  const struct {
    const char* write;
    std::function<void(Profiles&)> act;
  } kWrites[] = {
      {"the start of a game", [](Profiles& profiles) { profiles.OnGameStarted(); }},
      {"a save of the edit page",
       [](Profiles& profiles) {
         ProfileForm form{.name = "Bob"};
         EXPECT_FALSE(profiles.Save(form));
       }},
      {"a photo",
       [](Profiles& profiles) {
         // Unlike an image without pixels this one can be written, so the refusal comes from the
         // missing profile.
         ProfileForm form{.name = "Bo", .avatar = "photo", .photo = Image::Blank(8, 8)};
         EXPECT_FALSE(profiles.Save(form));
       }},
      {"a pin",
       [](Profiles& profiles) { profiles.TogglePin({.title_id = 1, .achievement_id = 2}); }},
      // Last: what it moves stays moved into the profile that the store names now.
      {"a move of the saves",
       [this](Profiles& profiles) {
         test::WriteFile(user_data_ / "B13EBABEBABEBABE" / kTitle / "slot", "progress");
         profiles.MigrateSaves(profile_store::MigrationKeep::kKeepInstallation);
       }},
  };
  Profiles& profiles = Open();
  for (const auto& test_case : kWrites) {
    SCOPED_TRACE(test_case.write);
    // The next call removes the whole store, which Windows refuses while a reading from the round
    // before still has a file open.
    FinishReadings();
    OpenAnnAndBo(profiles);

    // Done directly on disk, so the launcher does not hear of it until its own write fails to find
    // the profile.
    ASSERT_FALSE(platform::RemoveTree(root_ / "profiles/B"));
    test::WriteFile(root_ / "store.toml", "current = 'A'");
    test_case.act(profiles);
    launcher_.Frames();
    EXPECT_FALSE(platform::Exists(root_ / "profiles/B"));
    ASSERT_TRUE(profiles.current());
    EXPECT_EQ(profiles.current()->name, "Ann");
    EXPECT_EQ(profiles.store().profiles.size(), 1u);
    // Drops a dialog that this round may have opened, so that it does not reach into the next one.
    app_.dialogs = {};
  }
}

// Meanwhile another launcher chose another profile, or deleted this one: from the game's end the
// launcher shows the profile that the store names, without a question, and the next game starts
// as that one.
TEST_F(ProfilesTest, TheGamesEndAndPlayShowTheProfileThatTheStoreNamesNow) {
  const struct {
    const char* meanwhile;
    bool deleted;
  } kChanges[] = {{"a switch", false}, {"a deletion", true}};
  WriteAnnAndBo();  // So that no first profile is asked for.
  Profiles& profiles = Open();
  for (const auto& change : kChanges) {
    SCOPED_TRACE(change.meanwhile);
    OpenAnnAndBo(profiles);
    ASSERT_FALSE(app_.PostponePlay({}));
    app_.OnGameStarted();

    if (change.deleted) {
      ASSERT_FALSE(platform::RemoveTree(root_ / "profiles/B"));
    }
    test::WriteFile(root_ / "store.toml", "current = 'A'");
    app_.OnGameExited(0);
    launcher_.Frames();
    ASSERT_TRUE(profiles.current());
    EXPECT_EQ(profiles.current()->name, "Ann");
    EXPECT_EQ(profiles.picker_mode(), Profiles::PickerMode::kNone);
    EXPECT_FALSE(app_.dialogs.confirm());

    // After a deletion the store names a profile that no longer exists. Ann is then used and no
    // folder is made for B; after a mere switch, Bo is back.
    test::WriteFile(root_ / "store.toml", "current = 'B'");
    EXPECT_FALSE(app_.PostponePlay({}));
    app_.OnGameStarted();
    EXPECT_EQ(profiles.current()->name, change.deleted ? "Ann" : "Bo");
    EXPECT_EQ(platform::Exists(root_ / "profiles/B"), !change.deleted);
    // The profiles were written without this value, so it shows that the start of the game was
    // recorded in the profile really in use.
    EXPECT_NE(profile_store::ReadProfileStore().CurrentProfile()->last_used, 0);
    // Ends the game, so that the next round begins with none running.
    app_.OnGameExited(0);
  }
}

// A profile moved away while the game runs is not made again for its play time, which waits for
// the folder to come back.
TEST_F(ProfilesTest, PlayTimeWaitsForAProfileMovedAway) {
  const platform::Path folder = root_ / "profiles/A";
  const platform::Path moved = root_ / "moved";
  const auto played = [](const platform::Path& profile) {
    return profile_store::ReadPlaytime(profile_store::PlaytimePath(profile, common::kTitleId));
  };
  ASSERT_FALSE(platform::CreateFolders(folder));
  // The counter reads no clock itself: it is given the time at the start, here 0, and the time now
  // at each call.
  PlaytimeCounter counter(folder, 0s);
  EXPECT_TRUE(counter.TickPlaytime(60s));
  ASSERT_FALSE(platform::Rename(folder, moved));
  // False because nothing could be written. The counter must not create the folder, or the profile
  // would exist twice once the moved one returns.
  EXPECT_FALSE(counter.TickPlaytime(120s));
  EXPECT_FALSE(counter.WriteSoFar(130s));
  EXPECT_FALSE(platform::Exists(folder));
  EXPECT_EQ(played(moved).seconds, 60);

  ASSERT_FALSE(platform::Rename(moved, folder));
  EXPECT_TRUE(counter.StopPlaytime(190s));
  // The time while the folder was away is kept: 60 s were written before the move, and the stop at
  // 190 s adds the other 130. It all remains one session.
  EXPECT_EQ(played(folder).seconds, 190);
  EXPECT_EQ(played(folder).sessions, 1);
}

TEST_F(ProfilesTest, EnterPinsUpToThreeAndUnlocksBelongToOneProfile) {
  WriteAchievements();
  Profiles& profiles = Open();
  Create(profiles, "Ana");
  EXPECT_EQ(profiles.Level(*profiles.current()), 2u);
  profiles.selected_profile_game = 5;  // Past the one game: the page shows the first.
  app_.SetPage(PageId::kProfileGame, true);
  launcher_.Settle();
  EXPECT_EQ(profiles.selected_profile_game, 0u);
  launcher_.Press(SDLK_RIGHT);
  // The cards stand in two columns, 1 and 2 above 3 and 4. From 2 the walk presses Enter on 2, 4,
  // 3 and 1; the last finds three pins already set and adds none, so the showcase keeps the first
  // three in the order of pinning.
  for (const SDL_Keycode move : {SDLK_DOWN, SDLK_LEFT, SDLK_UP, SDLK_RIGHT}) {
    launcher_.Press(SDLK_RETURN);
    launcher_.Press(move);
  }
  EXPECT_EQ(profile_store::ReadProfileStore().CurrentProfile()->showcase,
            (std::vector{kTitle + ":2", kTitle + ":4", kTitle + ":3"}));

  // The unlocks moved to Ana with the first profile. Bo starts at level 1 with none, and Ana,
  // first in the store, keeps level 2 while he is current.
  Create(profiles, "Bo");
  EXPECT_EQ(app_.Find<AchievementsFeature>()->list().totals.unlocked, 0u);
  EXPECT_EQ(profiles.Level(*profiles.current()), 1u);
  EXPECT_EQ(profiles.Level(profiles.store().profiles.front()), 2u);
}

// A pin is written while its page draws the cards; the store that is read again after the write
// failed may hold no profile at all.
TEST_F(ProfilesTest, APinIntoAStoreThatIsGoneLeavesThePageWhole) {
  WriteAchievements();
  Profiles& profiles = Open();
  Create(profiles, "Ana");
  app_.SetPage(PageId::kProfileGame, true);
  launcher_.Settle();
  launcher_.Press(SDLK_RIGHT);
  // Removed while the page is open and a card has the focus, so Enter still tries to write the
  // pin.
  ASSERT_FALSE(platform::RemoveTree(root_));
  launcher_.Press(SDLK_RETURN);
  launcher_.Settle();
  // The failed write must not create the store again. With no profile left, the page has nothing
  // to show and the launcher returns to Play.
  EXPECT_FALSE(platform::Exists(root_));
  EXPECT_FALSE(profiles.current());
  EXPECT_EQ(app_.page(), PageId::kPlay);
}

TEST_F(ProfilesTest, AStoreOfANewerLauncherIsLeftAlone) {
  test::WriteFile(root_ / "store.toml", "schema = 2\n");
  const auto before = test::ReadTree(root_);
  Profiles& profiles = Open();
  // A game start normally writes to the current profile. Here the store's files must stay as they
  // are, which the comparison with the tree read before shows.
  profiles.OnGameStarted();
  launcher_.Settle();
  EXPECT_EQ(app_.notice.text, app_.texts[Text::kProfilesFromNewerLauncher]);
  // The missing profile does not hold play back: asking for a first one would mean writing to this
  // store.
  EXPECT_FALSE(app_.PostponePlay({}));
  EXPECT_EQ(test::ReadTree(root_), before);
  // Only what the keys do: without a profile P opens nothing; with one, it opens, and nothing is
  // edited or created.
  EXPECT_EQ(launcher_.Hints(), "Play, Quit");
  WriteProfile("A", "name = 'Ann'");
  profiles.OnPagesOpened();
  app_.SetPage(PageId::kProfiles, true);
  launcher_.Settle();
  EXPECT_EQ(launcher_.Hints(), "Use profile, Back");
}

TEST_F(ProfilesTest, APhotoIsStoredAsASquareAndOtherFilesAreRefused) {
  const platform::Path file = app_.game_folder / "me.png";
  Profiles& profiles = Open();
  ProfileForm form{.name = "Ana"};
  // The name ends in .png but the content is text: the file is judged by what it holds.
  test::WriteFile(file, "no picture");
  form.SetPhoto(file, app_.texts);
  EXPECT_EQ(form.error, "That image could not be read.");

  ASSERT_TRUE(SaveAvatarPng(file, Image::Blank(600, 400)));
  form.SetPhoto(file, app_.texts);
  ASSERT_TRUE(profiles.Create(form)) << form.error;
  // A copy, because the store returned by ReadProfileStore() is gone at the end of this statement
  // and a pointer into it would dangle.
  const StoredProfile stored = *profile_store::ReadProfileStore().CurrentProfile();
  EXPECT_EQ(stored.avatar, "photo");
  // The picture of 600 × 400 was stored as 256 × 256, with four bytes for each pixel.
  EXPECT_EQ(LoadImageWic(stored.folder / "avatar.png").value().pixels.size(), 256u * 256 * 4);
}

TEST_F(ProfilesTest, IconsMustBeSmallAndInsideTheFolder) {
  const platform::Path folder = user_data_ / "achievements";
  const platform::Path outside = user_data_ / "x.png";
  std::string description;
  // The last two entries name the same file outside the folder, once relatively and once by its
  // full path. That file is a valid small picture, so it is refused for its place alone.
  for (const std::string& icon : std::vector<std::string>{"in.png", "wide.png", "../x.png",
                                                          platform::Utf8FromPath(outside)}) {
    // Single quotes make a TOML literal string, in which the backslashes of a Windows path are not
    // escapes.
    description += fmt::format("[[achievements]]\nicon = '{}'\n", icon);
  }
  test::WriteFile(DescriptionFile(folder, 1), description);
  ASSERT_TRUE(SaveAvatarPng(folder / "in.png", Image::Blank(8, 8)));
  ASSERT_TRUE(SaveAvatarPng(folder / "wide.png", Image::Blank(1025, 8)));
  ASSERT_TRUE(SaveAvatarPng(outside, Image::Blank(8, 8)));

  const AchievementList list = ReadAchievements(folder, 1, {}, app_.texts.language()).value();
  std::vector<bool> shown;
  for (const Achievement& achievement : list.achievements)
    shown.push_back(!!achievement.icon.Get());
  EXPECT_EQ(shown, (std::vector{true, false, false, false}));
}

TEST_F(ProfilesTest, PlayTimeCarriesFractionsAndIgnoresShortRuns) {
  const platform::Path file = profile_store::PlaytimePath(root_, common::kTitleId);
  ASSERT_FALSE(platform::CreateFolders(root_));
  // A run of 5 s is too short to count: no file is written, so it adds neither time nor a session.
  PlaytimeCounter(root_, 0s).StopPlaytime(5s);
  EXPECT_FALSE(platform::Exists(file));

  PlaytimeCounter counter(root_, 0s);
  // The pieces last 60.2, 60.3 and 9.9 s. Cutting each to whole seconds would give 60 + 60 + 9 =
  // 129; carrying the fractions gives 130.
  counter.TickPlaytime(60200ms);
  counter.TickPlaytime(120500ms);
  counter.StopPlaytime(130400ms);
  EXPECT_EQ(profile_store::ReadPlaytime(file).seconds, 130);
  EXPECT_EQ(profile_store::ReadPlaytime(file).sessions, 1);
}

TEST(ShowcaseKeyTest, ReadsAnEntryAsScanfsHexColonDecimalDoes) {
  struct Case {
    const char* text;
    std::optional<ShowcaseKey> key;
  };
  // The part before the colon is hexadecimal, the part after it decimal, so ":12" is twelve.
  // Spaces and a sign may precede a number, but no space may precede the colon, and text after the
  // second number is ignored. 100000000 in hexadecimal needs 33 bits and is refused rather than
  // cut.
  const Case cases[] = {
      {"48560001:7", ShowcaseKey{0x48560001, 7}},
      {"48560001:7 and more", ShowcaseKey{0x48560001, 7}},
      {"4856abcd:12", ShowcaseKey{0x4856ABCD, 12}},
      {"0x1f:3", ShowcaseKey{0x1F, 3}},
      {" 1f: +3", ShowcaseKey{0x1F, 3}},
      {"1f:3x", ShowcaseKey{0x1F, 3}},
      {"1f", std::nullopt},
      {"1f :3", std::nullopt},
      {":3", std::nullopt},
      {"1f:", std::nullopt},
      {"1f:x3", std::nullopt},
      {"100000000:3", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ShowcaseKey::Parse(c.text), c.key) << c.text;
}

TEST(ProfileStatsTest, StreakWeekAndCompletionSpanTheGames) {
  std::vector<ProfileGame> games(3);
  // Together the two games cover March 2 to 5 without a gap, though neither does alone: hence the
  // streak of 4.
  games[0].playtime.days = {{"2024-03-02", 10}, {"2024-03-05", 20}};
  games[1].playtime.days = {{"2024-03-03", 1}, {"2024-03-04", 2}, {"2024-03-05", 3}};
  games[0].title_achievements.emplace().totals = {.gamerscore = 100, .unlocked_gamerscore = 50};
  games[1].title_achievements.emplace().totals = {.gamerscore = 200, .unlocked_gamerscore = 150};
  const ProfileStats tuesday = SumProfileGames(games, 2024y / 3 / 5);
  EXPECT_EQ(tuesday.current_streak, 4);
  EXPECT_EQ(tuesday.longest_streak, 4);
  EXPECT_EQ(tuesday.week_seconds[tuesday.today_index], 23);
  // March 5, 2024 is a Tuesday and the week begins on Monday: 2 from the 4th and 20 + 3 from the
  // 5th make 25. The days before belong to the last week.
  EXPECT_EQ(tuesday.week_total, 25);
  // The mean of the games' own percentages, 50 and 75, cut from 62.5 to 62. Pooling the scores
  // would give 200 of 300, or 66. The third game has no achievements and does not count.
  EXPECT_EQ(tuesday.average_completion, 62);
  // Nothing was played on the 6th or the 7th, so the current streak is over, while the longest one
  // stays.
  const ProfileStats thursday = SumProfileGames(games, 2024y / 3 / 7);
  EXPECT_EQ(thursday.current_streak, 0);
  EXPECT_EQ(thursday.longest_streak, 4);

  // Longer before, and broken since: a day's gap ends a run.
  games[2].playtime.days = {{"2024-02-01", 5}, {"2024-02-02", 5}, {"2024-02-03", 5},
                            {"2024-02-04", 5}, {"2024-02-05", 5}, {"2024-02-07", 5}};
  // February 1 to 5 is a run of five; the 7th stands alone because the 6th is missing. It beats
  // the four days in March.
  EXPECT_EQ(SumProfileGames(games, 2024y / 3 / 5).longest_streak, 5);
  EXPECT_EQ(SumProfileGames({}, 2024y / 3 / 5).longest_streak, 0);
}

TEST(ProfileStatsTest, TheTotalsShowTheCurrentStreakAlone) {
  // The longest streak is 5 in each case and must not show up in the text. Only 1 takes the
  // singular; 0 is worded like the plural.
  for (const auto& [current, shown] :
       {std::pair{0, "Streak of 0 days"}, std::pair{1, "Streak of 1 day"},
        std::pair{2, "Streak of 2 days"}}) {
    const auto entries = StatBarEntries(Texts(), {.current_streak = current, .longest_streak = 5});
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[4].text, shown);
  }
}

}  // namespace
}  // namespace launcher
