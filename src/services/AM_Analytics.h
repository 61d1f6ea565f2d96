// The ads service: consent window, interstitials with their back-off, the banner, and the analytics
// reports of level starts, finishes and ads. One per scene; others reach it through Instance.
#pragma once

#include <cstdint>
#include <string>

#include "platform/scene/behaviour.h"
#include "platform/scene/ref.h"

namespace heist {

class AM_Analytics : public Behaviour {
  HEIST_COMPONENT(AM_Analytics)
 public:
  static Ref<AM_Analytics> Instance;

  void OpenGDPRURL();
  void CloseGDPR();
  void LoadInterstitial();
  void LoadBanner();
  void ShowBanned();
  void HideBanned();
  void GameStartLEvelReport(int32_t lvl, int32_t levelcount);
  void GameCompleteLevelReport(const std::string& resultee, int32_t lvl, int32_t levelcount);
  void VideoLoaded();
  void AdStarted();
  void AdEnded();
};

}  // namespace heist
