/*
 * Wraps Winsock sockets for IPv4 and lists the IPv4 addresses of this machine's adapters. An Open
 * call starts Winsock, makes a socket and hands it to an owning object, whose destructor closes it
 * and gives the Winsock use back. TcpListener::Accept hands out streams with a use of their own,
 * so a stream can outlive its listener. TCP calls poll with a time limit before they block, while
 * the UDP socket never blocks and has a separate Wait. Addresses keep network byte order
 * throughout; ports are in host order outside and swapped here.
 */
#include "platform/network.h"

#include "platform/windows/win32.h"

// Need <windows.h> before them, and <winsock2.h> before <iphlpapi.h>.
#include <winsock2.h>
#include <ws2tcpip.h>

// After <winsock2.h>.
#include <iphlpapi.h>

#include <cstring>
#include <vector>

namespace platform {
namespace {

sockaddr_in SocketAddress(Ipv4 address, uint16_t port) {
  sockaddr_in result{AF_INET, htons(port)};
  // The address bytes are in network order already, so they are copied as they are; the port alone
  // needs htons.
  std::memcpy(&result.sin_addr, address.data(), address.size());
  return result;
}

SOCKET AsSocket(intptr_t handle) {
  return static_cast<SOCKET>(handle);
}

constexpr ULONG kFirstBufferBytes = 16384;
// The adapter list can grow between two calls, so the size reported by one may be too small for
// the next. The limit keeps that from looping without end.
constexpr int kMostCalls = 3;
// A blocking send returns only once all is sent: small pieces keep the limit of each wait.
constexpr size_t kSendPieceBytes = 64 * 1024;

}  // namespace

// Winsock counts its users, and each socket is one.
Result<UdpSocket> UdpSocket::Open() {
  WSADATA winsock;
  if (const int error = WSAStartup(MAKEWORD(2, 2), &winsock)) return Win32Error(error);
  const SOCKET handle = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (handle == INVALID_SOCKET) {
    const std::error_code error = Win32Error(WSAGetLastError());
    WSACleanup();
    return error;
  }
  // From here the object owns both the socket and the Winsock use, so the early return below needs
  // no cleanup. The error is read before the destructor runs and can overwrite it.
  UdpSocket opened(static_cast<intptr_t>(handle));
  u_long never_block = 1;
  // Makes Receive return at once with nullopt when nothing has arrived.
  ioctlsocket(handle, FIONBIO, &never_block);
  // Port 0 lets the system pick a free one.
  sockaddr_in any{AF_INET, 0};
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  if (bind(handle, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
    return Win32Error(WSAGetLastError());
  }
  return opened;
}

UdpSocket::~UdpSocket() {
  if (handle_ == kClosed) return;
  closesocket(AsSocket(handle_));
  WSACleanup();
}

void UdpSocket::SetMulticastHops(int hops) const {
  const DWORD value = static_cast<DWORD>(hops);
  setsockopt(AsSocket(handle_), IPPROTO_IP, IP_MULTICAST_TTL, reinterpret_cast<const char*>(&value),
             sizeof value);
}

void UdpSocket::SendTo(Ipv4 address, uint16_t port, std::span<const uint8_t> bytes) const {
  const sockaddr_in to = SocketAddress(address, port);
  // The result is dropped: a datagram that could not be sent looks to the caller like one lost on
  // the way.
  sendto(AsSocket(handle_), reinterpret_cast<const char*>(bytes.data()),
         static_cast<int>(bytes.size()), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

bool UdpSocket::Wait(std::chrono::milliseconds limit) const {
  WSAPOLLFD readable{AsSocket(handle_), POLLRDNORM};
  // The count is 0 on timeout and negative on failure. An error on the socket also counts as
  // ready, and the next Receive then meets it. A negative limit waits without end.
  return WSAPoll(&readable, 1, static_cast<INT>(limit.count())) > 0;
}

std::optional<size_t> UdpSocket::Receive(std::span<uint8_t> buffer) const {
  const int size = recv(AsSocket(handle_), reinterpret_cast<char*>(buffer.data()),
                        static_cast<int>(buffer.size()), 0);
  // A datagram longer than the buffer is cut, and Winsock says so with an error.
  if (size == SOCKET_ERROR) {
    if (WSAGetLastError() == WSAEMSGSIZE) return buffer.size();
    return std::nullopt;
  }
  // Zero is a valid empty datagram, unlike nullopt, which means that nothing could be read.
  return static_cast<size_t>(size);
}

TcpStream::~TcpStream() {
  if (handle_ == kClosed) return;
  closesocket(AsSocket(handle_));
  WSACleanup();
}

std::optional<size_t> TcpStream::Receive(std::span<uint8_t> buffer,
                                         std::chrono::milliseconds limit) const {
  WSAPOLLFD readable{AsSocket(handle_), POLLRDNORM};
  if (WSAPoll(&readable, 1, static_cast<INT>(limit.count())) <= 0) return std::nullopt;
  const int size = recv(AsSocket(handle_), reinterpret_cast<char*>(buffer.data()),
                        static_cast<int>(buffer.size()), 0);
  if (size == SOCKET_ERROR) return std::nullopt;
  // Zero means that the peer has closed its side; a timeout or an error gives nullopt instead.
  return static_cast<size_t>(size);
}

// The limit holds for each piece, not for the whole. With 200 KiB there are four pieces, three of
// 64 KiB and one of 8 KiB, so the call can wait up to four limits. After false, part of the data
// may already have gone out. Empty input succeeds without touching the socket.
bool TcpStream::Send(std::span<const uint8_t> bytes, std::chrono::milliseconds limit) const {
  while (!bytes.empty()) {
    WSAPOLLFD writable{AsSocket(handle_), POLLWRNORM};
    if (WSAPoll(&writable, 1, static_cast<INT>(limit.count())) <= 0) return false;
    const int sent = send(AsSocket(handle_), reinterpret_cast<const char*>(bytes.data()),
                          static_cast<int>(std::min<size_t>(bytes.size(), kSendPieceBytes)), 0);
    if (sent <= 0) return false;
    bytes = bytes.subspan(static_cast<size_t>(sent));
  }
  return true;
}

Result<TcpListener> TcpListener::Open(Ipv4 address) {
  WSADATA winsock;
  if (const int error = WSAStartup(MAKEWORD(2, 2), &winsock)) return Win32Error(error);
  const SOCKET handle = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (handle == INVALID_SOCKET) {
    const std::error_code error = Win32Error(WSAGetLastError());
    WSACleanup();
    return error;
  }
  TcpListener opened(static_cast<intptr_t>(handle));
  sockaddr_in bound = SocketAddress(address, 0);
  int size = sizeof bound;
  // Binding to port 0 picks a free port, and getsockname then writes the chosen one into the same
  // structure, where port_ gets it from.
  if (bind(handle, reinterpret_cast<sockaddr*>(&bound), size) != 0 || listen(handle, 16) != 0 ||
      getsockname(handle, reinterpret_cast<sockaddr*>(&bound), &size) != 0) {
    return Win32Error(WSAGetLastError());
  }
  opened.port_ = ntohs(bound.sin_port);
  return opened;
}

TcpListener::~TcpListener() {
  if (handle_ == kClosed) return;
  closesocket(AsSocket(handle_));
  WSACleanup();
}

std::optional<TcpStream> TcpListener::Accept(std::chrono::milliseconds limit) const {
  WSAPOLLFD readable{AsSocket(handle_), POLLRDNORM};
  // The listening socket itself blocks, so the poll is what keeps accept from waiting past the
  // limit.
  if (WSAPoll(&readable, 1, static_cast<INT>(limit.count())) <= 0) return std::nullopt;
  const SOCKET stream = accept(AsSocket(handle_), nullptr, nullptr);
  if (stream == INVALID_SOCKET) return std::nullopt;
  // The stream is one more user of Winsock, which its destructor ends.
  WSADATA winsock;
  WSAStartup(MAKEWORD(2, 2), &winsock);
  u_long block = 0;
  // Send counts on a blocking socket, so the mode is set here rather than left to what accept
  // passes on.
  ioctlsocket(stream, FIONBIO, &block);
  return TcpStream(static_cast<intptr_t>(stream));
}

std::vector<AdapterAddress> ListAdapterAddresses() {
  constexpr ULONG kFlags = GAA_FLAG_INCLUDE_GATEWAYS | GAA_FLAG_SKIP_DNS_SERVER |
                           GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_ANYCAST;
  ULONG size = kFirstBufferBytes;
  std::vector<uint8_t> buffer;
  ULONG result = ERROR_BUFFER_OVERFLOW;
  // The starting value of result lets the first call through. On overflow the system writes the
  // needed size into size, so if 16384 bytes are too few and it asks for 20000, the second round
  // offers 20000.
  for (int call = 0; call < kMostCalls && result == ERROR_BUFFER_OVERFLOW; ++call) {
    buffer.resize(size);
    result = GetAdaptersAddresses(AF_INET, kFlags, nullptr,
                                  reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  if (result != ERROR_SUCCESS) return {};

  std::vector<AdapterAddress> addresses;
  // The list is linked by pointers into buffer, which must therefore stay unchanged during the
  // walk.
  for (auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter;
       adapter = adapter->Next) {
    if (adapter->OperStatus != IfOperStatusUp || adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK) {
      continue;
    }
    const std::string name = adapter->FriendlyName ? Utf8FromWide(adapter->FriendlyName) : "";
    for (auto* unicast = adapter->FirstUnicastAddress; unicast; unicast = unicast->Next) {
      const sockaddr* socket_address = unicast->Address.lpSockaddr;
      if (!socket_address || socket_address->sa_family != AF_INET) continue;
      // An adapter with two IPv4 addresses gives two entries with the same name.
      AdapterAddress entry{.adapter = name, .has_gateway = adapter->FirstGatewayAddress != nullptr};
      const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(socket_address);
      std::memcpy(entry.address.data(), &ipv4->sin_addr, entry.address.size());
      addresses.push_back(std::move(entry));
    }
  }
  return addresses;
}

}  // namespace platform
