#pragma once

// The release check: the releases listing (GitHub's REST form) read into releases, newest first,
// and the choice of the one to offer.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/updates/release_version.h"

namespace launcher {

struct Release {
  std::string tag;
  Version version;
  std::string name;
  std::string body;          // The release notes, in Markdown.
  std::string published_at;  // ISO 8601 UTC, as 2025-01-31T18:04:05Z.
  std::string html_url;
  std::string asset_name;  // The archive chosen for this system.
  std::string asset_url;
  uint64_t asset_size = 0;
  std::string sha256;      // The listed digest after its "sha256:", lower-cased, or empty.
  std::string sha256_url;  // The asset named asset_name + ".sha256", or empty.
  bool prerelease = false;
};

struct UpdateCheck {
  bool ok = false;  // The listing was read; it may still hold no release.
  bool rate_limited = false;
  std::string error;  // Why `ok` is false.
  std::vector<Release> releases;
};

// The word that an archive's name holds when it is made for this system.
std::string_view SystemAssetWord();

// Blocking; for a task. Asks `url` and reads the answer.
UpdateCheck CheckReleases(const std::string& url);
// Reads a listing that came with status 200.
UpdateCheck ReadReleases(std::string_view json);

// The release to offer to a launcher of version `current`, or null.
const Release* NewestRelease(const UpdateCheck& check, const Version& current, bool beta);
// The first release of exactly that version, or null.
const Release* FindRelease(const UpdateCheck& check, const Version& version);

}  // namespace launcher
