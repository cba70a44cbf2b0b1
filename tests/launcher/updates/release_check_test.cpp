/*
 * Follows an update check from its parts to the whole: reading a version from a tag, ordering
 * versions, turning a JSON listing into releases, choosing one of them, and fetching the listing
 * over HTTP. The same listing serves the parsing, the choosing and the request tests, so a change
 * to it affects all three. Failures are told apart by ok, error and rate_limited in the returned
 * check.
 */
#include <gtest/gtest.h>

#include "launcher/updates/http_client.h"
#include "launcher/updates/release_check.h"
#include "tests/support/http_server.h"

namespace launcher {
namespace {

TEST(ParseVersion, ReadsNumbersAndPreReleaseAsTagsWriteThem) {
  struct Case {
    const char* text;
    int major, minor, patch;
    bool valid, has_pre;
    const char* pre;
  };
  const Case cases[] = {
      {"v1.2.3", 1, 2, 3, true, false, ""},
      {"1.2", 1, 2, 0, true, false, ""},
      {"V2.0.0-beta.2+build.7", 2, 0, 0, true, true, "beta.2"},
      {"1.2-rc.1", 1, 2, 0, true, true, "rc.1"},
      {"1.2.3.4-beta", 1, 2, 3, true, false, ""},
      {"1.2.3+exp.sha", 1, 2, 3, true, false, ""},
      {"1.2.3-", 1, 2, 3, true, true, ""},
      {"1", 1, 0, 0, false, false, ""},
      {"1.x", 1, 0, 0, false, false, ""},
      {"release-1.2", 0, 0, 0, false, false, ""},
      {"123456.1", 123456, 1, 0, true, false, ""},
      {"1234567.1", 123456, 0, 0, false, false, ""},
      {"", 0, 0, 0, false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Version v = ParseVersion(c.text);
    EXPECT_EQ(v.major, c.major);
    EXPECT_EQ(v.minor, c.minor);
    EXPECT_EQ(v.patch, c.patch);
    EXPECT_EQ(v.valid, c.valid);
    EXPECT_EQ(v.has_pre, c.has_pre);
    EXPECT_EQ(v.pre, c.pre);
  }
}

TEST(VersionNewer, FollowsSemanticVersioningPrecedence) {
  // Fewer parts come before more, numbers before words, 2 before 11, and any pre-release before
  // the release itself.
  const char* ascending[] = {"1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                             "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",       "1.0.0"};
  for (size_t i = 0; i + 1 < std::size(ascending); ++i) {
    SCOPED_TRACE(ascending[i]);
    // The second argument is the candidate: the call asks whether it is newer than the first. Each
    // pair of neighbours is tried both ways round.
    EXPECT_TRUE(VersionNewer(ParseVersion(ascending[i]), ParseVersion(ascending[i + 1])));
    EXPECT_FALSE(VersionNewer(ParseVersion(ascending[i + 1]), ParseVersion(ascending[i])));
  }
  // Equal versions are not newer, so the installed version is not offered again.
  EXPECT_FALSE(VersionNewer(ParseVersion("1.0.0"), ParseVersion("1.0.0")));
  EXPECT_TRUE(VersionNewer(ParseVersion("1.9.0"), ParseVersion("1.10.0")));
  // Ten digits are text, and text is newer than a number.
  EXPECT_TRUE(VersionNewer(ParseVersion("1.0.0-2"), ParseVersion("1.0.0-1234567890")));
}

std::string Repeated(std::string_view text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += text;
  return repeated;
}

// Three of the seven entries are kept. The draft goes, and so do "nightly", "v3" with its single
// number, and the 7 that is no object. The last entry has a valid tag and wrong types elsewhere,
// which must not cost it its place.
constexpr const char* kListing = R"([
  {"tag_name": "1.2.0", "prerelease": true, "body": "beta",
   "assets": [{"name": "app-linux.zip", "browser_download_url": "L", "size": 5},
              {"name": "app-windows.zip", "browser_download_url": "W", "size": 7,
               "digest": "sha256:0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF"},
              {"name": "app-windows.zip.sha256", "browser_download_url": "WS"},
              {"name": "app-linux.zip.sha256", "browser_download_url": "LS"}]},
  {"tag_name": "v1.1.0", "published_at": "2025-01-31T18:04:05Z",
   "assets": [{"name": "APP.ZIP", "browser_download_url": "U", "size": 52428800,
               "digest": "SHA256:ab"}]},
  {"tag_name": "v2.0.0", "draft": true},
  {"tag_name": "nightly"},
  {"tag_name": "v3", "prerelease": "yes"},
  7,
  {"tag_name": "1.0.0", "draft": "no", "prerelease": 1, "assets": {"name": "x.zip"},
   "body": 5}
])";

TEST(ReadReleases, SkipsDraftsAndTagsWithoutVersionsAndSortsNewestFirst) {
  const UpdateCheck check = ReadReleases(kListing);
  ASSERT_TRUE(check.ok);
  ASSERT_EQ(check.releases.size(), 3u);
  EXPECT_EQ(check.releases[0].tag, "1.2.0");
  EXPECT_EQ(check.releases[1].tag, "v1.1.0");
  EXPECT_EQ(check.releases[2].tag, "1.0.0");

  const Release& beta = check.releases[0];
  EXPECT_TRUE(beta.prerelease);
  // A later archive for this system takes the first one's place, with its own checksum file.
  const std::string system = std::string(SystemAssetWord());
  EXPECT_EQ(beta.asset_name, "app-" + system + ".zip");
  EXPECT_EQ(beta.sha256_url, system == "windows" ? "WS" : "LS");
  // The digest loses its prefix and is written in small letters. The archive for Linux lists no
  // digest, so its checksum stays empty and the checksum file's address is what remains.
  EXPECT_EQ(beta.sha256, system == "windows" ? Repeated("0123456789abcdef", 4) : "");

  const Release& stable = check.releases[1];
  // An archive without a system's name is taken when there is no better one, and its ending is
  // matched regardless of case.
  EXPECT_EQ(stable.asset_name, "APP.ZIP");
  EXPECT_EQ(stable.asset_size, 52428800u);
  EXPECT_EQ(stable.sha256, "");  // The prefix is written with case.
  // Members of unexpected types read as missing.
  EXPECT_FALSE(check.releases[2].prerelease);
  EXPECT_EQ(check.releases[2].body, "");
  EXPECT_EQ(check.releases[2].asset_name, "");
}

// A listed digest that is no SHA-256 is kept, so that the download fails on it: the checksum file
// is read only when the listing gives no SHA-256 at all.
TEST(ReadReleases, KeepsAListedSha256AsItIsWrittenAndTheChecksumFileBeside) {
  const struct {
    std::string digest;
    std::string sha256;
  } cases[] = {
      {"sha256:" + Repeated("AB", 32), Repeated("ab", 32)},
      {"sha256:ABCDEF", "abcdef"},
      {"sha256:" + Repeated("ab", 32) + "0", Repeated("ab", 32) + "0"},
      {"sha256:" + Repeated("GH", 32), Repeated("gh", 32)},
      {"sha256:", ""},
      {"md5:" + Repeated("ab", 32), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.digest);
    // The digest is put into the JSON text as it is, so the cases must not contain quotes or
    // backslashes.
    const UpdateCheck check = ReadReleases(
        R"([{"tag_name": "1.0.0", "assets": [{"name": "app.zip", "digest": ")" + c.digest +
        R"("}, {"name": "app.zip.sha256", "browser_download_url": "S"}]}])");
    ASSERT_EQ(check.releases.size(), 1u);
    EXPECT_EQ(check.releases[0].sha256, c.sha256);
    EXPECT_EQ(check.releases[0].sha256_url, "S");
  }
}

