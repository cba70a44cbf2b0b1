#pragma once

// A small HTTP/1.1 server on a loopback address, for tests and benchmarks: one connection at a
// time, each closed after its answer. Routes are exact paths, query included; any other path is
// answered 404. It keeps every request that it got.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/network.h"

namespace test {

struct HttpRequest {
  std::string method;
  std::string path;
  std::vector<std::string> header_lines;  // As sent, without CR LF.
  std::string body;

  // The value of the first header of that name, in any letter case; empty when there is none.
  std::string Header(std::string_view name) const;
};

struct HttpResponse {
  int status = 200;
  std::vector<std::string> headers;  // "Name: value" each.
  std::shared_ptr<const std::string> body = std::make_shared<std::string>();
  // Announced in place of the body's own length, for answers that end early.
  std::optional<uint64_t> announced_length;
  bool announce_length = true;  // False sends no Content-Length and ends with the connection.
};

HttpResponse TextResponse(std::string body, int status = 200);
HttpResponse Redirect(const std::string& location, int status = 302);

class HttpServer {
 public:
  using Handler = std::function<HttpResponse(const HttpRequest&)>;

  explicit HttpServer(platform::Ipv4 address = {127, 0, 0, 1});
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;
  ~HttpServer();

  void Route(const std::string& path, Handler handler);
  void Route(const std::string& path, HttpResponse response);

  uint16_t port() const { return port_; }
  // "http://127.0.0.1:port" + path.
  std::string Url(const std::string& path) const;
  std::vector<HttpRequest> requests() const;

 private:
  void Serve();
  void Answer(const platform::TcpStream& stream);

  platform::Ipv4 address_;
  std::optional<platform::TcpListener> listener_;
  uint16_t port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::string, Handler> routes_;
  std::vector<HttpRequest> requests_;
  std::atomic<bool> stop_ = false;
  std::thread thread_;
};

}  // namespace test
