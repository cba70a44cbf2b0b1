/*
 * Runs one HTTP request at a time per call through libcurl and passes the answer on as it arrives.
 * HttpFetch builds the header list, sets up a handle and blocks until the transfer ends, while
 * libcurl calls back with header lines and then body bytes. The callbacks share a Transfer, where
 * headers collect until on_answer is told, once, before the first body bytes or after a transfer
 * without any. An empty result means success or a stop that the caller chose; other text says what
 * failed.
 */
#include "platform/http.h"

#include <curl/curl.h>

#include <strings.h>

#include <algorithm>
#include <charconv>
#include <exception>
#include <memory>
#include <mutex>
#include <string>

namespace platform {
namespace {

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

bool SameName(std::string_view a, std::string_view b) {
  // The sizes are compared first because strncasecmp alone would accept a longer name with the
  // same start.
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  // Both positions are inclusive, hence the 1: in " 42\r\n" they are 1 and 2, which gives a length
  // of 2.
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::optional<uint64_t> Number(std::string_view text) {
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text has to be a number that fits: "12a", a sign or an overflow gives no value.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// What the callbacks share for one transfer.
struct Transfer {
  CURL* handle = nullptr;
  const HttpCall* call = nullptr;
  const std::function<bool(const HttpAnswer&)>* on_answer = nullptr;
  const HttpBodySink* on_body = nullptr;
  HttpAnswer answer;
  bool answered = false;
  bool stopped = false;  // A callback said stop.
  std::string error;     // What a callback threw: nothing may unwind through libcurl.
};

// Runs a callback's work; an exception stops the transfer with its text instead.
template <typename Work>
size_t Guarded(Transfer& transfer, size_t failed, Work&& work) {
  try {
    return work();
  } catch (const std::exception& exception) {
    // HttpFetch returns this text in place of libcurl's, which would only say that a callback
    // failed.
    transfer.error = exception.what();
  } catch (...) {
    transfer.error = "the transfer stopped on an unexpected error";
  }
  return failed;
}

// Headers arrive one line at a time, for every answer along the redirects: only the last counts.
size_t ReadHeader(Transfer& transfer, char* data, size_t size) {
  const std::string_view line(data, size);
  // A status line begins a new answer, so what a redirect left behind is cleared. The headers get
  // one slot for each wanted name, and slot i belongs to wanted_headers[i].
  if (line.starts_with("HTTP/")) {
    transfer.answer.content_length.reset();
    transfer.answer.headers.assign(transfer.call->wanted_headers.size(), std::nullopt);
    return size;
  }
  const size_t colon = line.find(':');
  // The blank line after the headers has no colon. It still returns its full size, since libcurl
  // takes any other count as a failure.
  if (colon == std::string_view::npos) return size;
  const std::string_view name = Trimmed(line.substr(0, colon));
  const std::string_view value = Trimmed(line.substr(colon + 1));
  if (SameName(name, "content-length")) {
    transfer.answer.content_length = Number(value);
  }
  for (size_t i = 0; i < transfer.call->wanted_headers.size(); ++i) {
    if (SameName(name, transfer.call->wanted_headers[i])) {
      // A header that is sent twice keeps its last value.
      transfer.answer.headers[i] = std::string(value);
    }
  }
  return size;
}

bool Answer(Transfer& transfer) {
  // OnBody comes here with every piece of the body, but the caller is told only at the first.
  if (transfer.answered) return true;
  transfer.answered = true;
  long status = 0;
  // libcurl does not pass on the body of a redirect that it follows, so by now this is the status
  // of the final answer.
  curl_easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &status);
  transfer.answer.status = static_cast<int>(status);
  transfer.answer.headers.resize(transfer.call->wanted_headers.size());
  if (!(*transfer.on_answer)(transfer.answer)) transfer.stopped = true;
  return !transfer.stopped;
}

// libcurl sets the second argument to 1 for both callbacks, so the third alone is the number of
// bytes.
size_t OnHeader(char* data, size_t, size_t size, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  return Guarded(transfer, 0, [&] { return ReadHeader(transfer, data, size); });
}

size_t OnBody(char* data, size_t, size_t size, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  return Guarded(transfer, CURL_WRITEFUNC_ERROR, [&]() -> size_t {
    if (!Answer(transfer)) return CURL_WRITEFUNC_ERROR;
    if (!(*transfer.on_body)({reinterpret_cast<const uint8_t*>(data), size})) {
      transfer.stopped = true;
      return CURL_WRITEFUNC_ERROR;
    }
    return size;
  });
}

long Seconds(std::chrono::milliseconds limit) {
  // Rounds up, and to at least 1 because libcurl does not read 0 as a very short limit: 1,500 ms
  // gives 2,499 / 1,000 = 2, and 0 ms gives 1.
  return static_cast<long>(std::max<int64_t>(1, (limit.count() + 999) / 1000));
}

void SetUp(CURL* handle, const HttpCall& call, curl_slist* headers, Transfer& transfer) {
  curl_easy_setopt(handle, CURLOPT_URL, call.url.c_str());
  // Keeps libcurl from using signals for its timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  // From https a redirect may only stay on https.
  const bool secure = SameName(std::string_view(call.url).substr(0, 8), "https://");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, call.follow_redirects ? 1L : 0L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  // 2 requires the certificate to name the host that was asked for.
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  // "*" matches every host, so even a proxy set in the environment is passed by.
  if (call.direct) curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(handle, CURLOPT_USERAGENT, call.user_agent.c_str());
  // This changes only the word that is sent; the fields below are what make libcurl send a body.
  curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, call.method.c_str());
  if (!call.body.empty()) {
    // libcurl keeps this pointer and does not copy the bytes, so the body has to outlive the
    // transfer. The size is given because the bytes may include zeros.
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, call.body.data());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(call.body.size()));
  }
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
  // libcurl's limit covers name lookup, connection and TLS handshake together. A connect_limit of
  // 1,500 ms gives 3 seconds.
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, Seconds(call.connect_limit * 2));
  // A stall: less than one byte a second for the whole limit.
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  // The same clock runs for sending and receiving, so the longer limit applies to both.
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME,
                   Seconds(std::max(call.stall_limit, call.send_limit)));
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
}

}  // namespace

