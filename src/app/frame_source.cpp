#include "app/frame_source.h"

#include <cstdlib>
#include <ostream>

#include "app/options.h"

namespace heist {

bool haveDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* v = std::getenv(name); v != nullptr && *v != '\0') return true;
  return false;
}

std::unique_ptr<FrameSource> makeFrameSource(const RunOptions& options, std::ostream& err) {
  if (!options.headless && haveDisplay()) {
    // The window build plugs in here: return its FrameSource (SDL window, GL context, touch and mouse).
    err << "heist: this build has no window yet; running headless (--headless says so and hides this line)\n";
  }
  return std::make_unique<HeadlessFrames>();
}

}  // namespace heist
