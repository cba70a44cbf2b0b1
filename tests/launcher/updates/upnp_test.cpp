/*
 * Plays a UPnP router on loopback and checks how the player's external address is found through
 * it. FakeGateway answers the UDP search with the locations it was given, and an HttpServer serves
 * the description found there and the answer of the control URL. UpnpExternalAddress walks this
 * path from search to description to SOAP request, and the tests look at both its result and the
 * requests that arrived. Routes are set before the gateway is made, and the gateway before the
 * search. The last tests cover the XML and address helpers without a network.
 */
#include <gtest/gtest.h>

#include <thread>

#include "launcher/updates/upnp.h"
#include "platform/loopback_socket.h"
#include "tests/support/http_server.h"

namespace launcher {
namespace {

constexpr std::chrono::milliseconds kWindow{600};

// Answers every SSDP search on loopback with the given locations.
class FakeGateway {
 public:
  explicit FakeGateway(std::vector<std::string> locations) : locations_(std::move(locations)) {
    thread_ = std::thread([this] { Serve(); });
  }
  // The thread uses the members, so it has to end before they are destroyed. Serve wakes at least
  // every 20 ms to look at stop_, which keeps the join short.
  ~FakeGateway() {
    stop_ = true;
    thread_.join();
  }
  UpnpSearch Search() const {
    // Sends the search to the port of this socket on loopback instead of to the network, so that
    // real routers cannot answer.
    return {.address = {127, 0, 0, 1}, .port = socket_.port(), .window = kWindow};
  }
  int searches() const { return searches_; }

 private:
  // Sends one datagram for each location back to the port that the search came from. Other
  // datagrams are neither answered nor counted, so searches() tells how often the caller really
  // asked.
  void Serve() {
    std::array<uint8_t, 2048> buffer;
    while (!stop_) {
      socket_.Wait(std::chrono::milliseconds(20));
      const auto datagram = socket_.Receive(buffer);
      if (!datagram) continue;
      const std::string text(datagram->bytes.begin(), datagram->bytes.end());
      if (!text.starts_with("M-SEARCH * HTTP/1.1\r\n")) continue;
      ++searches_;
      for (const std::string& location : locations_) {
        const std::string answer =
            "HTTP/1.1 200 OK\r\nST: upnp:rootdevice\r\nLOCATION: " + location + "\r\n\r\n";
        socket_.Send(datagram->source_port,
                     {reinterpret_cast<const uint8_t*>(answer.data()), answer.size()});
      }
    }
  }

  platform::LoopbackSocket socket_ = *platform::LoopbackSocket::Open();
  std::vector<std::string> locations_;
  // Atomic, as are the searches below, because the test's thread and the serving thread both use
  // it.
  std::atomic<bool> stop_ = false;
  std::atomic<int> searches_ = 0;
  std::thread thread_;
};

// The URLBase element is there even when it is empty, so an empty one has to count as no base at
// all.
std::string Description(const std::string& services, const std::string& url_base = "") {
  return "<?xml version=\"1.0\"?><root><URLBase>" + url_base + "</URLBase><device><serviceList>" +
         services + "</serviceList></device></root>";
}

std::string ServiceBlock(const std::string& type, const std::string& control) {
  return "<service><serviceType>" + type + "</serviceType><controlURL>" + control +
         "</controlURL></service>";
}

test::HttpResponse AddressAnswer(const std::string& address) {
  return test::TextResponse(
      "<s:Envelope><s:Body><u:GetExternalIPAddressResponse><NewExternalIPAddress>" + address +
      "</NewExternalIPAddress></u:GetExternalIPAddressResponse></s:Body></s:Envelope>");
}

const std::string kIp = "urn:schemas-upnp-org:service:WANIPConnection:1";
const std::string kPpp = "urn:schemas-upnp-org:service:WANPPPConnection:1";

TEST(UpnpExternalAddress, AsksTheWanIpServiceAndTellsSharedFromPublicAddresses) {
  for (const auto& [address, kind] : {std::pair{"100.72.1.5", AddressKind::kPrivate},
                                      std::pair{"100.128.0.1", AddressKind::kPublic}}) {
    SCOPED_TRACE(address);
    test::HttpServer router;
    // The PPP service comes first but is not the one asked, and the first IP service is passed
    // over for its empty control URL. "ctl" is relative to /igd/desc.xml and so becomes /igd/ctl.
    router.Route("/igd/desc.xml",
                 test::TextResponse(Description(ServiceBlock(kPpp, "/ppp") + ServiceBlock(kIp, "") +
                                                ServiceBlock(kIp, "ctl"))));
    router.Route("/igd/ctl", AddressAnswer(address));
    FakeGateway gateway({router.Url("/igd/desc.xml")});

    const ExternalAddress result = UpnpExternalAddress(gateway.Search());
    EXPECT_EQ(result.kind, kind);
    EXPECT_EQ(result.address, address);
    EXPECT_EQ(gateway.searches(), 2);
    const auto requests = router.requests();
    ASSERT_EQ(requests.size(), 2u);  // Both searches named one location: it is read once.
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].Header("SOAPAction"), "\"" + kIp + "#GetExternalIPAddress\"");
    EXPECT_NE(requests[1].body.find("<u:GetExternalIPAddress xmlns:u=\"" + kIp + "\">"),
              std::string::npos);
  }
}

