/*
 * Adds mod packs from zips and folders to the fixture's Mods folder and checks both the reported
 * status and what is on disk afterwards. Most sources are written below temp_ and passed to
 * AddModPackTask through Add. The rule is all or nothing: a pack arrives whole under the id in its
 * manifest, or Mods stays as it was.
 */
#include <gtest/gtest.h>

#include "launcher/mods/add_pack.h"
#include "tests/launcher/mods/mods_fixture.h"
#include "tests/support/zip_writer.h"

namespace launcher {
namespace {

using platform::Exists;
using test::ZipFixtureEntry;

std::string Manifest(const std::string& id, const std::string& version = "1.0") {
  return "format = 1\nid = \"" + id + "\"\nversion = \"" + version + "\"\ntitle_id = \"" +
         std::string(common::kTitleIdText) + "\"\n";
}

class AddTest : public ModsTest {
 protected:
  platform::Path WriteZip(const std::vector<ZipFixtureEntry>& entries,
                          const std::string& name = "pack.zip") {
    test::WriteFile(temp_ / name, test::MakeZip(entries));
    return temp_ / name;
  }

  // Without replace, an installed pack of the same id is reported and left alone; a second call
  // with replace set then swaps it.
  ModPackAdd Add(const platform::Path& source, bool replace = false) {
    return AddModPackTask(mods_, source, replace);
  }

