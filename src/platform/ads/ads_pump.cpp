// Delivers the advertising SDK's events on the main thread, between frames: at the end of every frame,
// after routines and delayed calls and before destroyed objects are removed, so a handler finds the scene
// as the frame left it and may schedule delayed calls or change objects. Added to every scene.
#include "platform/ads/ads_sdk.h"
#include "platform/scene/scene.h"
#include "platform/time/game_time.h"

namespace heist {
namespace {

class AdsEventPump final : public SceneSystem {
 public:
  explicit AdsEventPump(Scene& scene) : scene_(scene) {}
  void frameEnd() override {
    Services& s = scene_.services();
    if (s.ads != nullptr && s.time != nullptr) s.ads->deliverEvents(s.time->time);
  }

 private:
  Scene& scene_;
};

// Late in the order: the SDK's events come after every other system's end-of-frame work.
const SceneSystemRegistrar registrar{{"", 1000, [](Scene& scene) { return std::make_unique<AdsEventPump>(scene); }}};

}  // namespace
}  // namespace heist