TEST(ReadReleases, TakesOneObjectAsAListAndRefusesWhatIsNoListing) {
  EXPECT_EQ(ReadReleases(R"({"tag_name": "1.1"})").releases.size(), 1u);
  // An empty list is a good answer with nothing to offer, unlike the texts below, which give an
  // error.
  const UpdateCheck empty = ReadReleases("[]");
  EXPECT_TRUE(empty.ok);
  EXPECT_TRUE(empty.releases.empty());
  EXPECT_EQ(NewestRelease(empty, ParseVersion("1.0.0"), true), nullptr);
  // Text that cannot be parsed and valid JSON of the wrong kind end in the same error.
  for (const char* text : {"", "nonsense", "\"text\"", "[1,", "5"}) {
    const UpdateCheck check = ReadReleases(text);
    EXPECT_FALSE(check.ok) << text;
    EXPECT_EQ(check.error, "unexpected answer");
  }
}

TEST(NewestRelease, OffersPreReleasesOnlyOnTheBetaChannel) {
  const UpdateCheck check = ReadReleases(kListing);
  const Version current = ParseVersion("1.0.0");
  // The listing's prerelease flag decides here, since the tag 1.2.0 has no suffix. Without the
  // beta channel the choice falls to the next lower release.
  EXPECT_EQ(NewestRelease(check, current, false)->tag, "v1.1.0");
  EXPECT_EQ(NewestRelease(check, current, true)->tag, "1.2.0");
  EXPECT_EQ(NewestRelease(check, ParseVersion("1.1.0"), false), nullptr);
  // Versions are compared, not tag texts, so "v1.1" finds "v1.1.0". The pre-release part counts as
  // well, and nullptr means that there is no match.
  EXPECT_EQ(FindRelease(check, ParseVersion("v1.1"))->tag, "v1.1.0");
  EXPECT_EQ(FindRelease(check, ParseVersion("1.1.0-rc")), nullptr);
}

