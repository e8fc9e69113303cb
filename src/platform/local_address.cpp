/*
 * The address comes from joining two system tables on the interface name: the routes in
 * /proc/net/route and the list from getifaddrs(). Parsing and choosing depend only on their
 * arguments, so they can run on made-up tables, and default_route_ipv4 feeds them the real ones.
 * An empty result at any stage ends as no address, which local_ipv4_or_loopback turns into
 * loopback.
 */
#include "platform/local_address.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <algorithm>
#include <sstream>

#include "platform/files.h"

namespace tarvenix::platform {

std::vector<std::string> default_route_interfaces(std::string_view route_table) {
  std::vector<std::string> names;
  std::istringstream lines{std::string(route_table)};
  std::string line;
  std::getline(lines, line);  // the column titles
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string interface, destination;
    if (!(fields >> interface >> destination)) continue;
    // The kernel prints destinations in hexadecimal, so eight zeros are 0.0.0.0.
    if (destination != "00000000") continue;
    if (std::ranges::find(names, interface) == names.end()) names.push_back(interface);
  }
  return names;
}

std::optional<std::string> pick_default_route_ipv4(const std::vector<std::string>& route_interfaces,
                                                   const std::vector<InterfaceAddress>& addresses) {
  // Address order decides, not route order: routes {wlan0, eth0} with addresses listed eth0 first
  // return eth0's address.
  for (const InterfaceAddress& address : addresses) {
    if (std::ranges::find(route_interfaces, address.interface) != route_interfaces.end()) return address.ipv4;
  }
  return std::nullopt;
}

static std::vector<InterfaceAddress> interface_ipv4_addresses() {
  std::vector<InterfaceAddress> out;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    // An interface without an address has a null ifa_addr, so that test must come before the
    // family is read.
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET || entry->ifa_name == nullptr) continue;
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
    if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) == nullptr) continue;
    out.push_back(InterfaceAddress{entry->ifa_name, text});
  }
  freeifaddrs(list);
  return out;
}

std::optional<std::string> default_route_ipv4() {
  auto table = read_file("/proc/net/route");
  if (!table) return std::nullopt;
  auto interfaces = default_route_interfaces(*table);
  if (interfaces.empty()) return std::nullopt;
  return pick_default_route_ipv4(interfaces, interface_ipv4_addresses());
}

std::string local_ipv4_or_loopback() { return default_route_ipv4().value_or("127.0.0.1"); }

}  // namespace tarvenix::platform
