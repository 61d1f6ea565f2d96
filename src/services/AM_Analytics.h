// The ads service: consent window, interstitials with their back-off, the banner, and the analytics
// reports of level starts, finishes and ads. One per scene; others reach it through Instance.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ads/ads_sdk.h"
#include "platform/analytics/analytics_sdk.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/ref.h"

namespace heist {

class Main;

class AM_Analytics : public Behaviour {
  HEIST_COMPONENT(AM_Analytics)
 public:
  static Ref<AM_Analytics> Instance;

  Ref<Main> mainSc;             // the game controller, through which the player controller is reached
  Ref<GameObject> gdprwindow;   // the consent window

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
  void OnInterClicked(const std::string& adUnit, const AdInfo& adInfo);

  void onCreate() override;
  void onDetach() override;

  // For the state dump and tests.
  int32_t retryAttemptCount() const { return retryAttempt; }
  bool clickedOnAd() const { return clickedonad; }
  const std::string& interstitialAdUnit() const { return adUnitId; }
  const std::string& bannerAdUnit() const { return bannedadUnitId; }

 protected:
  // Steering on or off for the player while the consent window is up: useControls of mainSc's
  // playerscript. One place, so the consent flow can be followed without a player in the scene.
  virtual void setPlayerControls(bool on);

 private:
  void OnInterstitialLoadedEvent(const std::string& adUnit, const AdInfo& adInfo);
  void OnInterstitialFailedEvent(const std::string& adUnit, const AdErrorInfo& errorInfo);
  void InterstitialFailedToDisplayEvent(const std::string& adUnit, const AdErrorInfo& errorInfo, const AdInfo& adInfo);
  void OnInterstitialDismissedEvent(const std::string& adUnit, const AdInfo& adInfo);
  void OnSdkInitialized(const AdsSdkConfiguration& configuration);

  // The three interstitial reports share their shape: ad type, placement, result, connection.
  void reportInterstitial(const char* event, const char* result);
  bool isConnected() const;
  void send(const char* event);

  AnalyticsParams data;
  bool connection = false;  // kept for the scene's eyes only: every report works connectivity out afresh
  std::string adUnitId;
  std::string bannedadUnitId;
  int32_t retryAttempt = 0;
  bool clickedonad = false;
  // Ended when this service is destroyed: a scene reload makes a new service, and the old one must not go
  // on answering the SDK (duplicate reports and loads, calls on destroyed objects).
  std::vector<SdkSubscription> subscriptions_;
};

}  // namespace heist
