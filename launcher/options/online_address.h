// Checks of the port and the address that a player types for online play.

#pragma once

#include <string>
#include <string_view>

namespace launcher {

// The port when `text` is a number from 1024 to 65535, else 0.
int ParseListenPort(std::string_view text);

// "a.b.c.d:port" for an IPv4 address with or without a port; empty for anything else.
std::string NormalizeIpv4Endpoint(std::string_view text, int default_port);

}  // namespace launcher
