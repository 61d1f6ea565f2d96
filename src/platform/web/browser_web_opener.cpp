// Opening an address from the browser build: a new tab with no link back to the game's page, for web
// addresses only (the privacy page); the browser's own idea of being online for reachability.
// The browser build only (the web preset); empty in the desktop build.
// The JavaScript in EM_JS and EM_ASM is not C++, and the formatter would break it (`!==`), so it stays as written.
// clang-format off
#ifdef __EMSCRIPTEN__

#include <emscripten.h>

#include "platform/web/web_opener.h"

EM_JS(int, heist_open_address, (const char* address), {
  var text = UTF8ToString(address);
  var url;
  try { url = new URL(text); } catch (e) { return 0; }
  // Only web pages: a javascript: or data: address would run in the game's own page.
  if (url.protocol !== "https:" && url.protocol !== "http:") return 0;
  // With noopener the browser hands back no window, so a blocked one cannot be told from an opened one.
  window.open(url.href, "_blank", "noopener,noreferrer");
  return 1;
});

EM_JS(int, heist_online, (), { return navigator.onLine ? 1 : 0; });

namespace heist {

bool SdlWebOpener::open(const std::string& address) { return heist_open_address(address.c_str()) != 0; }

NetworkReachability SdlWebOpener::reachability() const { return fixed_ ? *fixed_ : platformReachability(); }

NetworkReachability platformReachability() {
  return heist_online() ? NetworkReachability::LocalNetwork : NetworkReachability::NotReachable;
}

}  // namespace heist

#endif  // __EMSCRIPTEN__
