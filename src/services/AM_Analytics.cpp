/*
 * Links the game to the advertising and analytics SDKs: it keeps an interstitial requested,
 * controls a banner, asks for consent and sends level and ad reports. Creation subscribes to the
 * ad events, then initialises the SDK and requests the first interstitial; after that, a failed
 * load, a failed display or a dismissal leads to the next request. A click is remembered until the
 * ad ends, where it decides the reported result. The reports share one parameter map, cleared and
 * refilled before each send, and a service the scene lacks turns the calls that need it into
 * no-ops.
 */
#include "services/AM_Analytics.h"

#include <algorithm>

#include "flow/Main.h"
#include "platform/ads/ads_sdk.h"
#include "platform/scene/fields.h"
#include "platform/scene/scene.h"
#include "platform/settings/settings.h"
#include "platform/store/save_store.h"
#include "platform/web/web_opener.h"
#include "player/RagdollController.h"

namespace heist {

Ref<AM_Analytics> AM_Analytics::Instance;

HEIST_REGISTER(AM_Analytics) {
  return describe<AM_Analytics>("AM_Analytics")
      .field("mainSc", &AM_Analytics::mainSc)
      .field("gdprwindow", &AM_Analytics::gdprwindow)
      .operation("OpenGDPRURL", &AM_Analytics::OpenGDPRURL)
      .operation("CloseGDPR", &AM_Analytics::CloseGDPR)
      .operation("LoadInterstitial", &AM_Analytics::LoadInterstitial)
      .operation("LoadBanner", &AM_Analytics::LoadBanner)
      .operation("ShowBanned", &AM_Analytics::ShowBanned)
      .operation("HideBanned", &AM_Analytics::HideBanned)
      .operation("VideoLoaded", &AM_Analytics::VideoLoaded)
      .operation("AdStarted", &AM_Analytics::AdStarted)
      .operation("AdEnded", &AM_Analytics::AdEnded);
}

void AM_Analytics::onCreate() {
  // The two ad units are settings, taken as the service is made.
  const Settings* settings = scene().services().settings;
  // Without settings the unit ids keep their defaults and the key is not set, but initialisation
  // below still runs.
  if (settings != nullptr) {
    adUnitId = settings->interstitialAdUnitId;
    bannedadUnitId = settings->bannerAdUnitId;
  }

  // 1. The singleton. 2. A new empty parameter map.
  Instance = this;
  data = AnalyticsParams();
  data.reserve(8);  // room for the largest report (four), so a report in play takes no new memory

  AdsSdk* ads = scene().services().ads;
  if (ads == nullptr) return;  // no advertising on this platform: the reports still work

  // 3. The interstitial events. 4. The SDK's initialisation, which carries the consent check.
  subscriptions_.clear();
  // The handlers capture a bare this, so they must not outlive the service; subscriptions_ holds
  // them so that onDetach can end them all at once. They are all in place before initialise and
  // the first load, so an event raised during either call is not missed.
  subscriptions_.push_back(ads->interstitialLoaded.subscribe(
      [this](const std::string& unit, const AdInfo& info) { OnInterstitialLoadedEvent(unit, info); }));
  subscriptions_.push_back(ads->interstitialLoadFailed.subscribe(
      [this](const std::string& unit, const AdErrorInfo& error) { OnInterstitialFailedEvent(unit, error); }));
  subscriptions_.push_back(ads->interstitialDisplayFailed.subscribe(
      [this](const std::string& unit, const AdErrorInfo& error, const AdInfo& info) {
        InterstitialFailedToDisplayEvent(unit, error, info);
      }));
  subscriptions_.push_back(ads->interstitialHidden.subscribe(
      [this](const std::string& unit, const AdInfo& info) { OnInterstitialDismissedEvent(unit, info); }));
  subscriptions_.push_back(ads->interstitialClicked.subscribe(
      [this](const std::string& unit, const AdInfo& info) { OnInterClicked(unit, info); }));
  subscriptions_.push_back(
      ads->sdkInitialised.subscribe([this](const AdsSdkConfiguration& c) { OnSdkInitialized(c); }));

  // 5. The key. 6. Initialise. 7. The first interstitial, without waiting for initialisation or consent.
  if (settings != nullptr) ads->setSdkKey(settings->adsSdkKey);
  ads->initialise();
  LoadInterstitial();
}

void AM_Analytics::onDetach() {
  // Whether destroyed alone or with its scene, the service answers no SDK event from here on.
  subscriptions_.clear();
}

// --- Consent. ---

void AM_Analytics::OnSdkInitialized(const AdsSdkConfiguration& configuration) {
  // Any state other than DoesNotApply goes on to the check for a stored answer.
  if (configuration.consentDialogState == ConsentDialogState::DoesNotApply) return;
  const SaveStore* store = scene().services().store;
  // The presence of the key counts, not its value. With no store the answer cannot be known, so
  // the window opens.
  if (store != nullptr && store->hasKey("GDPR")) return;
  if (GameObject* window = gdprwindow.get()) window->setActive(true);
  // Steering and grabbing stay off while the window is up; CloseGDPR turns them back on.
  setPlayerControls(false);
}

void AM_Analytics::OpenGDPRURL() {
  const Settings* settings = scene().services().settings;
  WebOpener* web = scene().services().web;
  if (settings == nullptr || web == nullptr) return;
  web->open(settings->privacyPolicyUrl);
}

// Undoes what OnSdkInitialized did and records the answer with the SDK and in the store. Each step
// has its own null check, so a missing window or SDK does not keep the controls locked. The key
// written last is the one that stops the window from opening again.
void AM_Analytics::CloseGDPR() {
  setPlayerControls(true);
  if (GameObject* window = gdprwindow.get()) window->setActive(false);
  if (AdsSdk* ads = scene().services().ads) ads->setHasUserConsent(true);
  if (SaveStore* store = scene().services().store) store->setInt("GDPR", 1);
}

// Reaches the player through the controller, and changes nothing if either reference is empty.
void AM_Analytics::setPlayerControls(bool on) {
  Main* main = mainSc.get();
  if (main == nullptr) return;
  if (RagdollController* player = main->playerscript.get()) player->useControls = on;
}

// --- Interstitials. ---

void AM_Analytics::LoadInterstitial() {
  if (AdsSdk* ads = scene().services().ads) ads->loadInterstitial(adUnitId);
}

// A successful load resets the back-off, so the next failure waits 2 seconds again.
void AM_Analytics::OnInterstitialLoadedEvent(const std::string&, const AdInfo&) { retryAttempt = 0; }

void AM_Analytics::OnInterstitialFailedEvent(const std::string&, const AdErrorInfo&) {
  // Raised before the delay is worked out: the first failure gives 1 << 1 = 2 seconds, the third 1
  // << 3 = 8. The cap of 6 also keeps the shift in range however long the failures go on.
  ++retryAttempt;
  // 2, 4, 8, 16, 32, then 64 seconds for ever.
  const float delay = static_cast<float>(1 << std::min(6, retryAttempt));
  // The string is the operation name registered above, so the two must be renamed together.
  invoke("LoadInterstitial", delay);
}

// An ad that loaded but could not be shown is replaced at once, without the back-off or a change
// to its counter.
void AM_Analytics::InterstitialFailedToDisplayEvent(const std::string&, const AdErrorInfo&, const AdInfo&) {
  LoadInterstitial();
}

void AM_Analytics::OnInterClicked(const std::string&, const AdInfo&) { clickedonad = true; }

// The ended ad is reported first, which clears the click flag before the next ad is requested.
void AM_Analytics::OnInterstitialDismissedEvent(const std::string&, const AdInfo&) {
  AdEnded();
  LoadInterstitial();
}

// --- Banner. ---

void AM_Analytics::LoadBanner() {
  AdsSdk* ads = scene().services().ads;
  if (ads == nullptr) return;
  ads->createBanner(bannedadUnitId, BannerPosition::BottomCenter);
  ads->setBannerExtraParameter(bannedadUnitId, "adaptive_banner", "true");
  ads->setBannerBackgroundColour(bannedadUnitId, AdColour{1, 1, 1, 1});
}

void AM_Analytics::ShowBanned() {
  if (AdsSdk* ads = scene().services().ads) ads->showBanner(bannedadUnitId);
}

void AM_Analytics::HideBanned() {
  if (AdsSdk* ads = scene().services().ads) ads->hideBanner(bannedadUnitId);
}

// --- Reports. ---

bool AM_Analytics::isConnected() const {
  // Without a web opener the answer is no; any reachability other than NotReachable counts as
  // connected.
  const WebOpener* web = scene().services().web;
  return web != nullptr && web->reachability() != NetworkReachability::NotReachable;
}

// Sends whatever data holds at that moment, so callers must fill it first. The buffer is flushed
// straight after, so the event does not wait for a later one.
void AM_Analytics::send(const char* event) {
  AnalyticsSdk* analytics = scene().services().analytics;
  if (analytics == nullptr) return;
  analytics->reportEvent(event, data);
  analytics->sendBufferedEvents();
}

void AM_Analytics::GameStartLEvelReport(int32_t lvl, int32_t levelcount) {
  data.clear();
  // Both numbers go out one higher than they are passed: lvl 0 is reported as level 1.
  data.put("level_number", lvl + 1);
  data.put("level_count", levelcount + 1);
  send("level_start");
}

void AM_Analytics::GameCompleteLevelReport(const std::string& resultee, int32_t lvl, int32_t levelcount) {
  data.clear();
  data.put("level_number", lvl + 1);
  data.put("level_count", levelcount + 1);
  data.put("result", resultee);
  send("level_finish");
}

// The common body of the three ad reports, which differ only in event name and result. The
// connection is read at the time of the report.
void AM_Analytics::reportInterstitial(const char* event, const char* result) {
  data.clear();
  data.put("ad_type", "interstitial");
  data.put("placement", "continue_play");
  data.put("result", result);
  data.put("connection", isConnected());
  send(event);
}

void AM_Analytics::VideoLoaded() {
  const AdsSdk* ads = scene().services().ads;
  // With no ads SDK the ad counts as not ready, and the report is still sent.
  const bool ready = ads != nullptr && ads->isInterstitialReady(adUnitId);
  reportInterstitial("video_ads_available", ready ? "success" : "not_aviable");
}

void AM_Analytics::AdStarted() { reportInterstitial("video_ads_started", "start"); }

void AM_Analytics::AdEnded() {
  // Read before the reset, so a click counts for one ad only: click and close reports "clicked",
  // and the next ad closed without a click reports "watched".
  const char* result = clickedonad ? "clicked" : "watched";
  clickedonad = false;
  reportInterstitial("video_ads_watch", result);
}

}  // namespace heist
