/*
 * Serves HTTP from a single thread: Serve accepts a connection, and Answer reads one request,
 * looks up its path, runs the handler and sends the result. The test's thread adds routes and
 * reads the kept requests while this goes on, so both are guarded by one mutex. The destructor
 * sets a flag that Serve checks between connections, then joins the thread.
 */
#include "tests/support/http_server.h"

#include <stdexcept>

#include "common/byte_order.h"
#include "common/strings.h"

namespace test {
namespace {

// The longest that an idle server takes to notice that it has to stop.
constexpr std::chrono::milliseconds kPoll{50};
// Applies to each Receive, not to the request as a whole.
constexpr std::chrono::milliseconds kReadLimit{10'000};
// A client that stopped reading, and keeps its connection, is given up on.
constexpr std::chrono::milliseconds kSendLimit{2'000};

bool SendText(const platform::TcpStream& stream, std::string_view text) {
  return stream.Send(common::AsBytes(text), kSendLimit);
}

std::optional<HttpRequest> ReadRequest(const platform::TcpStream& stream) {
  std::string received;
  std::array<uint8_t, 65536> buffer;
  size_t head_end = std::string::npos;
  // The head may arrive in pieces, so the search covers all the text so far, and the blank line is
  // found even when split between two of them.
  while ((head_end = received.find("\r\n\r\n")) == std::string::npos) {
    const auto size = stream.Receive(buffer, kReadLimit);
    // On a timeout, an error or a closed connection before the head is complete, the client gets
    // no answer and the request is not kept.
    if (!size || *size == 0) return std::nullopt;
    received.append(reinterpret_cast<const char*>(buffer.data()), *size);
  }
  HttpRequest request;
  const auto lines = common::Split(std::string_view(received).substr(0, head_end), '\n');
  const auto words = common::Split(common::Trim(lines[0]), ' ');
  if (words.size() < 2) return std::nullopt;
  request.method = std::string(words[0]);
  request.path = std::string(words[1]);
  for (size_t i = 1; i < lines.size(); ++i) {
    // Splitting at the line feed leaves the carriage return on the line.
    request.header_lines.emplace_back(common::Trim(lines[i], "\r"));
  }
  // A missing or unreadable length counts as 0, and the body is then just what came along with the
  // head.
  const size_t length = common::ParseInteger<size_t>(request.Header("Content-Length")).value_or(0);
  request.body = received.substr(head_end + 4);
  while (request.body.size() < length) {
    const auto size = stream.Receive(buffer, kReadLimit);
    // A body that ends early is kept as far as it came, and the request is still answered.
    if (!size || *size == 0) break;
    request.body.append(reinterpret_cast<const char*>(buffer.data()), *size);
  }
  return request;
}

}  // namespace

std::string HttpRequest::Header(std::string_view name) const {
  for (const std::string& line : header_lines) {
    // Only the first colon separates, so a value may contain colons itself.
    const size_t colon = line.find(':');
    if (colon != std::string::npos &&
        common::EqualsIgnoringCase(common::Trim(std::string_view(line).substr(0, colon)), name)) {
      return std::string(common::Trim(std::string_view(line).substr(colon + 1)));
    }
  }
  return {};
}

HttpResponse TextResponse(std::string body, int status) {
  return {.status = status, .body = std::make_shared<std::string>(std::move(body))};
}

HttpResponse Redirect(const std::string& location, int status) {
  return {.status = status, .headers = {"Location: " + location}};
}

HttpServer::HttpServer(platform::Ipv4 address) : address_(address) {
  auto listener = platform::TcpListener::Open(address);
  if (!listener) throw std::runtime_error("cannot listen: " + listener.error().message());
  port_ = listener->port();
  listener_.emplace(std::move(*listener));
  // Started last, as Serve uses the listener straight away.
  thread_ = std::thread(&HttpServer::Serve, this);
}

HttpServer::~HttpServer() {
  stop_ = true;
  // Waits for an answer in progress, handler included, so that the thread never outlives the
  // members it uses.
  thread_.join();
}

void HttpServer::Route(const std::string& path, Handler handler) {
  const std::lock_guard lock(mutex_);
  routes_[path] = std::move(handler);
}

void HttpServer::Route(const std::string& path, HttpResponse response) {
  // The handler keeps its own copy of the response, and the copies it returns share one body
  // through the shared pointer.
  Route(path, [response](const HttpRequest&) { return response; });
}

std::string HttpServer::Url(const std::string& path) const {
  return "http://" + std::to_string(address_[0]) + "." + std::to_string(address_[1]) + "." +
         std::to_string(address_[2]) + "." + std::to_string(address_[3]) + ":" +
         std::to_string(port_) + path;
}

std::vector<HttpRequest> HttpServer::requests() const {
  const std::lock_guard lock(mutex_);
  return requests_;
}

void HttpServer::Serve() {
  while (!stop_) {
    // No connection within the poll time just means another look at stop_.
    if (auto stream = listener_->Accept(kPoll)) Answer(*stream);
  }
}

void HttpServer::Answer(const platform::TcpStream& stream) {
  const auto request = ReadRequest(stream);
  if (!request) return;
  Handler handler;
  {
    const std::lock_guard lock(mutex_);
    // Kept before the handler runs and whether or not a route matches, so a client that has its
    // answer finds its request in requests().
    requests_.push_back(*request);
    if (const auto route = routes_.find(request->path); route != routes_.end()) {
      handler = route->second;
    }
  }
  // Runs on a copy, outside the lock, so that a handler may call Route or requests() without a
  // deadlock.
  const HttpResponse response = handler ? handler(*request) : TextResponse("not here", 404);
  std::string head = "HTTP/1.1 " + std::to_string(response.status) + " Status\r\n";
  for (const std::string& header : response.headers) head += header + "\r\n";
  // With a body of 10 bytes and an announced length of 100, the client sees the connection close
  // 90 bytes short.
  if (response.announce_length) {
    head += "Content-Length: " +
            std::to_string(response.announced_length.value_or(response.body->size())) + "\r\n";
  }
  head += "Connection: close\r\n\r\n";
  // A HEAD request gets the same headers, length included, but no body.
  if (SendText(stream, head) && request->method != "HEAD") SendText(stream, *response.body);
}

}  // namespace test
