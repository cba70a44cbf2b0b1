/*
 * Performs one blocking HTTP transfer over WinHTTP. HttpFetch wraps Fetch and turns exceptions
 * into text; Fetch splits the address, opens session, connection and request in that order, sends
 * the body and waits for the answer. The caller sees status and headers through on_answer before
 * the body arrives in pieces through on_body, and either callback can end the transfer by
 * returning false. An empty result means the transfer finished or a callback ended it; a failed
 * step that ends the transfer comes back as readable text.
 */
#include "platform/http.h"

#include "platform/windows/win32.h"

// Needs <windows.h> before it.
#include <winhttp.h>

#include <charconv>
#include <exception>
#include <memory>

namespace platform {
namespace {

struct InternetDeleter {
  void operator()(void* handle) const { WinHttpCloseHandle(handle); }
};
using Internet = std::unique_ptr<void, InternetDeleter>;

constexpr DWORD kWinHttpErrorsFirst = 12000;
constexpr DWORD kWinHttpErrorsLast = 12999;
constexpr size_t kReadBytes = 1 << 20;

// WinHTTP's own errors have their texts in its module, not in the system's table.
std::string WinHttpErrorText(DWORD code) {
  const HMODULE winhttp = GetModuleHandleW(L"winhttp.dll");
  DWORD flags =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;
  // Code 12007 lies in the range and is looked up in the module first, while 5 goes to the
  // system's table alone. So does every code when the module isn't loaded.
  const bool own = code >= kWinHttpErrorsFirst && code <= kWinHttpErrorsLast && winhttp;
  if (own) flags |= FORMAT_MESSAGE_FROM_HMODULE;
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(flags, own ? winhttp : nullptr, code, 0,
                                      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string result = length ? Utf8FromWide({text, length}) : "Error " + std::to_string(code);
  if (text) LocalFree(text);
  // Turns "Access is denied.\r\n" into "Access is denied".
  while (!result.empty() && std::string_view("\r\n .").find(result.back()) != std::string::npos) {
    result.pop_back();
  }
  return result;
}

// Call it right after the failure: in a return statement it runs before the local handles are
// closed, which could replace the error code.
std::string LastErrorText() {
  return WinHttpErrorText(GetLastError());
}

DWORD Milliseconds(std::chrono::milliseconds limit) {
  return static_cast<DWORD>(limit.count());
}

Internet OpenSession(const HttpCall& call) {
  const std::wstring agent = WideFromUtf8(call.user_agent);
  if (call.direct) {
    return Internet(WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                WINHTTP_NO_PROXY_BYPASS, 0));
  }
  // Older systems know no automatic proxy.
  Internet session(WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                               WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) {
    session.reset(WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                              WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  }
  return session;
}

// The whole text must be digits: "123" gives 123, while "", "12a" and a value beyond 64 bits give
// nothing.
std::optional<uint64_t> Number(std::string_view text) {
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::wstring> QueryText(HINTERNET request, DWORD what, const wchar_t* name) {
  wchar_t buffer[64];
  // In bytes on the way in; on success it comes back as bytes without the terminator, so "1234"
  // gives 8 and a string of 4. A missing header and a value over 63 characters both give nothing.
  DWORD size = sizeof buffer;
  if (!WinHttpQueryHeaders(request, what, name, buffer, &size, WINHTTP_NO_HEADER_INDEX)) {
    return std::nullopt;
  }
  return std::wstring(buffer, size / sizeof(wchar_t));
}

HttpAnswer ReadAnswer(HINTERNET request, const HttpCall& call) {
  HttpAnswer answer;
  DWORD status = 0;
  DWORD size = sizeof status;
  WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                      WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
  // Stays 0 if the status can't be read.
  answer.status = static_cast<int>(status);
  if (const auto length =
          QueryText(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX)) {
    answer.content_length = Number(Utf8FromWide(*length));
  }
  // One entry per wanted name, in the same order, with an empty optional for a missing header.
  for (const std::string& name : call.wanted_headers) {
    const std::wstring wide = WideFromUtf8(name);
    const auto value = QueryText(request, WINHTTP_QUERY_CUSTOM, wide.c_str());
    answer.headers.push_back(value ? std::optional(Utf8FromWide(*value)) : std::nullopt);
  }
  return answer;
}

std::string Fetch(const HttpCall& call, const std::function<bool(const HttpAnswer&)>& on_answer,
                  const HttpBodySink& on_body) {
  const std::wstring url = WideFromUtf8(call.url);
  wchar_t host[256];
  wchar_t path[2048];
  // Host and path are copied into the buffers, and too long a one fails the call. The extra part
  // has a length but no buffer, so WinHTTP returns a pointer into url, which must outlive its use
  // below.
  URL_COMPONENTS parts{.dwStructSize = sizeof parts,
                       .lpszHostName = host,
                       .dwHostNameLength = static_cast<DWORD>(std::size(host)),
                       .lpszUrlPath = path,
                       .dwUrlPathLength = static_cast<DWORD>(std::size(path)),
                       .dwExtraInfoLength = static_cast<DWORD>(-1)};
  if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts)) return LastErrorText();
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) {
    return WinHttpErrorText(ERROR_WINHTTP_UNRECOGNIZED_SCHEME);
  }
  // For a path "/a" and extra "?b=1" this requests "/a?b=1".
  std::wstring object(path, parts.dwUrlPathLength);
  if (parts.lpszExtraInfo) object.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);

