/*
 * Turns a releases listing into Release values and picks among them. CheckReleases fetches the
 * text and passes the body of a 200 to ReadReleases, which drops the elements it cannot use and
 * sorts the rest newest first. NewestRelease and FindRelease take the first match and so rely on
 * that order. The pointers they return lead into the UpdateCheck they were given, and hold only
 * while its releases stay in place.
 */
#include "launcher/updates/release_check.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "common/strings.h"
#include "launcher/updates/http_client.h"
#include "platform/paths.h"

namespace launcher {
namespace {

using Json = nlohmann::json;

constexpr int kOk = 200;
constexpr std::string_view kZip = ".zip";
constexpr std::string_view kDigestPrefix = "sha256:";
constexpr std::string_view kChecksumSuffix = ".sha256";

// Unexpected types read as missing, never as an exception.
std::string JsonString(const Json& value, const char* key) {
  if (!value.is_object()) return {};
  const auto member = value.find(key);
  if (member == value.end() || !member->is_string()) return {};
  return member->get<std::string>();
}

// Missing and mistyped both read as false, so an element whose "draft" is the text "yes" is kept.
bool JsonBool(const Json& value, const char* key) {
  const auto member = value.find(key);
  return member != value.end() && member->is_boolean() && member->get<bool>();
}

// The parser marks integers without a minus sign as unsigned; -5, 1.5 and "12" all read as 0, the
// same as a missing size.
uint64_t JsonSize(const Json& value, const char* key) {
  const auto member = value.find(key);
  if (member == value.end() || !member->is_number_unsigned()) return 0;
  return member->get<uint64_t>();
}

bool IsZipName(std::string_view name) {
  // The length goes first: for a name shorter than the suffix the subtraction would wrap around,
  // and substr would throw.
  return name.size() >= kZip.size() &&
         common::EqualsIgnoringCase(name.substr(name.size() - kZip.size()), kZip);
}

// Lower-cased, and kept as it is listed: a digest that is no SHA-256 fails the download. It must
// not make way for the checksum file, which would then vouch for an archive that the listing does
// not.
std::string ListedDigest(const Json& asset) {
  const std::string digest = JsonString(asset, "digest");
  // A digest of another kind, such as "sha512:...", reads as absent, which leaves the checksum
  // file to supply one.
  if (!digest.starts_with(kDigestPrefix)) return {};
  return common::ToLower(digest.substr(kDigestPrefix.size()));
}

// On Linux, "a-windows.zip", "a-linux.zip", "a-source.zip" give the second: the first is taken for
// want of a better one, the second replaces it, and the third lacks the word. Of several names
// with the word, the last wins. The word must match in case, unlike the ".zip".
void ChooseAsset(const Json& assets, Release& release) {
  bool chosen = false;
  for (const Json& asset : assets) {
    const std::string name = JsonString(asset, "name");
    if (!IsZipName(name)) continue;
    // The first archive, unless a later one is made for this system.
    if (chosen && name.find(SystemAssetWord()) == std::string::npos) continue;
    chosen = true;
    // These four are set together, even when empty, so that nothing of an archive chosen earlier
    // stays behind.
    release.asset_name = name;
    release.asset_url = JsonString(asset, "browser_download_url");
    release.asset_size = JsonSize(asset, "size");
    release.sha256 = ListedDigest(asset);
  }
  // A release without an archive is still listed, with an empty asset_url, which Update::Run
  // refuses. Going on would let an asset named just ".sha256" match the empty name.
  if (release.asset_name.empty()) return;
  // A second pass, since the checksum file may be listed before its archive and the choice is
  // final only now.
  for (const Json& asset : assets) {
    if (JsonString(asset, "name") == release.asset_name + std::string(kChecksumSuffix)) {
      release.sha256_url = JsonString(asset, "browser_download_url");
    }
  }
}

std::optional<Release> ReadRelease(const Json& element) {
  if (!element.is_object() || JsonBool(element, "draft")) return std::nullopt;
  Release release;
  release.prerelease = JsonBool(element, "prerelease");
  release.tag = JsonString(element, "tag_name");
  release.version = ParseVersion(release.tag);
  // A tag such as "nightly" has no place in the order, so its release is left out.
  if (!release.version.valid) return std::nullopt;
  release.name = JsonString(element, "name");
  release.body = JsonString(element, "body");
  release.published_at = JsonString(element, "published_at");
  release.html_url = JsonString(element, "html_url");
  if (const auto assets = element.find("assets"); assets != element.end() && assets->is_array()) {
    ChooseAsset(*assets, release);
  }
  return release;
}

}  // namespace

std::string_view SystemAssetWord() {
  return platform::kIsWindows ? "windows" : "linux";
}

UpdateCheck ReadReleases(std::string_view text) {
  UpdateCheck check;
  // With exceptions off, bad JSON gives a discarded value, which is neither object nor array and
  // so ends as "unexpected answer".
  Json listing = Json::parse(text, nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/false);
  // An endpoint that answers with one release.
  if (listing.is_object()) listing = Json::array({std::move(listing)});
  if (!listing.is_array()) {
    check.error = "unexpected answer";
    return check;
  }
  for (const Json& element : listing) {
    if (auto release = ReadRelease(element)) check.releases.push_back(std::move(*release));
  }
  // The arguments are swapped to put the newest first. Being stable, the sort keeps equal
  // versions, such as two that differ in build metadata, in the listing's order.
  std::stable_sort(
      check.releases.begin(), check.releases.end(),
      [](const Release& a, const Release& b) { return VersionNewer(b.version, a.version); });
  check.ok = true;
  return check;
}

UpdateCheck CheckReleases(const std::string& url) {
  // It runs on a task, whose exceptions would surface on the UI thread.
  try {
    const HttpResult answer = HttpGet(url, "application/vnd.github+json");
    if (answer.status != kOk) {
      UpdateCheck check;
      check.rate_limited = answer.rate_limited;
      check.error = !answer.error.empty() ? answer.error : "HTTP " + std::to_string(answer.status);
      return check;
    }
    return ReadReleases(answer.body);
  } catch (const std::exception& exception) {
    return {.error = exception.what()};
  } catch (...) {
    return {.error = "the check stopped on an unexpected error"};
  }
}

const Release* NewestRelease(const UpdateCheck& check, const Version& current, bool beta) {
  const auto offered =
      std::find_if(check.releases.begin(), check.releases.end(),
                   [beta](const Release& release) { return beta || !release.prerelease; });
  // Comparing the first candidate is enough, as the rest are no newer. A launcher at 1.3.0-beta.1
  // with `beta` off and 1.2.0 as the newest full release gets null, not a step back.
  if (offered == check.releases.end() || !VersionNewer(current, offered->version)) return nullptr;
  return &*offered;
}

const Release* FindRelease(const UpdateCheck& check, const Version& version) {
  const auto found =
      std::find_if(check.releases.begin(), check.releases.end(),
                   [&](const Release& release) { return SameVersion(release.version, version); });
  return found == check.releases.end() ? nullptr : &*found;
}

}  // namespace launcher
