// The launcher's readers: the disc image and its executable, content packages, zip archives, mod
// patches and manifests, the game's archives and texture dictionaries, the options file and the
// release listing.

#include <algorithm>
#include <string>

#include "common/byte_order.h"
#include "common/byte_reader.h"
#include "common/file_names.h"
#include "common/identity.h"
#include "common/stfs_package.h"
#include "common/strings.h"
#include "common/xex_header.h"
#include "launcher/disc/iso_check.h"
#include "launcher/highway/game_archive.h"
#include "launcher/highway/texture_dictionary.h"
#include "launcher/mods/mod_packs.h"
#include "launcher/mods/patch.h"
#include "launcher/options/launcher_options.h"
#include "launcher/options/option_values.h"
#include "launcher/updates/release_check.h"
#include "launcher/updates/release_notes.h"
#include "launcher/zip/zip_archive.h"
#include "standin/authoring/disc/disc_writer.h"
#include "standin/authoring/highway/highway_archives.h"
#include "standin/authoring/package/package_writer.h"
#include "tests/fuzz/targets.h"
#include "tests/launcher/mods/patch_fixture.h"
#include "tests/support/files.h"
#include "tests/support/zip_writer.h"

namespace fuzz {
namespace {

// Files larger than this are not read whole: a listing may claim any size.
constexpr uint64_t kLargestFileRead = 1 << 20;

// A SHA-256 digest is 32 bytes, so 64 hex digits. An empty text fails on its length, and a single
// upper-case letter fails the character test.
bool IsLowerHexDigest(std::string_view text) {
  return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// The length is tested first because size() - 4 would wrap for a shorter name and substr would
// then throw. The bare name ".zip" passes.
bool IsZipName(std::string_view name) {
  return name.size() >= 4 && common::EqualsIgnoringCase(name.substr(name.size() - 4), ".zip");
}

// Disc image ------------------------------------------------------------------------------------

void RunDisc(std::span<const uint8_t> input) {
  const platform::Path image = ScratchFile("image.iso", input);
  const launcher::IsoCheck check = launcher::CheckIso(image);
  // Only these two statuses end the run. With any other status the listing still has to keep the
  // rules below, even if the check found something else against the image.
  if (check.status == launcher::IsoCheck::Status::kNoVolume ||
      check.status == launcher::IsoCheck::Status::kCannotRead) {
    return;
  }
  for (const std::string& folder : check.listing.directories) {
    // A path is checked part by part: "media/songs/one.txt" gives "media", "songs" and "one.txt",
    // so the separators themselves are not judged as part of a name.
    for (const std::string_view name : common::Split(folder, '/')) {
      Expect(common::IsValidFileName(name), "a listed folder's names are safe");
    }
  }
  for (const launcher::XdvdfsFile& file : check.listing.files) {
    for (const std::string_view name : common::Split(file.path, '/')) {
      Expect(common::IsValidFileName(name), "a listed file's names are safe");
    }
    // The image on disk holds exactly the input, so input.size() is the image's size. A file may
    // end on the last byte, where both sides are equal.
    Expect(file.offset + file.size <= input.size(), "a listed file lies inside the image");
    std::vector<uint8_t> bytes;
    // Up to 1,048,576 bytes, a file that passed the bounds check must also read successfully.
    // Larger ones get the bounds check alone.
    if (file.size <= kLargestFileRead) {
      Expect(launcher::XdvdfsImage::ReadFile(image, file, bytes), "a listed file can be read");
    }
  }
}

// The seed has a file at the root, one two folders deep and a folder with nothing in it, so
// mutations start from a directory tree with several shapes.
std::vector<Bytes> DiscSeeds() {
  authoring::DiscWriter disc;
  disc.AddFile("default.xex", authoring::MinimalExecutable(common::kTitleId));
  disc.AddText("media/songs/one.txt", "one");
  disc.AddFolder("empty");
  authoring::AddHighwayArchives(disc);
  const platform::Path image = ScratchFolder() / "seed.iso";
  // WriteImage's result tests false on success, hence the negation.
  Expect(!disc.WriteImage(image), "the seed disc is written");
  return {ReadWholeFile(image)};
}

// Executable header -----------------------------------------------------------------------------

void RunExecutable(std::span<const uint8_t> input) {
  (void)common::XexTitleId(input);
}

std::vector<Bytes> ExecutableSeeds() {
  return {authoring::MinimalExecutable(common::kTitleId)};
}

// Content package -------------------------------------------------------------------------------

void RunPackage(std::span<const uint8_t> input) {
  const auto package = common::stfs::Package::Open(ScratchFile("package", input));
  // Refusing the input is an ordinary outcome. What follows makes no claim about the results and
  // just exercises the readers on whatever was opened.
  if (!package) return;
  const common::stfs::FileTable table = package->ReadFileTable();
  uint64_t read = 0;
  for (const common::stfs::Entry& entry : table.entries) {
    // The total is tested before the entry's own size is added. With entries of 600,000, 600,000
    // and 10 bytes, the first two are read, the total becomes 1,200,000, and the third is skipped.
    if (entry.is_folder || read > kLargestFileRead) continue;
    read += entry.size;
    (void)package->ReadFile(entry, [](std::span<const uint8_t>) { return true; });
  }
  (void)package->ReadThumbnail();
}

std::vector<Bytes> PackageSeeds() {
  authoring::PackageContents contents;
  contents.display_name = "Pack";
  contents.title_name = "Title";
  contents.content_thumbnail = "\x89PNG";
  // The 5000-byte file is larger than one 4096-byte STFS block, so its data runs over into a
  // second block.
  contents.files = {{"songs/a.dta", "a"}, {"songs/b/b.mid", std::string(5000, 'b')}};
  std::vector<Bytes> seeds = {authoring::WritePackage(contents)};
  // The same contents are written again with the other layout flags and another magic, so both
  // seeds list the same files but differ in how the package is built.
  contents.consecutive = false;
  contents.single_hash_tables = false;
  contents.magic = "CON ";
  seeds.push_back(authoring::WritePackage(contents));
  return seeds;
}

// Zip archive -----------------------------------------------------------------------------------

void RunZip(std::span<const uint8_t> input) {
  launcher::ZipArchive archive;
  std::string error;
  if (!archive.Open(ScratchFile("archive.zip", input), error)) return;
  for (const launcher::ZipEntry& entry : archive.entries()) {
    std::vector<uint8_t> bytes;
    // A failed extraction is accepted, since the input may be damaged anywhere. Success is what
    // carries a promise: the bytes must match the size the entry states.
    if (archive.Extract(entry, bytes, error)) {
      Expect(bytes.size() == entry.uncompressed_size, "an entry is extracted at its size");
    }
  }
}

std::vector<Bytes> ZipSeeds() {
  // Method 0 is zip's stored form, with no compression. The name ending in a slash is how zip
  // marks a folder. The archive comment puts text after the end record, which a reader has to look
  // past.
  return {test::MakeZip({{.name = "mod.toml", .data = "id = \"a\"\n"},
                         {.name = "files/", .data = "", .method = 0},
                         {.name = "files/b.txt", .data = std::string(300, 'b'), .method = 0}},
                        "comment")};
}

// Patch -----------------------------------------------------------------------------------------

void RunPatch(std::span<const uint8_t> input) {
  // The base does not depend on the input, so it is static and written on the first call only. The
  // patch file is written anew for each input.
  static const platform::Path base =
      ScratchFile("base", BytesOf(std::string_view(launcher::kBase)));
  const platform::Path patch = ScratchFile("patch", input);
  (void)launcher::ReadPatchSizes(patch);
  const launcher::PatchResult result =
      launcher::ApplyPatch(base, patch, ScratchFolder() / "result", [](uint64_t) { return true; });
  // A result that is not ok with neither flag set passes, because a patch can fail for reasons
  // other than these two.
  Expect(!(result.ok && (result.bad_patch || result.game_file_differs)),
         "a patch that applied is not also refused");
  // This is an implication: the digest is looked at only when the patch applied, and a refused
  // patch may leave it in any state.
  Expect(!result.ok || IsLowerHexDigest(result.result_sha256),
         "an applied patch gives its result's digest");
}

std::vector<Bytes> PatchSeeds() {
  return {BytesOf(launcher::PatchHeader() + launcher::GoodOperations())};
}

// Mod pack manifest -----------------------------------------------------------------------------

void RunManifest(std::span<const uint8_t> input) {
  // The folder and the pack's one content file are laid out on the first call. Later calls replace
  // just mod.toml, so the manifest is the only thing that varies between inputs.
  static const platform::Path mods = [] {
    const platform::Path folder = ScratchFolder() / "Mods";
    test::WriteFile(folder / "pack" / "files" / "songs.txt", "songs");
    return folder;
  }();
  test::WriteFile(mods / "pack" / "mod.toml", input);
  const launcher::ModPacks packs = launcher::ReadModPacks(mods, ScratchFolder() / "game");
  // This holds for any manifest at all, even an empty one: a pack with a bad manifest must still
  // be listed, not dropped.
  Expect(packs.packs.size() == 1, "the one pack is listed");
}

std::vector<Bytes> ManifestSeeds() {
  // The text opens with a UTF-8 byte order mark, then goes through a comment, escaped quotes, an
  // unquoted version and an escaped line break. The second id stands under [later], so it belongs
  // to that table and not to the top level.
  return {BytesOf(
      std::string("\xEF\xBB\xBF# A pack\nformat = 1\nid = \"highway\"\ntitle_id = \"" +
                  std::string(common::kTitleIdText) +
                  "\"\nname = \"New \\\"highway\\\"\"\nname_de = \"Neue Bahn\"\nversion = 1.2\n"
                  "description = \"Two\\nlines\"\n[later]\nid = other\n"))};
}

// Game archive ----------------------------------------------------------------------------------

void VisitArchive(std::span<const uint8_t> archive) {
  launcher::highway::ForEachPakEntry(
      archive, [&](uint32_t key, const launcher::highway::PakEntry& file) {
        Expect(file.offset + file.size <= archive.size(), "a listed archive file lies inside it");
        // Only presence is checked, not that the lookup gives the same entry, which leaves room
        // for two entries that share a key.
        const auto found = launcher::highway::FindPakEntry(archive, key);
        Expect(found.has_value(), "a visited key is found");
        return false;
      });
}

void RunGameArchive(std::span<const uint8_t> input) {
  // The input is visited twice: first as ReadChunkedPak returns it, then as raw bytes, so a
  // mutation can reach the entry table without having to get through the chunk reader.
  VisitArchive(launcher::highway::ReadChunkedPak(ScratchFile("zones.pak.xen", input)));
  VisitArchive(input);
}

std::vector<Bytes> GameArchiveSeeds() {
  const authoring::HighwayArchiveFiles files = authoring::HighwayArchives();
  return {files.zones_pak, files.highway_pak};
}

// The archive with its companion: a big-endian u32 count, the ".pak.xen" of that many bytes, then
// the ".pab.xen"
// --------------------------------------------

void RunGameArchiveCompanion(std::span<const uint8_t> input) {
  const auto pak_size = common::ByteReader(input).Big<uint32_t>(0);
  // The order matters: once the count has been read, the input is known to hold four bytes and the
  // subtraction cannot wrap. For 10 bytes of input the count may be at most 6, which leaves an
  // empty companion.
  if (!pak_size || *pak_size > input.size() - 4) return;
  const platform::Path pak = ScratchFile("zones.pak.xen", input.subspan(4, *pak_size));
  // The returned path is not needed. ReadPakWithPab is given just the archive's path, so the
  // companion has to lie beside it under the matching name.
  ScratchFile("zones.pab.xen", input.subspan(4 + *pak_size));
  const std::vector<uint8_t> joined = launcher::highway::ReadPakWithPab(pak);
  std::vector<uint8_t> expected = launcher::highway::ReadChunkedPak(pak);
  // If the archive itself gives nothing, the joined result must be empty too, whatever the
  // companion holds. A companion that gives nothing leaves the archive's bytes alone.
  if (!expected.empty()) {
    const std::vector<uint8_t> tail =
        launcher::highway::ReadChunkedPak(pak.parent_path() / "zones.pab.xen");
    expected.insert(expected.end(), tail.begin(), tail.end());
  }
  Expect(joined == expected, "the companion follows the archive");
  VisitArchive(joined);
}

std::vector<Bytes> GameArchiveCompanionSeeds() {
  const authoring::HighwayArchiveFiles files = authoring::HighwayArchives();
  Bytes seed(4);
  // The count is written in the byte order the target reads. An archive of 300 bytes would make
  // the seed begin 00 00 01 2C.
  common::StoreBig(seed.data(), static_cast<uint32_t>(files.zones_pak.size()));
  seed.insert(seed.end(), files.zones_pak.begin(), files.zones_pak.end());
  seed.insert(seed.end(), files.zones_pab.begin(), files.zones_pab.end());
  return {seed};
}

// Texture dictionary: a 32-bit key, then the dictionary
// --------------------------------------------

void RunTextureDictionary(std::span<const uint8_t> input) {
  const auto key = common::ByteReader(input).Big<uint32_t>(0);
  if (!key) return;
  const platform::Image image = launcher::highway::DecodeDictionaryTexture(input.subspan(4), *key);
  // An image without pixels also has to pass, so its width and height must then come to zero
  // bytes.
  Expect(image.pixels.size() == platform::Image::ByteCount(image.width, image.height),
         "a decoded texture has four bytes a pixel");
}

// A dictionary of one texture each, which keeps the inputs small.
std::vector<Bytes> TextureDictionarySeeds() {
  std::vector<Bytes> seeds;
  for (const authoring::DictionaryTexture& texture : authoring::HighwayTextures()) {
    Bytes seed(4);
    // The key put in front is the texture's own, so the unmodified seed asks for a texture its
    // dictionary contains.
    common::StoreBig(seed.data(), texture.key);
    const Bytes dictionary = authoring::TextureDictionary(std::span(&texture, 1));
    seed.insert(seed.end(), dictionary.begin(), dictionary.end());
    seeds.push_back(std::move(seed));
  }
  return seeds;
}

// Options file ----------------------------------------------------------------------------------

// A PC with one monitor of 1920 x 1080.
launcher::Machine OneMonitor() {
  // A fixed machine keeps the outcome independent of the PC the fuzzer runs on, so an input gives
  // the same result elsewhere.
  launcher::Machine machine;
  // The reference points into the monitors container. Finish with it before adding another
  // monitor, which could move the first.
  platform::MonitorInfo& monitor = machine.monitors.emplace_back();
  monitor.primary = true;
  monitor.size = monitor.work_area = {1920, 1080};
  monitor.modes = {{1920, 1080}, {1280, 720}};
  machine.vulkan_available = true;
  return machine;
}

// What the launcher would save after loading this options file.
std::string SavedOptions(std::span<const uint8_t> file) {
  const platform::Path path = ScratchFile("options/halvorn_options.toml", file);
  // Load takes the folder and not the file, which is why the options file gets a folder of its own
  // and the parent path is passed.
  return launcher::LauncherOptions::Load(path.parent_path(), OneMonitor()).ToFileText();
}

void RunOptions(std::span<const uint8_t> input) {
  const std::string saved = SavedOptions(input);
  // The first load may change or drop whatever it likes from the input. Its saved text, however,
  // must be a fixed point: loading and saving it once more gives the same text.
  Expect(SavedOptions(common::AsBytes(saved)) == saved, "saved options load as they were");
}

std::vector<Bytes> OptionsSeeds() {
  return {ReadWholeFile(test::SourceFolder() / "tests/launcher/options/default_options.toml"),
          BytesOf(std::string_view("[display]\nwindow_size = \"1280x720\"\nframe_rate = 60\n"
                                   "[audio]\nvolume = 80 # loud\n[keyboard]\nup = \"W\"\n"))};
}

// Release listing -------------------------------------------------------------------------------

void RunReleaseListing(std::span<const uint8_t> input) {
  const launcher::UpdateCheck check = launcher::ReadReleases(common::AsText(input));
  // Comparing the two flags catches both contradictions: success with an error text, and failure
  // without one.
  Expect(check.ok == check.error.empty(), "a listing is read, or says why not");
  Expect(check.ok || check.releases.empty(), "a listing that is not read holds no release");
  for (size_t i = 0; i < check.releases.size(); ++i) {
    const launcher::Release& release = check.releases[i];
    Expect(release.version.valid, "a release's version has at least two numbers");
    Expect(release.asset_name.empty() || IsZipName(release.asset_name),
           "a release's archive is a zip archive");
    // A listed digest is only lower-cased: one that is no SHA-256 must fail the download, not
    // make way for the checksum file.
    Expect(std::ranges::none_of(release.sha256, [](char c) { return c >= 'A' && c <= 'Z'; }),
           "a release's digest is lower-cased");
    Expect(!release.asset_name.empty() || (release.sha256.empty() && release.sha256_url.empty()),
           "a release without an archive has no digest and no checksum file");
    // VersionNewer asks whether its second argument is newer than its first. For 1.2.0 followed by
    // 1.1 it is false and the order stands. Equal neighbours pass as well.
    Expect(i == 0 || !launcher::VersionNewer(check.releases[i - 1].version, release.version),
           "releases come newest first");
    (void)launcher::ReadReleaseNotes(release.body);
    Expect(launcher::FindRelease(check, release.version) != nullptr,
           "a listed release is found by its version");
  }
  const launcher::Version current = launcher::ParseVersion("1.0.0");
  // No offer is a valid answer, for instance when the listing is empty or was not read.
  const launcher::Release* offered = launcher::NewestRelease(check, current, /*beta=*/true);
  Expect(!offered || launcher::VersionNewer(current, offered->version),
         "the release offered is newer than the running one");
}

std::vector<Bytes> ReleaseListingSeeds() {
  // The raw string keeps its backslashes, so each \n in the body reaches the reader as a JSON
  // escape. The entries vary what they leave out: one archive has no digest, and the second
  // release has a two-number version, an upper-case extension and a ten-digit upper-case digest.
  return {BytesOf(std::string_view(R"json([
  {"tag_name": "v1.2.0-beta.1", "prerelease": true, "name": "Beta",
   "published_at": "2025-01-31T18:04:05Z", "html_url": "H",
   "body": "# Notes\n\n- **bold** item\n  - [link](u) `code`\n> quote <b>tag</b>\n![img](p)",
   "assets": [{"name": "app-linux.zip", "browser_download_url": "L", "size": 5,
               "digest": "sha256:0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"},
              {"name": "app-windows.zip", "browser_download_url": "W", "size": 7},
              {"name": "app-linux.zip.sha256", "browser_download_url": "LS"}]},
  {"tag_name": "1.1", "draft": false,
   "assets": [{"name": "App.ZIP", "browser_download_url": "Z", "digest": "sha256:0123ABCDEF"}]},
  {"tag_name": "v2.0.0", "draft": true}
])json"))};
}

}  // namespace

// Each target pairs its name, which HALVORN_FUZZ_TARGET is matched against, with its run and seed
// functions. Those sit in the unnamed namespace, so these constants are the way to reach them from
// outside.
const Target kDiscTarget = {"disc", RunDisc, DiscSeeds};
const Target kExecutableTarget = {"executable", RunExecutable, ExecutableSeeds};
const Target kPackageTarget = {"package", RunPackage, PackageSeeds};
const Target kZipTarget = {"zip", RunZip, ZipSeeds};
const Target kPatchTarget = {"patch", RunPatch, PatchSeeds};
const Target kManifestTarget = {"manifest", RunManifest, ManifestSeeds};
const Target kGameArchiveTarget = {"game_archive", RunGameArchive, GameArchiveSeeds};
const Target kGameArchiveCompanionTarget = {"game_archive_companion", RunGameArchiveCompanion,
                                            GameArchiveCompanionSeeds};
const Target kTextureDictionaryTarget = {"texture_dictionary", RunTextureDictionary,
                                         TextureDictionarySeeds};
const Target kOptionsTarget = {"options", RunOptions, OptionsSeeds};
const Target kReleaseListingTarget = {"release_listing", RunReleaseListing, ReleaseListingSeeds};

}  // namespace fuzz