  const Internet session = OpenSession(call);
  if (!session) return LastErrorText();
  // connect_limit covers name lookup and connecting separately. stall_limit bounds a wait for
  // received data, not the whole transfer.
  WinHttpSetTimeouts(session.get(), Milliseconds(call.connect_limit),
                     Milliseconds(call.connect_limit), Milliseconds(call.send_limit),
                     Milliseconds(call.stall_limit));
  const Internet connection(WinHttpConnect(session.get(), host, parts.nPort, 0));
  if (!connection) return LastErrorText();
  const std::wstring method = WideFromUtf8(call.method);
  // Port 443 alone would not turn on TLS; the flag does.
  const DWORD secure = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
  const Internet request(WinHttpOpenRequest(connection.get(), method.c_str(), object.c_str(),
                                            nullptr, WINHTTP_NO_REFERER,
                                            WINHTTP_DEFAULT_ACCEPT_TYPES, secure));
  if (!request) return LastErrorText();
  // The default policy already refuses a redirect from https to http.
  if (!call.follow_redirects) {
    DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    WinHttpSetOption(request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never);
  }

  std::wstring headers;
  for (const std::string& header : call.headers) headers += WideFromUtf8(header) + L"\r\n";
  void* body = const_cast<char*>(call.body.data());
  const auto body_size = static_cast<DWORD>(call.body.size());
  // The length -1 lets WinHTTP measure the header string itself.
  if (!WinHttpSendRequest(request.get(),
                          headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                          static_cast<DWORD>(-1), body_size ? body : WINHTTP_NO_REQUEST_DATA,
                          body_size, body_size, 0) ||
      !WinHttpReceiveResponse(request.get(), nullptr)) {
    return LastErrorText();
  }
  if (!on_answer(ReadAnswer(request.get(), call))) return {};

  const auto buffer = std::make_unique_for_overwrite<uint8_t[]>(kReadBytes);
  while (true) {
    DWORD read = 0;
    if (!WinHttpReadData(request.get(), buffer.get(), kReadBytes, &read)) return LastErrorText();
    if (read == 0) return {};
    // The buffer is reused for the next read, so the sink must copy what it wants to keep.
    if (!on_body({buffer.get(), read})) return {};
  }
}

}  // namespace

std::string HttpFetch(const HttpCall& call, const std::function<bool(const HttpAnswer&)>& on_answer,
                      const HttpBodySink& on_body) {
  try {
    return Fetch(call, on_answer, on_body);
  } catch (const std::exception& exception) {
    return exception.what();
  } catch (...) {
    return "the transfer stopped on an unexpected error";
  }
}

}  // namespace platform
