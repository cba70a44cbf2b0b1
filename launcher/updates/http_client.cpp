/*
 * Sends blocking GETs through platform::HttpFetch, which hands the answer's head to one callback
 * and the body's bytes to another, and returns the transport's error as text. HttpGet gathers the
 * body in memory; HttpDownload feeds a Download object, which opens its file once a 200 arrives
 * and writes it in chunks of 1 MiB. Download::Finish must run after the fetch has returned: it
 * writes the remainder, closes the file, settles which failure is reported and deletes a file that
 * is not complete.
 */
#include "launcher/updates/http_client.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "common/byte_order.h"
#include "common/identity.h"
#include "common/strings.h"
#include "platform/files.h"
#include "platform/http.h"

namespace launcher {
namespace {

constexpr std::string_view kApiVersionHeader = "X-GitHub-Api-Version: 2022-11-28";
constexpr std::string_view kRateLimitHeader = "x-ratelimit-remaining";
constexpr int kForbidden = 403;
constexpr int kTooManyRequests = 429;
constexpr int kOk = 200;
constexpr size_t kDownloadChunkBytes = 1 << 20;

platform::HttpCall ReleaseServerCall(const std::string& url, std::string_view accept) {
  platform::HttpCall call{.url = url, .user_agent = HttpUserAgent()};
  call.headers.emplace_back(kApiVersionHeader);
  if (!accept.empty()) call.headers.push_back("Accept: " + std::string(accept));
  call.wanted_headers.emplace_back(kRateLimitHeader);
  return call;
}

// A value that is no number counts as 0, as the server would not send one otherwise.
bool RateLimitSpent(const platform::HttpAnswer& answer) {
  // Both statuses also have other causes, so the header decides: a 403 with 57 requests remaining
  // is an ordinary refusal, one with 0 remaining is the rate limit.
  if (answer.status != kForbidden && answer.status != kTooManyRequests) return false;
  // Index 0 is the one name that ReleaseServerCall puts in wanted_headers; a name added ahead of
  // it there would shift this index.
  if (answer.headers.empty() || !answer.headers[0]) return false;
  return common::ParseInteger<uint64_t>(common::Trim(*answer.headers[0])).value_or(0) == 0;
}

}  // namespace

std::string HttpUserAgent() {
  std::string agent = std::string(common::kLauncherProgram) + "/" + std::string(common::kVersion);
  // A blank separates the products of a User-Agent header, so a program name of two words has to
  // become one token.
  std::replace(agent.begin(), agent.end(), ' ', '-');
  return agent;
}

HttpResult HttpGet(const std::string& url, std::string_view accept) {
  HttpResult result;
  const std::string error = platform::HttpFetch(
      ReleaseServerCall(url, accept),
      [&](const platform::HttpAnswer& answer) {
        result.status = answer.status;
        result.rate_limited = RateLimitSpent(answer);
        return true;
      },
      [&](std::span<const uint8_t> bytes) {
        result.body.append(common::AsText(bytes));
        return true;
      });
  if (!error.empty()) {
    // The status may have arrived before the read failed. Clearing it keeps a cut-off 200 from
    // passing a caller's status test; the body keeps what came.
    result.status = 0;
    result.error = error;
  }
  return result;
}

namespace {

// One download into one file, chunk by chunk.
class Download {
 public:
  Download(const platform::Path& path, const std::function<void(uint64_t, uint64_t)>& progress,
           const std::atomic<bool>& cancel)
      : path_(path), progress_(progress), cancel_(cancel) {
    // WriteChunk clears the buffer but keeps its capacity, so this allocation serves the whole
    // download.
    buffer_.reserve(kDownloadChunkBytes);
  }