TEST(UpnpExternalAddress, NeverContactsAHostThatTheDescriptionNames) {
  test::HttpServer router;
  test::HttpServer elsewhere({127, 0, 0, 2});
  // This host would give a usable address, so contacting it would show in the result as well as in
  // its requests.
  elsewhere.Route("/ctl", AddressAnswer("100.72.1.5"));
  router.Route("/absolute.xml",
               test::TextResponse(Description(ServiceBlock(kIp, elsewhere.Url("/ctl")))));
  // The control URL is harmless by itself, but the base would carry it to the other host.
  router.Route("/base.xml",
               test::TextResponse(Description(ServiceBlock(kIp, "/ctl"), elsewhere.Url(""))));
  // Up to the first ':' this host is 10.0.0.1, but a URL parser sees user information before '@'.
  const std::string tricked =
      "http://10.0.0.1:80@127.0.0.2:" + std::to_string(elsewhere.port()) + "/ctl";
  // A redirect to the other host is not followed either.
  router.Route("/moved.xml", test::Redirect(elsewhere.Url("/ctl")));
  // Leading zeros are octal to the HTTP layer ("010.0.0.1" is 8.0.0.1): only the plain form is
  // followed.
  const std::string zeros =
      "http://127.000.000.001:" + std::to_string(router.port()) + "/absolute.xml";
  FakeGateway gateway({router.Url("/absolute.xml"), router.Url("/base.xml"), tricked,
                       router.Url("/moved.xml"), "http://gateway.invalid/x", "HTTP://127.0.0.1/",
                       zeros});

  EXPECT_EQ(UpnpExternalAddress(gateway.Search()).kind, AddressKind::kNone);
  // The three are /absolute.xml, /base.xml and /moved.xml. A fourth would mean that the address
  // with zeros was followed, or that /ctl was asked on the router in spite of the foreign base.
  EXPECT_EQ(router.requests().size(), 3u);
  EXPECT_TRUE(elsewhere.requests().empty());
}

TEST(UpnpExternalAddress, PassesOverServiceTypesThatWouldChangeTheRequest) {
  test::HttpServer router;
  // The service type is copied into the SOAPAction header and the request body. A quote and a line
  // break in it would end the header and begin another, so such a service is skipped and the next
  // one tried.
  router.Route("/desc.xml", test::TextResponse(Description(
                                ServiceBlock(kIp + "\"\r\nX-Injected: 1", "/bad") +
                                ServiceBlock(kIp + "&amp;", "/bad") + ServiceBlock(kIp, "/good"))));
  router.Route("/bad", AddressAnswer("100.72.1.9"));
  router.Route("/good", AddressAnswer("0.0.0.0"));
  router.Route("/second.xml", test::TextResponse(Description(ServiceBlock(kIp, "/fine"))));
  router.Route("/fine", AddressAnswer("203.0.113.7"));
  FakeGateway gateway({router.Url("/desc.xml"), router.Url("/second.xml")});

  const ExternalAddress result = UpnpExternalAddress(gateway.Search());
  EXPECT_EQ(result.kind, AddressKind::kPublic);  // 0.0.0.0 made it ask the next location.
  EXPECT_EQ(result.address, "203.0.113.7");
  for (const test::HttpRequest& request : router.requests()) EXPECT_NE(request.path, "/bad");
}

TEST(XmlTagText, FindsPrefixedElementsButNotLongerNames) {
  // The prefix, the attributes and the spaces around the text are left out. A name without '<'
  // before it is no element, and one that is never closed gives an empty string.
  EXPECT_EQ(XmlTagText("<a><u:Name x='1'> v </u:Name>", "Name"), "v");
  EXPECT_EQ(XmlTagText("<a><NameLonger>x</NameLonger><Name>y</Name>", "Name"), "y");
  EXPECT_EQ(XmlTagText("Name<b>", "Name"), "");
  EXPECT_EQ(XmlTagText("<a><Name>open", "Name"), "");
}

TEST(ListLocalAddresses, LeavesOutLoopbackAndLinkLocalAddresses) {
  // The addresses depend on the machine and there may be none, so only what must be missing is
  // checked.
  for (const LocalAddress& address : ListLocalAddresses()) {
    EXPECT_FALSE(address.address.starts_with("127.")) << address.address;
    EXPECT_FALSE(address.address.starts_with("169.254.")) << address.address;
  }
}

TEST(IsPrivateAddress, KnowsTheSharedAndPrivateRanges) {
  // Covers both ends of the shared range; loopback and link-local addresses count as private too.
  for (const platform::Ipv4 address : {platform::Ipv4{10, 1, 2, 3},
                                       {100, 64, 0, 0},
                                       {100, 127, 255, 255},
                                       {127, 0, 0, 1},
                                       {169, 254, 1, 1},
                                       {172, 31, 0, 1},
                                       {192, 168, 9, 9}}) {
    EXPECT_TRUE(IsPrivateAddress(address));
  }
  for (const platform::Ipv4 address :
       {platform::Ipv4{100, 128, 0, 1}, {172, 32, 0, 1}, {8, 8, 8, 8}, {192, 169, 0, 1}}) {
    EXPECT_FALSE(IsPrivateAddress(address));
  }
}

}  // namespace
}  // namespace launcher