TEST(CheckReleases, SendsTheApiHeadersAndTellsRateLimitsFromOtherRefusals) {
  test::HttpServer server;
  server.Route("/releases?per_page=20", test::TextResponse(kListing));
  // A rate limit takes both signs: a refusal and a remaining count of 0. The routes vary one at a
  // time: /left is refused with 5 remaining, and /zero has 0 remaining but is answered with 200.
  test::HttpResponse spent = test::TextResponse("{}", 403);
  spent.headers = {"x-ratelimit-remaining: 0"};
  server.Route("/spent", spent);
  test::HttpResponse left = spent;
  left.headers = {"x-ratelimit-remaining: 5"};
  server.Route("/left", left);
  test::HttpResponse ok_but_zero = test::TextResponse("nonsense");
  ok_but_zero.headers = {"x-ratelimit-remaining: 0"};
  server.Route("/zero", ok_but_zero);

  const UpdateCheck check = CheckReleases(server.Url("/releases?per_page=20"));
  EXPECT_TRUE(check.ok);
  EXPECT_EQ(check.releases.size(), 3u);
  const test::HttpRequest request = server.requests().at(0);
  EXPECT_EQ(request.Header("User-Agent"), "Halvorn-Launcher/1.0.0");
  EXPECT_EQ(request.Header("X-GitHub-Api-Version"), "2022-11-28");
  EXPECT_EQ(request.Header("Accept"), "application/vnd.github+json");

  const UpdateCheck limited = CheckReleases(server.Url("/spent"));
  EXPECT_FALSE(limited.ok);
  EXPECT_TRUE(limited.rate_limited);
  EXPECT_EQ(limited.error, "HTTP 403");
  EXPECT_FALSE(CheckReleases(server.Url("/left")).rate_limited);
  const UpdateCheck missing = CheckReleases(server.Url("/missing"));
  EXPECT_EQ(missing.error, "HTTP 404");
  EXPECT_FALSE(missing.rate_limited);
  const UpdateCheck garbled = CheckReleases(server.Url("/zero"));
  EXPECT_FALSE(garbled.rate_limited);
  // With status 200 the body is read in spite of the header, so the fault reported is that of the
  // text.
  EXPECT_EQ(garbled.error, "unexpected answer");
}

TEST(CheckReleases, ReportsAServerThatIsNotThere) {
  uint16_t port = 0;
  {
    // The server lives just long enough to be given a port. Once it is gone, nothing listens there
    // and the connection fails without leaving the machine.
    test::HttpServer gone;
    port = gone.port();
  }
  const UpdateCheck check = CheckReleases("http://127.0.0.1:" + std::to_string(port) + "/");
  EXPECT_FALSE(check.ok);
  EXPECT_FALSE(check.error.empty());
  EXPECT_FALSE(check.rate_limited);
  // An address of another scheme ends in an error too, not in an empty success.
  EXPECT_FALSE(CheckReleases("ftp://127.0.0.1/").error.empty());
}

}  // namespace
}  // namespace launcher
