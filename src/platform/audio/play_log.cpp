// The log of sounds started, the same in the desktop and the browser build.
#include "platform/audio/audio.h"

namespace heist {

void Audio::log(const ClipRef& clip, double gameTime, SourceName source) {
  // The older half goes once the log holds twice the window: memory stays flat (the room is reserved once),
  // the cost stays amortised.
  if (log_.size() >= 2 * kLogKept) log_.erase(log_.begin(), log_.begin() + static_cast<std::ptrdiff_t>(kLogKept));
  std::string_view where = source ? std::string_view(*source) : std::string_view();
  log_.push_back({clip->name(), where, gameTime, clip, std::move(source)});
  ++logged_;
}

}  // namespace heist
