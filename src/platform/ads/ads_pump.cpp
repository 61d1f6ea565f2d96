// Delivers the advertising SDK's events on the main thread, between frames: at the end of every frame,
// after routines, delayed calls and the interface, and before destroyed objects are removed
// (FramePhase::SdkEvents), so a handler finds the scene as the frame left it and may schedule delayed
// calls or change objects. Added to every scene.
#include "platform/ads/ads_sdk.h"
#include "platform/scene/scene.h"
#include "platform/time/game_time.h"

namespace heist {
namespace {

class AdsEventPump final : public SceneSystem {
 public:
  explicit AdsEventPump(Scene& scene) : scene_(scene) {}
  void run(FramePhase, float) override {
    Services& s = scene_.services();
    if (s.ads != nullptr && s.time != nullptr) s.ads->deliverEvents(s.time->time);
  }

 private:
  Scene& scene_;
};

const SceneSystemRegistrar registrar{
    {"ads events", "", {FramePhase::SdkEvents}, [](Scene& scene) { return std::make_unique<AdsEventPump>(scene); }}};

}  // namespace
}  // namespace heist
