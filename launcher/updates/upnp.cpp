#include "launcher/updates/upnp.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <optional>

#include "common/byte_order.h"
#include "common/strings.h"
#include "platform/http.h"

namespace launcher {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::array<std::string_view, 2> kSearchTargets = {
    "urn:schemas-upnp-org:device:InternetGatewayDevice:1",
    "urn:schemas-upnp-org:device:InternetGatewayDevice:2"};
constexpr std::array<std::string_view, 2> kServiceKinds = {"WANIPConnection", "WANPPPConnection"};
constexpr int kMulticastHops = 2;
constexpr size_t kDatagramBytes = 2048;
constexpr size_t kShortestAnswer = 11;
constexpr size_t kLongestBody = 0xFFFFF;
constexpr std::chrono::milliseconds kExchangeLimit{2500};
constexpr std::string_view kUserAgent = "Varnholt";
constexpr std::string_view kHttp = "http://";
constexpr int kOk = 200;

// An address range: the first address and the length of its prefix.
struct Range {
  platform::Ipv4 first;
  int prefix;
};
constexpr std::array<Range, 6> kPrivateRanges = {{{{10, 0, 0, 0}, 8},
                                                  {{100, 64, 0, 0}, 10},
                                                  {{127, 0, 0, 0}, 8},
                                                  {{169, 254, 0, 0}, 16},
                                                  {{172, 16, 0, 0}, 12},
                                                  {{192, 168, 0, 0}, 16}}};

uint32_t AsNumber(const platform::Ipv4& address) {
  return uint32_t{address[0]} << 24 | uint32_t{address[1]} << 16 | uint32_t{address[2]} << 8 |
         address[3];
}

std::string Dotted(const platform::Ipv4& address) {
  return std::to_string(address[0]) + "." + std::to_string(address[1]) + "." +
         std::to_string(address[2]) + "." + std::to_string(address[3]);
}

std::optional<platform::Ipv4> ParseIpv4(std::string_view text) {
  const auto parts = common::Split(text, '.');
  if (parts.size() != 4) return std::nullopt;
  platform::Ipv4 address;
  for (size_t i = 0; i < 4; ++i) {
    if (parts[i].empty() || parts[i].size() > 3) return std::nullopt;
    const auto byte = common::ParseInteger<unsigned>(parts[i]);
    if (!byte || *byte > 255) return std::nullopt;
    address[i] = static_cast<uint8_t>(*byte);
  }
  return address;
}

// A plain-http URL taken apart. The host is what the request goes to, so it is the one tested.
struct HttpUrl {
  std::string host;
  uint16_t port = 80;
  std::string path;  // From the first "/"; "/" when there is none.

