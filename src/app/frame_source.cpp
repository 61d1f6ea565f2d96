#include "app/frame_source.h"

#include <cstdlib>
#include <ostream>

#include "app/options.h"
#include "app/window_frames.h"

namespace heist {

bool haveDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* v = std::getenv(name); v != nullptr && *v != '\0') return true;
  return false;
}

std::unique_ptr<FrameSource> makeFrameSource(const RunOptions& options, std::ostream& err) {
  // A window where there is a display; a picture asked for with no display (or with --headless) is drawn
  // offscreen. A window that cannot be had leaves the run headless, said once.
  const bool window = !options.headless && haveDisplay();
  if (window || options.screenshot) {
    try {
      return std::make_unique<WindowFrames>(options, !window);
    } catch (const std::exception& e) {
      err << "heist: no window (" << e.what() << "); running headless\n";
    }
  }
  return std::make_unique<HeadlessFrames>();
}

}  // namespace heist
