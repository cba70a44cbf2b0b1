#pragma once

// The launcher's client of its release server: blocking, one GET at a time per caller. Every
// request names the launcher and the release API's version; callers choose the media type. Any
// thread may call; nothing here logs.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/paths.h"

namespace launcher {

// The launcher's name and product version, blanks made dashes.
std::string HttpUserAgent();

struct HttpResult {
  int status = 0;     // 0 when no answer arrived, or reading it failed.
  std::string body;   // As received, whatever the status.
  std::string error;  // Empty on success.
  // A 403 or 429 that says the server's rate limit is spent.
  bool rate_limited = false;
};

// `accept` is the Accept header's media type; empty sends none.
HttpResult HttpGet(const std::string& url, std::string_view accept);

// Writes the answer to `path`. `progress` gets the bytes written so far and the announced length
// (0 when none), once per chunk. A set `cancel` stops at the next chunk. True when the whole answer
// is in the file; on failure or cancel no file is left, and `error` is set except on a cancel.
bool HttpDownload(const std::string& url, const platform::Path& path,
                  const std::function<void(uint64_t done, uint64_t total)>& progress,
                  const std::atomic<bool>& cancel, std::string& error);

}  // namespace launcher
