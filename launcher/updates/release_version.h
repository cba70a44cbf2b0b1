#pragma once

// Versions as release tags write them ("v1.2.3-beta.2+build.7"), ordered by Semantic Versioning's
// precedence.

#include <string>
#include <string_view>

namespace launcher {

struct Version {
  int major = 0;
  int minor = 0;
  int patch = 0;
  bool valid = false;    // At least two numbers were read.
  bool has_pre = false;  // A "-" followed the numbers.
  std::string pre;       // After that "-", up to a "+"; build metadata is not kept.
};

Version ParseVersion(std::string_view text);

// True when `b` is newer than `a`: VersionNewer(current, candidate) asks about the candidate.
bool VersionNewer(const Version& a, const Version& b);

// The same numbers and pre-release; `valid` is not compared.
bool SameVersion(const Version& a, const Version& b);

}  // namespace launcher