std::string HttpFetch(const HttpCall& call, const std::function<bool(const HttpAnswer&)>& on_answer,
                      const HttpBodySink& on_body) {
  static std::once_flag initialised;
  // The global setup must run once before any handle is made; threads that arrive meanwhile wait
  // for it.
  std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  const std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
  if (!handle) return "cannot start an HTTP request";
  curl_slist* list = nullptr;
  for (const std::string& header : call.headers) list = curl_slist_append(list, header.c_str());
  // curl would otherwise add "Expect: 100-continue" to a body, and wait for it, and send an Accept
  // header of its own.
  list = curl_slist_append(list, "Expect:");
  const bool accepts =
      std::any_of(call.headers.begin(), call.headers.end(), [](const std::string& header) {
        // The colon is part of the comparison, so "Accept-Language:" does not count as an Accept
        // header.
        return SameName(std::string_view(header).substr(0, 7), "Accept:");
      });
  // A name with nothing after its colon tells libcurl to leave that header out.
  if (!accepts) list = curl_slist_append(list, "Accept:");
  const std::unique_ptr<curl_slist, ListDeleter> headers(list);

  Transfer transfer{
      .handle = handle.get(), .call = &call, .on_answer = &on_answer, .on_body = &on_body};
  transfer.answer.headers.assign(call.wanted_headers.size(), std::nullopt);
  SetUp(handle.get(), call, headers.get(), transfer);

  const CURLcode result = curl_easy_perform(handle.get());
  // An exception or a stop in a callback also makes curl_easy_perform fail, so both are checked
  // before `result`.
  if (!transfer.error.empty()) return transfer.error;
  if (transfer.stopped) return {};
  if (result != CURLE_OK) return curl_easy_strerror(result);
  // An answer without a body.
  Answer(transfer);
  return {};
}

}  // namespace platform