  std::string Origin() const { return std::string(kHttp) + host + ":" + std::to_string(port); }
  std::string Text() const { return Origin() + path; }
};

std::optional<HttpUrl> ParseHttpUrl(std::string_view url) {
  if (!url.starts_with(kHttp)) return std::nullopt;
  url.remove_prefix(kHttp.size());
  const size_t authority_end = std::min(url.find_first_of("/?#"), url.size());
  const std::string_view authority = url.substr(0, authority_end);
  // User information ("name@") would make a parser of another mind see another host.
  if (authority.empty() || authority.find_first_of("@\\[] ") != std::string_view::npos) {
    return std::nullopt;
  }
  HttpUrl parsed;
  const size_t colon = authority.find(':');
  parsed.host = std::string(authority.substr(0, colon));
  if (colon != std::string_view::npos) {
    const auto port = common::ParseInteger<uint16_t>(authority.substr(colon + 1));
    if (!port || *port == 0) return std::nullopt;
    parsed.port = *port;
  }
  const std::string_view rest = url.substr(authority_end);
  if (rest.find_first_of("\\ \r\n") != std::string_view::npos) return std::nullopt;
  parsed.path = rest.starts_with('/') ? std::string(rest) : "/" + std::string(rest);
  if (parsed.host.empty()) return std::nullopt;
  return parsed;
}

// A location that discovery may follow: a literal address on the local network. Only the plain
// dotted form is taken, as the HTTP layer reads a leading zero as octal ("010.0.0.1" is 8.0.0.1).
std::optional<HttpUrl> UsableLocation(std::string_view location) {
  auto url = ParseHttpUrl(location);
  if (!url) return std::nullopt;
  const auto address = ParseIpv4(url->host);
  if (!address || Dotted(*address) != url->host || !IsPrivateAddress(*address)) return std::nullopt;
  return url;
}

int UpnpHttpRequest(const HttpUrl& url, std::string_view method, std::vector<std::string> headers,
                    std::string body, std::string& response) {
  platform::HttpCall call{.url = url.Text(),
                          .method = std::string(method),
                          .user_agent = std::string(kUserAgent),
                          .headers = std::move(headers),
                          .body = std::move(body),
                          .follow_redirects = false,
                          .direct = true,
                          .connect_limit = kExchangeLimit,
                          .send_limit = kExchangeLimit,
                          .stall_limit = kExchangeLimit};
  int status = 0;
  response.clear();
  platform::HttpFetch(
      call,
      [&](const platform::HttpAnswer& answer) {
        status = answer.status;
        return true;
      },
      [&](std::span<const uint8_t> bytes) {
        response.append(common::AsText(bytes));
        return response.size() <= kLongestBody;
      });
  return status;
}

std::string SearchRequest(std::string_view target) {
  return "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\nMX: 2\r\n"
         "ST: " +
         std::string(target) + "\r\n\r\n";
}

// The Location header of an SSDP answer, or empty.
std::string AnswerLocation(std::string_view answer) {
  if (answer.size() < kShortestAnswer) return {};
  constexpr std::string_view kHeader = "\r\nlocation:";
  const size_t found = common::ToLower(answer).find(kHeader);
  if (found == std::string::npos) return {};
  const size_t start = found + kHeader.size();
  const std::string_view value = answer.substr(start, answer.find("\r\n", start) - start);
  return std::string(common::Trim(value, " "));
}

std::vector<HttpUrl> DiscoverGateways(const UpnpSearch& search) {
  std::vector<HttpUrl> locations;
  auto socket = platform::UdpSocket::Open();
  if (!socket) return locations;
  socket->SetMulticastHops(kMulticastHops);
  for (const std::string_view target : kSearchTargets) {
    const std::string request = SearchRequest(target);
    socket->SendTo(search.address, search.port, common::AsBytes(request));
  }
  std::vector<std::string> seen;
  std::array<uint8_t, kDatagramBytes> buffer;
  const Clock::time_point end = Clock::now() + search.window;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    if (left.count() <= 0 || !socket->Wait(left)) break;
    const auto size = socket->Receive(buffer);
    if (!size || *size == 0) continue;
    const std::string location =
        AnswerLocation({reinterpret_cast<const char*>(buffer.data()), *size});
    if (location.empty() || std::ranges::find(seen, location) != seen.end()) continue;
    seen.push_back(location);
    if (auto url = UsableLocation(location)) locations.push_back(std::move(*url));
  }
  return locations;
}

struct Service {
  std::string type;
  std::string control_url;
};

// A type that goes into a header and into XML as it stands.
bool IsPlainServiceType(std::string_view type) {
  return std::ranges::none_of(type, [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F ||
           std::string_view("\"'<>&").find(c) != std::string_view::npos;
  });
}

std::optional<Service> ChooseService(std::string_view description) {
  for (const std::string_view kind : kServiceKinds) {
    for (size_t at = description.find("<service>"); at != std::string_view::npos;
         at = description.find("<service>", at)) {
      const size_t end = description.find("</service>", at);
      if (end == std::string_view::npos) break;
      const std::string_view block = description.substr(at, end - at);
      at = end;
      Service service{XmlTagText(block, "serviceType"), XmlTagText(block, "controlURL")};
      if (service.type.find(kind) != std::string::npos && !service.control_url.empty() &&
          IsPlainServiceType(service.type)) {
        return service;
      }
    }
  }
  return std::nullopt;
}