  // Nothing made, nothing left of an addition.
  bool ModsFolderHolds(std::vector<std::string> names) const {
    // Names are compared in full and in the order ListFolder gives them, so a leftover working
    // folder fails the check too. A Mods folder that cannot be listed counts as empty.
    std::vector<std::string> found;
    if (const auto entries = platform::ListFolder(mods_)) {
      for (const auto& entry : *entries) found.push_back(platform::Utf8FromPath(entry.name));
    }
    return found == names;
  }
};

TEST_F(AddTest, AZipPackArrivesWholeUnderItsId) {
  // The folder holding mod.toml is the root of the pack: Pack/ is stripped from the names, and
  // Outside/ is left behind without making the archive invalid.
  const auto zip = WriteZip({
      {.name = "Pack/", .method = 0},
      {.name = "Pack/mod.toml", .data = Manifest("demo")},
      {.name = "Pack/files/songs/intro.bin", .data = std::string(100'000, 'i')},
      {.name = "Pack/files/about/version.txt", .data = "demo\n", .method = 0},
      {.name = "Outside/readme.txt", .data = "not part of the pack"},
  });
  const ModPackAdd result = Add(zip);
  EXPECT_EQ(result.status, ModPackAdd::kAdded) << result.message;
  EXPECT_EQ(result.id, "demo");
  const std::map<std::string, std::string> expected = {
      {"mod.toml", Manifest("demo")},
      {"files/songs/intro.bin", std::string(100'000, 'i')},
      {"files/about/version.txt", "demo\n"}};
  EXPECT_EQ(test::ReadTree(mods_ / "demo"), expected);
  EXPECT_TRUE(ModsFolderHolds({"demo"}));
}

TEST_F(AddTest, ArchivesThatAreNotPacksChangeNothing) {
  const std::string title = std::string(common::kTitleIdText);
  // A bad name or a damaged or unsupported entry gives kFailed with a message; an archive without
  // one usable manifest gives kNotAModPack and no message. The ids refused are a Windows device
  // name (com1), enabled.txt in another case, 65 letters where 64 is the limit, and one with a
  // space. Two manifests, or one two folders down, leave no single pack to take.
  const struct {
    std::vector<ZipFixtureEntry> entries;
    int32_t status;
    std::string message;
  } cases[] = {
      {{{.name = "Pack/mod.toml", .data = Manifest("demo")}, {.name = "Pack/../x", .data = "x"}},
       ModPackAdd::kFailed,
       "a name in the archive Windows cannot take: Pack/../x"},
      {{{.name = "Pack/mod.toml", .data = Manifest("demo")},
        {.name = "Pack/bell\x07.txt", .data = "x"}},
       ModPackAdd::kFailed,
       "a name in the archive Windows cannot take: Pack/bell?.txt"},
      {{{.name = "Pack/mod.toml", .data = Manifest("demo")},
        {.name = "Pack/files/a", .data = "x", .crc32 = 1}},
       ModPackAdd::kFailed,
       "damaged zip archive (CRC): Pack/files/a"},
      {{{.name = "Pack/mod.toml", .data = Manifest("demo")},
        {.name = "Pack/files/a", .data = "x", .flags = 1}},
       ModPackAdd::kFailed,
       "unsupported zip entry (encrypted or ZIP64): Pack/files/a"},
      {{{.name = "mod.toml", .data = Manifest("com1")}}, ModPackAdd::kNotAModPack, ""},
      {{{.name = "mod.toml", .data = Manifest("enabled.TXT")}}, ModPackAdd::kNotAModPack, ""},
      {{{.name = "mod.toml", .data = Manifest(std::string(65, 'a'))}},
       ModPackAdd::kNotAModPack,
       ""},
      {{{.name = "mod.toml", .data = Manifest("has space")}}, ModPackAdd::kNotAModPack, ""},
      {{{.name = "a/mod.toml", .data = Manifest("a")},
        {.name = "b/MOD.TOML", .data = Manifest("b")}},
       ModPackAdd::kNotAModPack,
       ""},
      {{{.name = "a/b/mod.toml", .data = Manifest("a")}}, ModPackAdd::kNotAModPack, ""},
  };
  for (const auto& entry : cases) {
    const ModPackAdd result = Add(WriteZip(entry.entries));
    EXPECT_EQ(result.status, entry.status) << entry.message;
    EXPECT_EQ(result.message, entry.message);
    EXPECT_TRUE(ModsFolderHolds({}));
    // Mods lies below temp_, so this covers both: apart from the zip, no file may be left.
    const auto files = test::ReadTree(temp_.path());
    EXPECT_EQ(files.size(), 1u);
    EXPECT_TRUE(files.contains("pack.zip"));
  }
  test::WriteFile(temp_ / "pack.rar", "Rar!");
  EXPECT_EQ(Add(temp_ / "pack.rar").status, ModPackAdd::kNotAZip);
  EXPECT_EQ(Add(temp_ / "missing.zip").status, ModPackAdd::kNotAModPack);
  EXPECT_EQ(Add(temp_ / "pack.txt").status, ModPackAdd::kNotAModPack);
}

TEST_F(AddTest, AnIdAtTheLimitIsTaken) {
  const std::string id(64, 'a');
  // The manifest's name matches in any case, and files/f is given no data but must still arrive.
  EXPECT_EQ(Add(WriteZip({{.name = "MOD.TOML", .data = Manifest(id)}, {.name = "files/f"}})).status,
            ModPackAdd::kAdded);
  EXPECT_TRUE(Exists(mods_ / id / "files" / "f"));
  // A device name is refused in any case and with an extension (Nul.x), but com0 and a bare lpt
  // are allowed.
  EXPECT_TRUE(IsValidModPackId("com0") && IsValidModPackId("lpt") && !IsValidModPackId("Nul.x"));
}

TEST_F(AddTest, TheSameIdAsksAndThenReplacesKeepingTheSwitch) {
  WritePack("demo", "demo", "version = \"1.0\"\n");
  ModPacks packs = Read();
  ASSERT_TRUE(SetModPackOn(packs, 0, true));
  const auto zip = WriteZip({{.name = "mod.toml", .data = Manifest("demo", "2.0")},
                             {.name = "files/about/version.txt", .data = "two\n"}});

  const ModPackAdd asked = Add(zip);
  EXPECT_EQ(asked.status, ModPackAdd::kAlreadyInstalled);
  EXPECT_EQ(asked.installed_version, "1.0");
  EXPECT_EQ(asked.version, "2.0");
  EXPECT_EQ(test::ReadFile(mods_ / "demo" / "files" / "about" / "version.txt"), "demo\n");

  EXPECT_EQ(Add(zip, true).status, ModPackAdd::kReplaced);
  EXPECT_EQ(test::ReadFile(mods_ / "demo" / "files" / "about" / "version.txt"), "two\n");
  EXPECT_TRUE(ModsFolderHolds({"demo", "enabled.txt"}));
  // The switch is kept outside the pack's folder, in enabled.txt, so swapping the folder leaves
  // the pack on.
  EXPECT_TRUE(Read().packs[0].is_on);
}

TEST_F(AddTest, AFolderOfAnotherPackIsTaken) {
  // The folder is demo but its manifest says other, so replacing it would destroy a different
  // pack.
  WritePack("demo", "other");
  EXPECT_EQ(Add(WriteZip({{.name = "mod.toml", .data = Manifest("demo")}})).status,
            ModPackAdd::kFolderTaken);
  EXPECT_EQ(test::ReadFile(mods_ / "demo" / "files" / "about" / "version.txt"), "demo\n");
}

TEST_F(AddTest, AFolderIsCopiedFromItsManifestOrOneLevelDown) {
  const platform::Path source = temp_ / "download" / "Pack";
  test::WriteFile(source / "mod.toml", Manifest("folder"));
  test::WriteFile(source / "files" / "a" / "b.txt", "b");
  const ModPackAdd added = Add(source / "mod.toml");
  EXPECT_EQ(added.status, ModPackAdd::kAdded) << added.message;
  EXPECT_EQ(test::ReadFile(mods_ / "folder" / "files" / "a" / "b.txt"), "b");

  // Its own folder, chosen again, is already there.
  EXPECT_EQ(Add(mods_ / "folder").status, ModPackAdd::kAdded);
  // The download folder has no manifest of its own, so the search goes down one level to Pack; the
  // id is installed by now, hence replace.
  EXPECT_EQ(Add(temp_ / "download", true).status, ModPackAdd::kReplaced);
}

TEST_F(AddTest, AFolderThatHoldsTheModsFolderIsRefusedBeforeCopying) {
  // A pack unpacked into the game's own folder.
  test::WriteFile(temp_ / "mod.toml", Manifest("whole"));
  // A copy into Mods would lie inside its own source and could be copied into itself, so the
  // refusal has to come before even the .adding folder is made.
  const ModPackAdd result = Add(temp_.path());
  EXPECT_EQ(result.status, ModPackAdd::kFailed);
  EXPECT_NE(result.message.find("the folder holds the Mods folder itself"), std::string::npos)
      << result.message;
  EXPECT_FALSE(Exists(mods_ / "whole"));
  EXPECT_FALSE(Exists(mods_ / ".adding whole"));
}

}  // namespace
}  // namespace launcher
