// The advertising mediation SDK as the game sees it: set-up, user consent, interstitials and the banner,
// and the events it raises. One per process, owned by the program, outliving every scene load; a phone
// SDK's adapter or the simulated network stands behind it.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/ads/sdk_event.h"

namespace heist {

class SecretText;

// Whether the user must be asked for consent before ads are personalised (the GDPR region check).
enum class ConsentDialogState { Unknown, Applies, DoesNotApply };
const char* consentDialogStateName(ConsentDialogState s);

struct AdsSdkConfiguration {
  ConsentDialogState consentDialogState = ConsentDialogState::Unknown;
};

struct AdInfo {
  std::string adUnitId;
  std::string networkName;
};

struct AdErrorInfo {
  int code = 0;
  std::string message;
};

enum class BannerPosition { TopCenter, BottomCenter };
const char* bannerPositionName(BannerPosition p);

struct AdColour {
  float r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const AdColour&, const AdColour&) = default;
};

// What the SDK shows over the game right now. A phone SDK draws its ads in views of its own over the game
// (ownedByScreen false: the screen draws nothing); the simulated network has the game's screen draw them,
// and the screen's close control close the interstitial.
struct AdsOnScreen {
  bool ownedByScreen = false;  // the game's screen draws these ads and takes their taps
  bool banner = false;         // a banner shows
  BannerPosition bannerPosition = BannerPosition::BottomCenter;
  bool interstitial = false;  // an interstitial covers the game: nothing under it can be touched
};

class AdsSdk {
 public:
  virtual ~AdsSdk() = default;

  // Set-up: the key before initialise. Initialise raises sdkInitialised once per call, later.
  virtual void setSdkKey(const SecretText& key) = 0;
  virtual void initialise() = 0;
  virtual void setHasUserConsent(bool consent) = 0;

  // Every load is answered by exactly one interstitialLoaded or interstitialLoadFailed. A show ends with
  // interstitialHidden, or with interstitialDisplayFailed.
  virtual void loadInterstitial(const std::string& adUnitId) = 0;
  virtual bool isInterstitialReady(const std::string& adUnitId) const = 0;
  virtual void showInterstitial(const std::string& adUnitId) = 0;

  virtual void createBanner(const std::string& adUnitId, BannerPosition position) = 0;
  virtual void setBannerExtraParameter(const std::string& adUnitId, std::string_view key, std::string_view value) = 0;
  virtual void setBannerBackgroundColour(const std::string& adUnitId, AdColour colour) = 0;
  virtual void showBanner(const std::string& adUnitId) = 0;
  virtual void hideBanner(const std::string& adUnitId) = 0;

  // Raises, on the calling thread, every event that has come due by `now` (game seconds). The game relies
  // on receiving events on the main thread between frames: the loop calls this once a frame, at the end of
  // the frame (see ads_pump.cpp), and nowhere else.
  virtual void deliverEvents(double now) = 0;

  // What is on screen and what the SDK was told, for the state dump. Never the key.
  virtual nlohmann::json describeState() const = 0;

  // What shows over the game, for the screen's drawing and taps (the window, each frame).
  virtual AdsOnScreen onScreen() const { return {}; }
  // The player pressed the close control of an interstitial the screen draws (the window).
  virtual void closeInterstitialOnScreen() {}

  SdkEvent<AdsSdkConfiguration> sdkInitialised;
  SdkEvent<std::string, AdInfo> interstitialLoaded;
  SdkEvent<std::string, AdErrorInfo> interstitialLoadFailed;
  SdkEvent<std::string, AdErrorInfo, AdInfo> interstitialDisplayFailed;
  SdkEvent<std::string, AdInfo> interstitialHidden;
  SdkEvent<std::string, AdInfo> interstitialClicked;
};

}  // namespace heist