// The control URL made absolute. A description may name only its own host: anything else would let
// any device on the network send the launcher to any host.
std::optional<HttpUrl> ControlUrl(const HttpUrl& location, std::string_view description,
                                  const std::string& control) {
  std::string base = location.Origin();
  const std::string url_base = XmlTagText(description, "URLBase");
  if (url_base.starts_with(kHttp)) {
    const auto parsed = ParseHttpUrl(url_base);
    if (!parsed || parsed->host != location.host) return std::nullopt;
    base = parsed->Origin();
  }
  std::string absolute;
  if (control.starts_with(kHttp)) {
    absolute = control;
  } else if (control.starts_with('/')) {
    absolute = base + control;
  } else {
    const std::string folder = location.Text();
    absolute = folder.substr(0, folder.rfind('/') + 1) + control;
  }
  auto url = ParseHttpUrl(absolute);
  if (!url || url->host != location.host) return std::nullopt;
  return url;
}

std::string SoapBody(std::string_view service_type) {
  return "<?xml version=\"1.0\"?>\r\n"
         "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
         "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>"
         "<u:GetExternalIPAddress xmlns:u=\"" +
         std::string(service_type) + "\"></u:GetExternalIPAddress></s:Body></s:Envelope>\r\n";
}

std::optional<ExternalAddress> AskGateway(const HttpUrl& location) {
  std::string description;
  if (UpnpHttpRequest(location, "GET", {}, {}, description) != kOk) return std::nullopt;
  const auto service = ChooseService(description);
  if (!service) return std::nullopt;
  const auto control = ControlUrl(location, description, service->control_url);
  if (!control) return std::nullopt;

  std::string answer;
  const std::vector<std::string> headers = {
      "Content-Type: text/xml; charset=\"utf-8\"",
      "SOAPAction: \"" + service->type + "#GetExternalIPAddress\""};
  if (UpnpHttpRequest(*control, "POST", headers, SoapBody(service->type), answer) != kOk) {
    return std::nullopt;
  }
  const std::string text = XmlTagText(answer, "NewExternalIPAddress");
  const auto address = ParseIpv4(text);
  if (!address || AsNumber(*address) == 0) return std::nullopt;
  return ExternalAddress{IsPrivateAddress(*address) ? AddressKind::kPrivate : AddressKind::kPublic,
                         text};
}

bool IsNameCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
}

}  // namespace

bool IsPrivateAddress(const platform::Ipv4& address) {
  const uint32_t number = AsNumber(address);
  return std::ranges::any_of(kPrivateRanges, [number](const Range& range) {
    const uint32_t mask = ~uint32_t{0} << (32 - range.prefix);
    return (number & mask) == AsNumber(range.first);
  });
}

std::vector<LocalAddress> ListLocalAddresses() {
  std::vector<LocalAddress> routed;
  std::vector<LocalAddress> others;
  for (const platform::AdapterAddress& entry : platform::ListAdapterAddresses()) {
    const bool link_local = entry.address[0] == 169 && entry.address[1] == 254;
    if (entry.address[0] == 127 || link_local) continue;
    (entry.has_gateway ? routed : others).push_back({Dotted(entry.address), entry.adapter});
  }
  routed.insert(routed.end(), others.begin(), others.end());
  return routed;
}

ExternalAddress UpnpExternalAddress(const UpnpSearch& search) {
  for (const HttpUrl& location : DiscoverGateways(search)) {
    if (auto address = AskGateway(location)) return *address;
  }
  return {};
}

std::string XmlTagText(std::string_view xml, std::string_view name) {
  if (name.empty()) return {};
  for (size_t at = xml.find(name, 1); at != std::string_view::npos; at = xml.find(name, at + 1)) {
    size_t before = at;
    if (xml[before - 1] == ':') {
      --before;
      while (before > 0 && IsNameCharacter(xml[before - 1])) --before;
    }
    if (before == 0 || xml[before - 1] != '<') continue;
    const size_t after = at + name.size();
    if (after >= xml.size() ||
        std::string_view("\t >").find(xml[after]) == std::string_view::npos) {
      continue;
    }
    const size_t open_end = xml.find('>', after);
    if (open_end == std::string_view::npos) return {};
    const size_t close = xml.find("</", open_end + 1);
    if (close == std::string_view::npos) return {};
    return std::string(common::Trim(xml.substr(open_end + 1, close - open_end - 1)));
  }
  return {};
}

}  // namespace launcher
