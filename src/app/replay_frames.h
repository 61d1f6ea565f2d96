// The frames of a replay: each recorded frame's length in turn, and what was done in it, fed where the session
// had it (Input within the frame; clicks, a closed ad, the screen's size and the tools before the frame).
// Headless. Owned by "heist replay" (or a test), next to the Recording it reads.
#pragma once

#include <string>
#include <vector>

#include "app/frame_source.h"
#include "app/recording.h"
#include "platform/scene/math.h"

namespace heist {

class ReplayFrames final : public FrameSource {
 public:
  explicit ReplayFrames(const Recording& recording) : recording_(recording) {}

  bool headless() const override { return true; }
  // Real time moves as it did in the session: by the frame's whole length in a window (past the cap on a
  // frame's game time), with game time headless.
  bool realTimeFollowsGameTime() const override { return recording_.header.source != "window"; }
  void open(Services& services) override { services_ = &services; }
  std::optional<float> nextFrame() override;
  void readDevices(Input& input) override;

  // Recorded clicks whose button the replay did not have: a sign that it went its own way.
  const std::vector<std::string>& missedClicks() const { return missed_; }

 private:
  void applyBeforeFrame(const RecordedEvent& e);

  const Recording& recording_;
  Services* services_ = nullptr;
  uint64_t frame_ = 0;  // the frame under way
  size_t nextBefore_ = 0, nextWithin_ = 0;
  bool haveScreen_ = false;
  Vec2 screen_{0.0f};
  std::vector<std::string> missed_;
};

}  // namespace heist
