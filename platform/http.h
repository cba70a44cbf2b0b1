#pragma once

// One blocking HTTP or HTTPS request: WinHTTP on Windows, libcurl elsewhere. Certificates are
// checked, only http and https are spoken, and a redirect never leads from https to http. Nothing
// here logs; failures come back as texts to show.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct HttpCall {
  std::string url;  // UTF-8; http:// or https://.
  std::string method = "GET";
  std::string user_agent;
  std::vector<std::string> headers;  // Each "Name: value", without CR LF.
  std::string body;                  // Sent when not empty.
  bool follow_redirects = true;
  // No proxy, for the local network; otherwise the system's (or the environment's) proxy.
  bool direct = false;
  std::chrono::milliseconds connect_limit{15'000};  // Name resolution and connection, each.
  std::chrono::milliseconds send_limit{30'000};
  // How long the answer may stall; a slow download that keeps moving is never cut off.
  std::chrono::milliseconds stall_limit{60'000};
  // Answer headers to report, by name in any letter case.
  std::vector<std::string> wanted_headers;
};

struct HttpAnswer {
  int status = 0;  // 0 until the status line has been read.
  std::optional<uint64_t> content_length;
  // For each wanted header, its value, or nothing when the answer has none.
  std::vector<std::optional<std::string>> headers;
};

// Gets the body as it arrives; false stops the transfer (which is then no failure of its own).
using HttpBodySink = std::function<bool(std::span<const uint8_t> bytes)>;

// Calls `on_answer` once, when the status and headers are in and before any of the body; false
// from it stops there. Returns an error text, empty when the exchange ended normally or was
// stopped by a callback. An exception from a callback stops the exchange, and its text is the
// error.
std::string HttpFetch(const HttpCall& call, const std::function<bool(const HttpAnswer&)>& on_answer,
                      const HttpBodySink& on_body);

}  // namespace platform