  bool OnAnswer(const platform::HttpAnswer& answer) {
    // Tested before the file is opened, so an error answer leaves whatever is at the path
    // untouched.
    if (answer.status != kOk) {
      error_ = "HTTP " + std::to_string(answer.status);
      return false;
    }
    length_ = answer.content_length.value_or(0);
    auto file = platform::File::Open(path_, platform::File::Mode::kCreate);
    if (!file) {
      error_ = platform::ErrorMessage(file.error());
      return false;
    }
    file_ = std::move(*file);
    return true;
  }

  bool OnBody(std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
      // The buffer never grows past one chunk. With 1,000,000 bytes held, a piece of 100,000 is
      // split: 48,576 complete the chunk, which is written, and 51,424 begin the next.
      const size_t take = std::min(bytes.size(), kDownloadChunkBytes - buffer_.size());
      buffer_.insert(buffer_.end(), bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(take));
      bytes = bytes.subspan(take);
      if (buffer_.size() == kDownloadChunkBytes && !WriteChunk()) return false;
    }
    return true;
  }

  // The transport's error, or empty; returns whether the file is complete and kept.
  bool Finish(const std::string& transport_error, std::string& error) {
    // Read before Close, because the length check and Discard below still need to know whether
    // this download opened the file.
    const bool answered = file_.is_open();
    // What arrived before a failed read is written too, so that an early end counts every byte; a
    // failed read outranks a cancel.
    if (answered && !stopped_) WriteChunk(transport_error.empty());
    if (answered) {
      if (const std::error_code closing = file_.Close(); closing && error_.empty() && !cancelled_) {
        error_ = platform::ErrorMessage(closing);
      }
    }
    // Returns before `error` is assigned, so a cancel leaves the caller's string as it was.
    if (cancelled_) {
      Discard(answered);
      return false;
    }
    // A connection that closes early is a failed read to the transport; say how much came.
    if (error_.empty() && answered && length_ != 0 && done_ != length_) {
      error_ = "the download ended early (" + std::to_string(done_) + " of " +
               std::to_string(length_) + " bytes)";
    }
    // The transport's message comes last: a refused status, a failed write or a short count says
    // more, and each has set error_ by now.
    if (error_.empty() && !transport_error.empty()) error_ = transport_error;
    if (error_.empty()) return true;
    error = error_;
    Discard(answered);
    return false;
  }

 private:
  bool WriteChunk(bool may_cancel = true) {
    // Tested ahead of the empty buffer, so that Finish notices a late cancel even when the last
    // chunk was already written in full.
    if (may_cancel && cancel_.load()) {
      cancelled_ = stopped_ = true;
      return false;
    }
    if (buffer_.empty()) return true;
    if (const std::error_code failed = file_.Write(buffer_)) {
      error_ = platform::ErrorMessage(failed);
      stopped_ = true;
      return false;
    }
    done_ += buffer_.size();
    buffer_.clear();
    progress_(done_, length_);
    return true;
  }

  // Without `made`, a download refused by its status would delete a file that it never opened.
  void Discard(bool made) {
    if (made) (void)platform::Remove(path_);
  }

  // These three are references: the caller's path, callback and flag must outlive this object, as
  // they do for the local one in HttpDownload.
  const platform::Path& path_;
  const std::function<void(uint64_t, uint64_t)>& progress_;
  const std::atomic<bool>& cancel_;
  std::vector<uint8_t> buffer_;
  platform::File file_;
  uint64_t length_ = 0;
  uint64_t done_ = 0;
  std::string error_;
  bool cancelled_ = false;
  bool stopped_ = false;
};

}  // namespace

bool HttpDownload(const std::string& url, const platform::Path& path,
                  const std::function<void(uint64_t done, uint64_t total)>& progress,
                  const std::atomic<bool>& cancel, std::string& error) {
  Download download(path, progress, cancel);
  const std::string transport_error = platform::HttpFetch(
      ReleaseServerCall(url, "application/octet-stream"),
      [&](const platform::HttpAnswer& answer) { return download.OnAnswer(answer); },
      [&](std::span<const uint8_t> bytes) { return download.OnBody(bytes); });
  return download.Finish(transport_error, error);
}

}  // namespace launcher
