#pragma once
// This machine's address on the shop's network: the stand-in for asking the
// Windows IP Helper for the IPv4 routing table and the adapter list.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvenix::platform {

// One IPv4 address of a network interface, in the order the system lists them.
struct InterfaceAddress {
  std::string interface;
  std::string ipv4;  // dotted decimal
};

// The names of the interfaces that carry a default route (destination
// 0.0.0.0) in the text of /proc/net/route, in table order, without repeats.
std::vector<std::string> default_route_interfaces(std::string_view route_table);

// The first address in `addresses` whose interface carries a default route;
// nothing when there is none.
std::optional<std::string> pick_default_route_ipv4(const std::vector<std::string>& route_interfaces,
                                                   const std::vector<InterfaceAddress>& addresses);

// The machine's local-network IPv4 address: the first IPv4 address, by
// getifaddrs() order, of an interface that carries a default route.
// Nothing when the tables cannot be read or hold no such address.
std::optional<std::string> default_route_ipv4();

// default_route_ipv4(), or "127.0.0.1" when there is none.
std::string local_ipv4_or_loopback();

}  // namespace tarvenix::platform
