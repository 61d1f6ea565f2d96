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

  Ref<Main> mainSc;            // the game controller, through which the player controller is reached
  Ref<GameObject> gdprwindow;  // the consent window

  // The consent window's privacy-policy control (a scene control): opens the privacy-policy address.
  void OpenGDPRURL();
  // The consent window's accept control (a scene control, the autoplay's tap): steering back on, the window
  // hidden, consent given to the SDK and saved ("GDPR").
  void CloseGDPR();
  // Asks the SDK for an interstitial. Called by Main at a round's end, by the delayed call of the back-off
  // after a failed load, and after an interstitial closes or fails to show.
  void LoadInterstitial();
  // Creates the adaptive bottom banner with its parameters. Called by Main once, before the first banner.
  void LoadBanner();
  // Shows the banner. Called by Main after a clear (from house 1 on) and as a level is built.
  void ShowBanned();
  // Hides the banner. Called by Main at the end of a level of the level flow.
  void HideBanned();
  // Sends "level_start" (numbers counted from 1). Called by Main as a round starts.
  void GameStartLEvelReport(int32_t lvl, int32_t levelcount);
  // Sends "level_finish" with its result. Called by Main at a clear.
  void GameCompleteLevelReport(const std::string& resultee, int32_t lvl, int32_t levelcount);
  // Sends "video_ads_available" (whether an interstitial is ready). Called by Main before it may show one.
  void VideoLoaded();
  // Sends "video_ads_started". Called by Main when it shows an interstitial.
  void AdStarted();
  // Sends "video_ads_watch" (watched, or clicked when the ad was clicked) and clears the click. Called when
  // the SDK reports the interstitial hidden.
  void AdEnded();
  // The SDK's interstitial-clicked event: remembers the click for AdEnded's report.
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
