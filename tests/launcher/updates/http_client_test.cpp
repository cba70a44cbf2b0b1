/*
 * Runs the HTTP client against a small local server and checks what arrives on both sides. HttpGet
 * hands back any answer the server gives, while HttpDownload treats refused and short answers as
 * failures and then leaves no file. Progress, cancelling and errors pass through a callback, an
 * atomic flag and a string that the caller owns.
 */
#include <gtest/gtest.h>

#include "launcher/updates/http_client.h"
#include "platform/files.h"
#include "platform/http.h"
#include "tests/support/files.h"
#include "tests/support/http_server.h"

namespace launcher {
namespace {

struct Progress {
  std::vector<std::pair<uint64_t, uint64_t>> calls;
  // The returned function points back at this object, which must stay in place until the download
  // has ended.
  std::function<void(uint64_t, uint64_t)> Function() {
    return [this](uint64_t done, uint64_t total) { calls.emplace_back(done, total); };
  }
};

TEST(HttpGet, GivesAnyStatusWithItsBodyAndSendsNoAcceptUnlessAsked) {
  test::HttpServer server;
  server.Route("/page?per_page=20", test::TextResponse("hello"));
  const HttpResult found = HttpGet(server.Url("/page?per_page=20"), {});
  EXPECT_EQ(found.status, 200);
  EXPECT_EQ(found.body, "hello");
  EXPECT_TRUE(found.error.empty());
  // A 404 is still an answer: its status and body are given and error stays empty. An error would
  // mean that there was no answer to read.
  const HttpResult missing = HttpGet(server.Url("/nothing"), "text/plain");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.body, "not here");
  EXPECT_TRUE(missing.error.empty());

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/page?per_page=20");
  // A header that was not sent reads as an empty string.
  EXPECT_EQ(requests[0].Header("Accept"), "");
  EXPECT_EQ(requests[1].Header("Accept"), "text/plain");
  EXPECT_EQ(requests[1].Header("X-GitHub-Api-Version"), "2022-11-28");
}

TEST(HttpDownload, WritesTheWholeAnswerAfterRedirectsAndReportsEachChunk) {
  test::TempFolder folder;
  test::HttpServer server;
  // Three times 1 MiB and 17 bytes more. The four progress calls expected below fit chunks of up
  // to 1 MiB with the 17 bytes as the last one.
  const std::string body(3 * (1 << 20) + 17, 'x');
  server.Route("/file", test::TextResponse(body));
  server.Route("/moved", test::Redirect(server.Url("/file")));
  test::HttpResponse unannounced = test::TextResponse("abc");
  // Without an announced length the total is unknown and reported as 0, so a progress callback
  // must not divide by it.
  unannounced.announce_length = false;
  server.Route("/unannounced", unannounced);

  Progress progress;
  std::atomic<bool> cancel = false;
  std::string error = "unchanged";
  ASSERT_TRUE(
      HttpDownload(server.Url("/moved"), folder / "out", progress.Function(), cancel, error));
  EXPECT_EQ(test::ReadFile(folder / "out"), body);
  ASSERT_EQ(progress.calls.size(), 4u);
  EXPECT_EQ(progress.calls.back(), std::make_pair(uint64_t{body.size()}, uint64_t{body.size()}));
  // The last request is the one after the redirect, so the header is checked on the second hop.
  EXPECT_EQ(server.requests().back().Header("Accept"), "application/octet-stream");

  Progress no_length;
  ASSERT_TRUE(HttpDownload(server.Url("/unannounced"), folder / "small", no_length.Function(),
                           cancel, error));
  EXPECT_EQ(no_length.calls.back(), std::make_pair(uint64_t{3}, uint64_t{0}));
}

TEST(HttpDownload, LeavesNoFileWhenTheAnswerIsRefusedShortOrCancelled) {
  test::TempFolder folder;
  test::HttpServer server;
  test::HttpResponse short_answer = test::TextResponse(std::string(1000, 'y'));
  // The server announces twice what it sends. The connection ends without any other fault, so only
  // comparing the lengths shows that the file is incomplete.
  short_answer.announced_length = 2000;
  server.Route("/short", short_answer);
  server.Route("/big", test::TextResponse(std::string(8 << 20, 'z')));
  Progress progress;
  std::atomic<bool> cancel = false;
  std::string error;

  EXPECT_FALSE(HttpDownload(server.Url("/none"), folder / "a", progress.Function(), cancel, error));
  EXPECT_EQ(error, "HTTP 404");
  EXPECT_FALSE(
      HttpDownload(server.Url("/short"), folder / "a", progress.Function(), cancel, error));
  EXPECT_EQ(error, "the download ended early (1000 of 2000 bytes)");
  EXPECT_FALSE(platform::Exists(folder / "a"));

  // Cancelling returns false but leaves the error text as it was, which lets a caller tell it from
  // a failure.
  error = "kept";
  std::atomic<bool> cancel_later = false;
  // The flag is raised from within the first progress call, when most of the 8 MiB is still to
  // come and a part may already be on disk.
  const auto cancel_after_first = [&](uint64_t, uint64_t) { cancel_later = true; };
  EXPECT_FALSE(
      HttpDownload(server.Url("/big"), folder / "a", cancel_after_first, cancel_later, error));
  EXPECT_EQ(error, "kept");
  EXPECT_FALSE(platform::Exists(folder / "a"));

  // A folder where the file should be.
  platform::Path blocked = folder / "blocked";
  // CreateFolders returns something false on success.
  ASSERT_FALSE(platform::CreateFolders(blocked));
  EXPECT_FALSE(HttpDownload(server.Url("/big"), blocked, progress.Function(), cancel, error));
  EXPECT_FALSE(error.empty());
  // The clean-up after a failure must not remove what the download did not create itself.
  EXPECT_TRUE(platform::IsFolder(blocked));
}

TEST(HttpFetch, TurnsAnExceptionInACallbackIntoAnError) {
  test::HttpServer server;
  server.Route("/page", test::TextResponse("hello"));
  // The first callback accepts the answer, so the body reaches the second one, which throws. The
  // exception must not leave HttpFetch; its message becomes the returned error.
  const std::string error = platform::HttpFetch(
      {.url = server.Url("/page")}, [](const platform::HttpAnswer&) { return true; },
      [](std::span<const uint8_t>) -> bool { throw std::runtime_error("no room"); });
  EXPECT_EQ(error, "no room");
}

}  // namespace
}  // namespace launcher
