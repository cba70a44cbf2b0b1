/*
 * Runs updates against real temporary folders and a local HTTP server, then compares the whole
 * folder tree with what it should hold. In the Update tests, Installation writes the old files,
 * ReleaseEntries describes the archive, ReleaseServer offers it, and RunToEnd drives one Update
 * until it installs or stops. The UpdateLeftovers tests need no download: they write the lists
 * that an interrupted run leaves (update/moves.txt, update/moved.txt, update-leftovers.txt) by
 * hand and check what the next start makes of them. The server has to live until the run ends,
 * because the release holds URLs that point at it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "common/identity.h"
#include "launcher/updates/updater.h"
#include "platform/files.h"
#include "tests/launcher/base/log_lines.h"
#include "tests/support/files.h"
#include "tests/support/http_server.h"
#include "tests/support/wait.h"
#include "tests/support/zip_writer.h"

namespace launcher {
namespace {

// Both names come from the platform layer, so that the installation, the archive and the expected
// tree agree on every system.
const std::string kLauncher = platform::ProgramFileName(common::kLauncherProgram);
const std::string kGame = platform::ProgramFileName(common::kGameProgram);

// Built from the iterator range, so zero bytes inside the archive are kept and the size stays
// right.
std::string Text(const std::vector<uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

// An installation: the two programs, a library, and the player's own files.
struct Installation {
  // Where ReleaseEntries packs the same path, its contents differ from these, so a comparison of
  // trees shows whether a file was replaced.
  Installation() {
    test::WriteFile(folder / kLauncher, "old launcher");
    test::WriteFile(folder / kGame, "old game");
    test::WriteFile(folder / "qorruntime.dll", "old runtime");
    test::WriteFile(folder / "userdata/save.bin", "save");
    test::WriteFile(folder / "assets/default.xex", "xex");
    test::WriteFile(folder / "logs/launcher_000.log", "log");
    test::WriteFile(folder / "halvorn.toml", "config");
    test::WriteFile(folder / "halvorn_options.toml", "options");
  }
  // Maps each file's path to its contents. Comparing two such maps finds added, missing and
  // changed files at once.
  std::map<std::string, std::string> Tree() const { return test::ReadTree(folder.path()); }

  test::TempFolder folder;
};

// The prefix goes straight before each name, so it must be empty or end with a slash. Spellings
// such as "UserData/", "Logs/" and "Input.TOML" check that the player's files are recognised
// whatever their case, and the runtime's method 0 is ZIP's way of storing a file without
// compression.
std::vector<test::ZipFixtureEntry> ReleaseEntries(const std::string& top) {
  return {{.name = top},
          {.name = top + kLauncher, .data = "new launcher"},
          {.name = top + kGame, .data = "new game"},
          {.name = top + "qorruntime.dll", .data = "new runtime", .method = 0},
          {.name = top + "plugins/new.dll", .data = "new plugin"},
          // The player's own files, which a release must not touch.
          {.name = top + "userdata/save.bin", .data = "X"},
          {.name = top + "UserData/x.bin", .data = "X"},
          {.name = top + "assets/default.xex", .data = "X"},
          {.name = top + "Logs/old.log", .data = "X"},
          {.name = top + "halvorn.toml", .data = "X"},
          {.name = top + "cfg/Input.TOML", .data = "X"},
          {.name = top + "update/x", .data = "X"}};
}

// Serves one release; its archive lies behind a redirect.
struct ReleaseServer {
  // The members are set up in the order of their declaration, so the server can already give its
  // URLs when this body runs. The digest stays empty: a test that wants a run to succeed has to
  // call SetDigestOf or offer a checksum file.
  explicit ReleaseServer(const std::vector<uint8_t>& zip) : archive(Text(zip)) {
    server.Route("/download/app.zip", test::Redirect(server.Url("/files/app.zip")));
    server.Route("/files/app.zip", test::TextResponse(archive));
    release.tag = "v1.2.0";
    release.asset_name = "app.zip";
    release.asset_url = server.Url("/download/app.zip");
    release.asset_size = archive.size();
  }
  // Uses the same FileSha256 that is tested here, so a wrong algorithm would not show in the
  // update tests; MatchesAKnownDigest is what ties it to a fixed value. Passing bytes other than
  // the archive's gives a well-formed digest that does not match.
  void SetDigestOf(const std::vector<uint8_t>& bytes, test::TempFolder& scratch) {
    test::WriteFile(scratch / "digest-of", std::span<const uint8_t>(bytes));
    release.sha256 = FileSha256(scratch / "digest-of");
  }

  std::string archive;
  test::HttpServer server;
  Release release;
};

// Waits until the update is no longer busy or reports kInstalled, whichever is seen first, so an
// installed update that still counts as busy does not hold the test up. A wait that runs out is
// only recorded as a failure, and the last status is still returned for the caller to check.
UpdateStatus RunToEnd(const Release& release, const platform::Path& folder) {
  Update update;
  update.Start(release, folder);
  EXPECT_TRUE(test::Eventually(
      [&] { return !update.Busy() || update.Status().state == UpdateState::kInstalled; }));
  return update.Status();
}

TEST(FileSha256, MatchesAKnownDigest) {
  test::TempFolder folder;
  test::WriteFile(folder / "abc", "abc");
  EXPECT_EQ(FileSha256(folder / "abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // A file that cannot be read gives an empty string, which no real digest can equal.
  EXPECT_EQ(FileSha256(folder / "missing"), "");
}

TEST(IsSafeRelativePath, RefusesWhatLeavesTheFolderOrWindowsReadsAsAnotherName) {
  for (const char* path : {"a.dll", "plugins/a.dll", "assets.txt", "\xC3\xA9t\xC3\xA9/x"}) {
    EXPECT_TRUE(IsSafeRelativePath(path)) << path;
  }
  // Windows drops dots and spaces at the end of a name, so "halvorn.toml." would open the player's
  // halvorn.toml. "nul" and "CON.txt" are devices there whatever their extension, and a colon
  // begins a drive or a named stream. These are refused on every platform, as are empty, "." and
  // ".." parts.
  for (const char* path :
       {"", "/x", "\\x", "../x", "a/./b", "a//b", "a/", "C:/x", "a\\b", "a\x01", "userdata./x",
        "halvorn.toml.", "halvorn.toml ", "nul", "a/CON.txt", "x:stream"}) {
    EXPECT_FALSE(IsSafeRelativePath(path)) << path;
  }
}

TEST(Update, InstallsAReleaseUnderItsTopFolderAndLeavesThePlayersFilesAlone) {
  Installation installation;
  const auto zip = test::MakeZip(ReleaseEntries("Release-1.2/"));
  ReleaseServer server(zip);
  // No digest in the listing: the checksum file, in capitals, with the archive's name after it.
  test::TempFolder scratch;
  // Used only to compute the digest, which then moves out of the listing and into the checksum
  // file.
  server.SetDigestOf(zip, scratch);
  std::string upper = server.release.sha256;
  // The cast to unsigned char is needed because std::toupper is undefined for negative values.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  server.server.Route("/files/app.zip.sha256", test::TextResponse(upper + "  app.zip\n"));
  // With the listed digest empty, the run can only succeed by fetching the checksum file, taking
  // the first word of its line and comparing without regard to case.
  server.release.sha256.clear();
  server.release.sha256_url = server.server.Url("/files/app.zip.sha256");
  const auto before = installation.Tree();

  const UpdateStatus status = RunToEnd(server.release, installation.folder.path());
  ASSERT_EQ(status.state, UpdateState::kInstalled) << status.message;
  EXPECT_EQ(status.bytes_done, server.archive.size());

  // Only four entries may differ from the tree before the run. An "X" in any of the player's
  // files, a new file such as "cfg/Input.TOML", or a set-aside copy left behind would make the
  // comparison fail.
  auto expected = before;
  expected[kLauncher] = "new launcher";
  expected[kGame] = "new game";
  expected["qorruntime.dll"] = "new runtime";
  expected["plugins/new.dll"] = "new plugin";
  EXPECT_EQ(installation.Tree(), expected);
  EXPECT_FALSE(platform::Exists(installation.folder / "update"));
  EXPECT_FALSE(platform::Exists(installation.folder / "update-leftovers.txt"));
  // The archive entries above name no permissions, yet the game has to be executable once it is
  // installed, or it could not be started on systems with an execute bit.
  if constexpr (!platform::kIsWindows) {
    const auto permissions = std::filesystem::status(installation.folder / kGame).permissions();
    EXPECT_NE(permissions & std::filesystem::perms::owner_exec, std::filesystem::perms::none);
  }
}

TEST(Update, LeavesTheInstallationAsItWasWhenARunFails) {
  const std::string top = "Release-1.2/";
  struct Case {
    const char* name;
    std::vector<test::ZipFixtureEntry> entries;
    // What the release says of its digest: "right", "wrong", "none", or "garbled" (64 bytes that
    // are no hexadecimal digits) or "cut" (63 of the right digits) in the listing beside a right
    // checksum file.
    const char* digest;
    UpdateFailure code;
    std::string message;  // Its beginning.
    // When set, the server announces 100 bytes more than it sends.
    bool ends_early = false;
  };
  // Extra entries go at the end by default, so a duplicate comes after the entry that it repeats
  // and the message names the second one. With after set to false they go right behind the top
  // folder's own entry.
  auto with = [&](std::vector<test::ZipFixtureEntry> extra, bool after = true) {
    auto entries = ReleaseEntries(top);
    entries.insert(after ? entries.end() : entries.begin() + 1, extra.begin(), extra.end());
    return entries;
  };
  auto without_game = ReleaseEntries(top);
  std::erase_if(without_game, [&](const auto& entry) { return entry.name == top + kGame; });
  // Windows takes the two spellings for one file, while elsewhere they may be two, so there the
  // duplicate has to repeat the name exactly.
  const std::string other_case = platform::kIsWindows ? "QORRUNTIME.DLL" : "qorruntime.dll";
  // "\xC3\xA9" and "\xC3\x89" are e and E with an acute accent.
  const std::string accented = platform::kIsWindows ? "caf\xC3\x89.dll" : "caf\xC3\xA9.dll";
  // The digest cases draw the line between a wrong digest and none at all. 64 characters count as
  // a digest even if they are not hexadecimal, and end in a mismatch; 63 count as no digest. In
  // both cases the right checksum file is on offer, and the run must still fail rather than turn
  // to it.
  const Case cases[] = {
      {"wrong digest", ReleaseEntries(top), "wrong", UpdateFailure::kChecksumMismatch,
       "the download does not match its SHA-256"},
      {"no digest", ReleaseEntries(top), "none", UpdateFailure::kNoChecksum,
       "the release gives no SHA-256 for its archive"},
      {"garbled digest", ReleaseEntries(top), "garbled", UpdateFailure::kChecksumMismatch,
       "the download does not match its SHA-256"},
      {"cut digest", ReleaseEntries(top), "cut", UpdateFailure::kNoChecksum,
       "the release gives no SHA-256 for its archive"},
      {"parent folder", with({{.name = top + "../x", .data = "X"}}), "right", UpdateFailure::kOther,
       "unsafe path in the archive: " + top + "../x"},
      {"a name Windows reads as another", with({{.name = top + "userdata./save.bin", .data = "X"}}),
       "right", UpdateFailure::kOther, "unsafe path in the archive: "},
      {"duplicate path", with({{.name = top + other_case, .data = "again"}}), "right",
       UpdateFailure::kOther, "unsafe path in the archive: " + top + other_case},
      {"duplicate path in another alphabet's case",
       with({{.name = top + "caf\xC3\xA9.dll", .data = "first"},
             {.name = top + accented, .data = "again"}}),
       "right", UpdateFailure::kOther, "unsafe path in the archive: " + top + accented},
      {"missing program", without_game, "right", UpdateFailure::kOther,
       "the archive is not a release of this game"},
      {"ended early", ReleaseEntries(top), "right", UpdateFailure::kOther,
       "the download ended early (", true},
      // A file where "sub" should be a folder: the move fails after the programs are in place.
      {"failed move midway", with({{.name = top + "sub/x.dll", .data = "X"}}), "right",
       UpdateFailure::kOther, "cannot write sub/x.dll ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Installation installation;
    // Present in every case but in the way only of the one that brings sub/x.dll. Because it is
    // written before the tree is read, it also has to survive the failed run.
    test::WriteFile(installation.folder / "sub", "a file");
    const auto before = installation.Tree();
    const auto zip = test::MakeZip(c.entries);
    ReleaseServer server(zip);
    test::TempFolder scratch;
    if (std::string_view(c.digest) == "right") server.SetDigestOf(zip, scratch);
    // The digest of three other bytes: correct in form, but not the archive's.
    if (std::string_view(c.digest) == "wrong") server.SetDigestOf({1, 2, 3}, scratch);
    const std::string_view listed = c.digest;
    if (listed == "garbled" || listed == "cut") {
      // The order matters here: the right digest is first put in the checksum file, and only then
      // is the listed one spoiled. The other way round, the checksum file would be wrong too and
      // the case would prove nothing.
      server.SetDigestOf(zip, scratch);
      server.server.Route("/files/app.zip.sha256", test::TextResponse(server.release.sha256));
      server.release.sha256_url = server.server.Url("/files/app.zip.sha256");
      server.release.sha256 =
          listed == "garbled" ? std::string(64, 'g') : server.release.sha256.substr(0, 63);
    }
    // Routes the archive's path anew over the constructor's route. The body and the listed size
    // are still right, so only the announced length tells that something is missing.
    if (c.ends_early) {
      test::HttpResponse short_answer = test::TextResponse(server.archive);
      short_answer.announced_length = server.archive.size() + 100;
      server.server.Route("/files/app.zip", short_answer);
    }

    const UpdateStatus status = RunToEnd(server.release, installation.folder.path());
    EXPECT_EQ(status.state, UpdateState::kFailed);
    EXPECT_EQ(status.code, c.code);
    // Only the beginning is compared, as some messages go on with details that depend on the
    // system or on the byte counts.
    EXPECT_TRUE(status.message.starts_with(c.message)) << status.message;
    // The whole tree has to match, so neither new files, set-aside copies nor lists may remain
    // after a failure, even when the programs had already been replaced.
    EXPECT_EQ(installation.Tree(), before);
  }
}

TEST(Update, SetsAsideUnderTheNextFreeName) {
  Installation installation;
  // The file named here does not exist, so the line only serves to show whether a run disturbs a
  // list from earlier.
  test::WriteFile(installation.folder / "update-leftovers.txt", "older.dll.old-update\n");
  // An earlier set-aside copy that cannot be deleted: a folder with something in it.
  test::WriteFile(installation.folder / "qorruntime.dll.old-update/held", "held");
  // The empty prefix makes this a release without a top folder, whose files lie at the root of the
  // archive.
  const auto zip = test::MakeZip(ReleaseEntries(""));
  ReleaseServer server(zip);
  test::TempFolder scratch;
  server.SetDigestOf(zip, scratch);

  const UpdateStatus status = RunToEnd(server.release, installation.folder.path());
  ASSERT_EQ(status.state, UpdateState::kInstalled) << status.message;
  EXPECT_EQ(test::ReadFile(installation.folder / "qorruntime.dll"), "new runtime");
  // The plain name was taken by the folder, so the next one to try is ".old-update2". The copy
  // made under it is deleted again once the installation is complete.
  EXPECT_FALSE(platform::Exists(installation.folder / "qorruntime.dll.old-update2"));
  EXPECT_TRUE(platform::Exists(installation.folder / "qorruntime.dll.old-update/held"));
  // The run deleted its own copies, so it had no line to add, and the earlier one is still there
  // for a later start.
  EXPECT_EQ(test::ReadFile(installation.folder / "update-leftovers.txt"), "older.dll.old-update\n");
}

// Windows holds a program that runs open for everything but writing, as platform::File does any
// file; the C library lets no one else delete or rename one that it has open.
TEST(Update, ReplacesAFileHeldOpenUnlessItsHolderForbidsRenamingIt) {
  // The launcher is held in both rounds by a handle that allows renaming; only the second round
  // also holds the game by one that does not.
  for (const bool forbids : {false, true}) {
    SCOPED_TRACE(forbids ? "forbids" : "shares");
    Installation installation;
    const auto zip = test::MakeZip(ReleaseEntries(""));
    ReleaseServer server(zip);
    test::TempFolder scratch;
    server.SetDigestOf(zip, scratch);
    const auto before = installation.Tree();
    auto shared = platform::File::Open(installation.folder / kLauncher);
    ASSERT_TRUE(shared);
    std::optional<std::ifstream> unshared;
    if (forbids) unshared.emplace(installation.folder / kGame, std::ios::binary);

    const UpdateStatus status = RunToEnd(server.release, installation.folder.path());
    // Other systems let an open file be renamed, so there the second round installs just like the
    // first.
    if (forbids && platform::kIsWindows) {
      EXPECT_EQ(status.state, UpdateState::kFailed);
      EXPECT_EQ(status.code, UpdateFailure::kFileInUse);
      // The detail names the file in the way, so that a message can tell the player which program
      // to close.
      EXPECT_EQ(status.detail, kGame);
      EXPECT_TRUE(status.message.ends_with(" (32)")) << status.message;
      unshared.reset();
      (void)shared->Close();
      EXPECT_EQ(installation.Tree(), before);
      continue;
    }
    ASSERT_EQ(status.state, UpdateState::kInstalled) << status.message;
    EXPECT_EQ(test::ReadFile(installation.folder / kLauncher), "new launcher");
    EXPECT_EQ(test::ReadFile(installation.folder / kGame), "new game");
    // The handle was opened before the update and still reads the old contents, which shows that
    // the old file was moved aside and not written over. The buffer is longer than the 12
    // characters of "old launcher", so the text is cut to the length that was read.
    std::string held(32, '\0');
    const auto read = shared->Read({reinterpret_cast<uint8_t*>(held.data()), held.size()});
    ASSERT_TRUE(read);
    EXPECT_EQ(held.substr(0, *read), "old launcher");
  }
}

TEST(UpdateLeftovers, FinishesTheMovesOfARunThatACrashEnded) {
  using Tree = std::map<std::string, std::string>;
  // Each line holds a file's name, a tab and the name of its set-aside copy. An empty second part,
  // as for added.dll, means that there was no old file, so undoing that move deletes the new one.
  const std::string moves =
      "kept.dll\tkept.dll.old-update\ngap.dll\tgap.dll.old-update\n"
      "moved.dll\tmoved.dll.old-update\nadded.dll\t\n";
  const Tree old_installation = {
      {"kept.dll", "old kept"}, {"gap.dll", "old gap"}, {"moved.dll", "old moved"}};
  const Tree new_installation = {
      {"kept.dll", "new"}, {"gap.dll", "new"}, {"moved.dll", "new"}, {"added.dll", "new"}};
  // The expected tree is held by reference, so the two trees above have to outlive the cases.
  struct Case {
    std::string_view what;
    Tree crashed;
    const Tree& expected;
  };
  // The name of the list decides the direction: update/moves.txt means the moves were under way
  // and are undone, update/moved.txt that they were complete and stay. In the first case kept.dll
  // is still old and merely loses its copy, gap.dll has no file and gets its copy back, moved.dll
  // is replaced by its copy, and added.dll is deleted. In the last case moved.dll has no copy any
  // more because it was already put back, so a missing copy must not cost the file that stands
  // there.
  const Case cases[] = {
      // A file with its second name made, one set aside as Windows sets aside a program that
      // runs, one replaced, and a new one.
      {"halfway: the installation comes back",
       {{"kept.dll", "old kept"},
        {"kept.dll.old-update", "old kept"},
        {"update/files/kept.dll", "new"},
        {"gap.dll.old-update", "old gap"},
        {"update/files/gap.dll", "new"},
        {"moved.dll", "new"},
        {"moved.dll.old-update", "old moved"},
        {"added.dll", "new"},
        {"update/moves.txt", moves}},
       old_installation},
      {"once the list says all are done, the new installation stays",
       {{"kept.dll", "new"},
        {"kept.dll.old-update", "old kept"},
        {"gap.dll", "new"},
        {"moved.dll", "new"},
        {"moved.dll.old-update", "old moved"},
        {"added.dll", "new"},
        {"update/moved.txt", moves}},
       new_installation},
      // Every file had come in, and the run that then failed was putting the old ones back, last
      // first: what it put back and what it had not reached both go back.
      {"cut short while putting the installation back",
       {{"kept.dll", "new"},
        {"kept.dll.old-update", "old kept"},
        {"gap.dll", "new"},
        {"gap.dll.old-update", "old gap"},
        {"moved.dll", "old moved"},
        {"update/moves.txt", moves}},
       old_installation},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempFolder folder;
    for (const auto& [name, contents] : c.crashed) test::WriteFile(folder / name, contents);
    UpdateLeftovers(folder.path());
    // The expected trees hold no "update" entries, so the list, the unpacked files and the
    // set-aside copies have to be gone as well.
    EXPECT_EQ(test::ReadTree(folder.path()), c.expected);
  }
}

// An antivirus that scans the set-aside copy holds it as the C library does. Where the system lets
// it move all the same, the old installation comes back; where not, the new file keeps the name.
TEST(UpdateLeftovers, NeverEmptiesANameWhenTheFileToPutBackIsHeld) {
  test::TempFolder folder;
  test::WriteFile(folder / "moved.dll", "new");
  test::WriteFile(folder / "moved.dll.old-update", "old moved");
  test::WriteFile(folder / "update/moves.txt", "moved.dll\tmoved.dll.old-update\n");
  // Opened before the call and held all through it, so the copy is in use just when it should be
  // moved back.
  std::optional<std::ifstream> scanner(std::in_place, folder / "moved.dll.old-update",
                                       std::ios::binary);
  UpdateLeftovers(folder.path());
  scanner.reset();

  // On Windows the first call has to leave both files as they were. Removing the new file before
  // the old one can be moved would leave moved.dll with no file at all.
  if constexpr (platform::kIsWindows) {
    EXPECT_EQ(test::ReadFile(folder / "moved.dll"), "new");
    EXPECT_EQ(test::ReadFile(folder / "moved.dll.old-update"), "old moved");
    // The list stays, so that the next start puts the old file back once nothing holds it.
    UpdateLeftovers(folder.path());
  }
  // Reached with one call on other systems and with two on Windows; either way the copy and the
  // list are gone in the end.
  EXPECT_EQ(test::ReadTree(folder.path()),
            (std::map<std::string, std::string>{{"moved.dll", "old moved"}}));
}

// The lists that a failed roll-back keeps are the only record of which files are old: a second
// update in the same run finishes them before it clears its folder.
TEST(Update, FinishesWhatAnEarlierRunLeftBeforeItStarts) {
  test::TempFolder folder;
  test::WriteFile(folder / "moved.dll", "new");
  test::WriteFile(folder / "moved.dll.old-update", "old moved");
  test::WriteFile(folder / "added.dll", "new");
  // By this list moved.dll has an old copy to return to, and added.dll has none and must go.
  test::WriteFile(folder / "update/moves.txt", "moved.dll\tmoved.dll.old-update\nadded.dll\t\n");

  // An empty release offers nothing to download, so the run is bound to fail. The tree below
  // therefore shows that the earlier moves are undone before that failure and do not depend on a
  // successful update.
  EXPECT_EQ(RunToEnd(Release{}, folder.path()).state, UpdateState::kFailed);
  EXPECT_EQ(test::ReadTree(folder.path()),
            (std::map<std::string, std::string>{{"moved.dll", "old moved"}}));
}

// A list that cannot be read stops every update until it can: the failure says so, and names it.
TEST(Update, AnEarlierListThatCannotBeReadIsNamed) {
  for (const char* list : {"update/moves.txt", "update/moved.txt"}) {
    test::TempFolder folder;
    // A folder in the place of the list cannot be read as a file on any system. CreateFolders
    // returns an error, so false means that it worked.
    ASSERT_FALSE(platform::CreateFolders(folder / list));
    const UpdateStatus status = RunToEnd(Release{}, folder.path());
    EXPECT_EQ(status.code, UpdateFailure::kEarlierListUnreadable) << list;
    EXPECT_EQ(status.detail, list);
    // The unreadable list must still be there: clearing the update folder would lose the record of
    // the earlier moves.
    EXPECT_TRUE(platform::IsFolder(folder / list));
  }
}

// The list may have been damaged, synced or edited: only what an update sets aside is deleted.
TEST(UpdateLeftovers, DeletesOnlyWhatAnUpdateSetAside) {
  test::TempFolder folder;
  // The first set-aside copy has no number and the next one is 2, so ".old-update1" is a name that
  // no update gives. The last two have the right ending, but belong to the player's files, which
  // an update does not replace and so never sets aside.
  const std::map<std::string, std::string> kept = {
      {"halvorn.toml", "config"},
      {"userdata/Mods/pack/mod.toml", "manifest"},
      {"userdata/0000000000000000/48560001/content_packages.txt", "packages"},
      {"game.dll", "library"},
      {"save.old-update1", "not a counter an update gives"},
      {"halvorn.toml.old-update", "never set aside"},
      {"userdata/x.old-update", "never set aside"},
  };
  std::string list;
  // Every one of these names is put in the list, so they survive because their lines are refused,
  // not because they were left out.
  for (const auto& [name, contents] : kept) {
    test::WriteFile(folder / name, contents);
    list += name + "\n";
  }
  // The forms that an update does give: without a number, with one, with a large one, and inside a
  // subfolder.
  for (const char* name : {"a.dll.old-update", "b/c.dll.old-update2", "d.exe.old-update1000"}) {
    test::WriteFile(folder / name, "set aside");
    list += std::string(name) + "\n";
  }
  test::WriteFile(folder / "update-leftovers.txt", list);

  UpdateLeftovers(folder.path());
  std::map<std::string, std::string> left = test::ReadTree(folder.path());
  // The kept files do not include update-leftovers.txt, so this also shows that refused lines do
  // not keep the list alive.
  EXPECT_EQ(left, kept);
}

// Each line that it refuses is logged, but of a list damaged at any size only the first ten, each
// cut to a path's length, and how many more there were.
TEST(UpdateLeftovers, LogsTheLinesThatItRefusesAndOfAFloodOnlyTheFirst) {
  // The log gets a folder of its own and is opened before LogLines is made, apart from the folder
  // being cleaned.
  const test::TempFolder log_folder;
  OpenLog(log_folder.path());
  const LogLines log;
  test::TempFolder folder;
  // Twelve lines are refused: halvorn.toml, the long one, and file0 to file9. The first ten end
  // with file7, so file8 and file9 are only counted, as the "2 more" below.
  std::string list = "halvorn.toml\n" + std::string(300, 'x') + "\n";
  for (int i = 0; i < 10; ++i) list += "file" + std::to_string(i) + ".toml\n";
  test::WriteFile(folder / "update-leftovers.txt", list);

  UpdateLeftovers(folder.path());
  EXPECT_TRUE(log.Has("update: halvorn.toml is no file that an update set aside: not deleted"))
      << log.Text();
  // Of the 300 characters exactly 260 are logged: a run of 260 is found, and one of 261 is not.
  EXPECT_TRUE(log.Has("update: " + std::string(260, 'x') + " is no file")) << log.Text();
  EXPECT_FALSE(log.Has(std::string(261, 'x'))) << log.Text();
  EXPECT_TRUE(log.Has("update: file7.toml is no file")) << log.Text();
  EXPECT_FALSE(log.Has("file8.toml")) << log.Text();
  EXPECT_TRUE(log.Has("update: 2 more lines of update-leftovers.txt name no file that an update set "
                      "aside: not deleted"))
      << log.Text();
}

TEST(UpdateLeftovers, DeletesOnlyListedFilesInsideTheFolderAndThenTheList) {
  test::TempFolder top;
  // The installation lies one level down, so that "../x" names a real file whose survival can be
  // checked.
  const platform::Path folder = top / "install";
  test::WriteFile(folder / "real.dll.old-update", "old");
  test::WriteFile(top / "x", "outside");
  test::WriteFile(folder / "update/files/a", "interrupted");
  // Written with Windows line ends, an empty line and a file that no longer exists; none of these
  // may keep the list from being finished and deleted.
  test::WriteFile(folder / "update-leftovers.txt",
                  "real.dll.old-update\r\n../x\r\n\r\ngone.dll\r\n");

  UpdateLeftovers(folder);
  EXPECT_FALSE(platform::Exists(folder / "real.dll.old-update"));
  EXPECT_EQ(test::ReadFile(top / "x"), "outside");
  // There is no list of moves here, so the unpacked file belongs to a run that had not begun to
  // move anything, and the folder can simply go.
  EXPECT_FALSE(platform::Exists(folder / "update"));
  EXPECT_FALSE(platform::Exists(folder / "update-leftovers.txt"));
}

TEST(UpdateLeftovers, KeepsTheLinesOfFilesThatCannotBeDeleted) {
  test::TempFolder folder;
  // A folder with something in it cannot be deleted like a file, so it plays a copy that is still
  // in use. Its line stays for the next start, while "C:/x" lies outside the folder and is
  // dropped.
  test::WriteFile(folder / "busy.old-update/inside", "x");
  test::WriteFile(folder / "update-leftovers.txt", "busy.old-update\nC:/x\n");
  UpdateLeftovers(folder.path());
  // The shortened list is written with the platform's own line ends, while ReadFile returns the
  // bytes as they are.
  const std::string line_end = platform::kIsWindows ? "\r\n" : "\n";
  EXPECT_EQ(test::ReadFile(folder / "update-leftovers.txt"), "busy.old-update" + line_end);
}

}  // namespace
}  // namespace launcher
