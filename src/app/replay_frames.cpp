/*
 * Feeds a recorded session back to the game loop in two calls per frame. nextFrame moves on to the
 * next frame, applies what was done before it and returns its length; readDevices then hands the
 * pointer, knob and tap events to Input within that frame. Both walk the same event list, each
 * with its own cursor and skipping the other's kinds, so the events must be in frame order. open
 * has to come first, or clicks find no scene.
 */
#include "app/replay_frames.h"

#include "platform/ads/simulated_ads_sdk.h"
#include "platform/input/input.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/services.h"
#include "platform/store/save_store.h"
#include "platform/time/game_time.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_system.h"

namespace heist {

std::optional<float> ReplayFrames::nextFrame() {
  if (frame_ >= recording_.frameSeconds.size()) return std::nullopt;
  // Frame 1 has index 0: the index is used before it is raised, and from here on frame_ is the
  // number of the frame under way.
  const float seconds = recording_.frameSeconds[frame_++];
  const auto& events = recording_.events;
  // As the window does it: the interface learns the screen's size, then the clicks and the rest act, and
  // only then does real time move on by the frame's length.
  size_t end = nextBefore_;
  while (end < events.size() && events[end].frame <= frame_) ++end;
  // Sizes are taken in a pass of their own; the last one in the frame wins.
  for (size_t i = nextBefore_; i < end; ++i)
    if (events[i].frame == frame_ && events[i].kind == RecordedEvent::Kind::Screen) {
      haveScreen_ = true;
      screen_ = events[i].at;
    }
  // Set every frame, not only on a change, so a newly loaded scene gets the size too.
  if (haveScreen_ && services_ && services_->scenes && services_->scenes->current())
    if (UISystem* ui = UISystem::of(*services_->scenes->current())) ui->setScreen(screen_);
  for (; nextBefore_ < end; ++nextBefore_)
    if (events[nextBefore_].frame == frame_ && events[nextBefore_].beforeFrame()) applyBeforeFrame(events[nextBefore_]);
  // Skipped for a headless session, where the loop is told that real time follows game time.
  if (!realTimeFollowsGameTime() && services_ && services_->time) services_->time->realTime += seconds;
  return seconds;
}

// Looks up the current scene for each event, so a click acts on the scene current by then.
void ReplayFrames::applyBeforeFrame(const RecordedEvent& e) {
  Scene* scene = services_ && services_->scenes ? services_->scenes->current() : nullptr;
  switch (e.kind) {
    case RecordedEvent::Kind::Click: {
      GameObject* o = scene ? scene->findPath(e.target) : nullptr;
      UIButton* button = o ? o->get<UIButton>() : nullptr;
      if (button)
        button->click();
      else
        missed_.push_back(e.target + " (frame " + std::to_string(e.frame) + ")");
      break;
    }
    case RecordedEvent::Kind::CloseAd:
      if (auto* ads = dynamic_cast<SimulatedAdsSdk*>(services_->ads)) ads->closeInterstitial();
      break;
    case RecordedEvent::Kind::Screen:  // taken before the others
      break;
    case RecordedEvent::Kind::DeleteSave:
      if (services_->store) services_->store->deleteAll();
      break;
    case RecordedEvent::Kind::Key:
      // A key that went down (the robber jumps on Space); one let go is kept for the reader only.
      if (e.down && services_->input) services_->input->pressKey(e.target);
      break;
    default:
      break;
  }
}

void ReplayFrames::readDevices(Input& input) {
  const auto& events = recording_.events;
  for (; nextWithin_ < events.size() && events[nextWithin_].frame <= frame_; ++nextWithin_) {
    const RecordedEvent& e = events[nextWithin_];
    // Passed over here but still stepped past, as nextFrame has its own cursor for them.
    if (e.frame != frame_ || e.beforeFrame()) continue;
    switch (e.kind) {
      case RecordedEvent::Kind::Pointer:
        input.setPointer(e.down, e.at);
        break;
      case RecordedEvent::Kind::Knob:
        input.setKnob(e.knob);
        break;
      case RecordedEvent::Kind::Tap:
        input.tap(e.target);
        break;
      default:
        break;
    }
  }
}

}  // namespace heist
