/*
 * Names the reachability values and, outside the browser build, opens addresses through SDL and
 * judges reachability from the network interfaces, unless a value fixed at construction overrides
 * them.
 */
#include "platform/web/web_opener.h"

#ifndef __EMSCRIPTEN__  // the browser's opener is src/browser/browser_web_opener.cpp
#include <ifaddrs.h>
#include <net/if.h>

#include <SDL.h>
#endif

namespace heist {

const char* networkReachabilityName(NetworkReachability r) {
  switch (r) {
    case NetworkReachability::NotReachable:
      return "not_reachable";
    case NetworkReachability::Carrier:
      return "carrier";
    case NetworkReachability::LocalNetwork:
      return "local_network";
  }
  return "?";
}

#ifndef __EMSCRIPTEN__
bool SdlWebOpener::open(const std::string& address) { return SDL_OpenURL(address.c_str()) == 0; }

NetworkReachability SdlWebOpener::reachability() const { return fixed_ ? *fixed_ : platformReachability(); }

NetworkReachability platformReachability() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
  bool up = false;
  for (ifaddrs* a = list; a != nullptr && !up; a = a->ifa_next) {
    // An interface without an address is listed with a null pointer, which the family check below
    // would dereference.
    if (a->ifa_addr == nullptr) continue;
    const unsigned flags = a->ifa_flags;
    if ((flags & IFF_LOOPBACK) || !(flags & IFF_UP) || !(flags & IFF_RUNNING)) continue;
    const int family = a->ifa_addr->sa_family;
    // A packet-level entry leaves this false and the walk goes on; the first IPv4 or IPv6 one ends
    // it.
    up = family == AF_INET || family == AF_INET6;
  }
  // The loop ends by its condition, not a return, so the list is freed on every path.
  freeifaddrs(list);
  return up ? NetworkReachability::LocalNetwork : NetworkReachability::NotReachable;
}

#endif

}  // namespace heist
