#pragma once

// A client of a router's UPnP Internet Gateway Device: finds gateways on the local network by
// SSDP, reads a gateway's description and asks its WAN connection service for the external IPv4
// address. The launcher carries it, and no page calls it. Both functions block; neither logs.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/network.h"

namespace launcher {

struct LocalAddress {
  std::string address;  // Dotted decimal.
  std::string adapter;  // The adapter's friendly name; may be empty.
};

enum class AddressKind { kNone = 0, kPublic = 1, kPrivate = 2 };

struct ExternalAddress {
  AddressKind kind = AddressKind::kNone;
  std::string address;  // As the gateway sent it; empty with kNone.
};

// Where discovery looks. Tests point it at a gateway on loopback.
struct UpnpSearch {
  platform::Ipv4 address = {239, 255, 255, 250};
  uint16_t port = 1900;
  std::chrono::milliseconds window{3000};  // How long answers are collected.
};

// The machine's IPv4 addresses, those of adapters with a gateway first; no loopback or link-local.
std::vector<LocalAddress> ListLocalAddresses();

ExternalAddress UpnpExternalAddress(const UpnpSearch& search = {});

// The text of the first element of that name (with or without a namespace prefix), trimmed;
// empty when there is none. Entities, comments and CDATA are not read.
std::string XmlTagText(std::string_view xml, std::string_view name);

// Whether the dotted IPv4 address lies in a private, shared, loopback or link-local range.
bool IsPrivateAddress(const platform::Ipv4& address);

}  // namespace launcher
