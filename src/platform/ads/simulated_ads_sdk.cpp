#include "platform/ads/simulated_ads_sdk.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace heist {

const char* consentDialogStateName(ConsentDialogState s) {
  switch (s) {
    case ConsentDialogState::Unknown:
      return "unknown";
    case ConsentDialogState::Applies:
      return "applies";
    case ConsentDialogState::DoesNotApply:
      return "does_not_apply";
  }
  return "?";
}

const char* bannerPositionName(BannerPosition p) {
  switch (p) {
    case BannerPosition::TopCenter:
      return "top_center";
    case BannerPosition::BottomCenter:
      return "bottom_center";
  }
  return "?";
}

namespace {
// Error codes in the style of a mediation SDK: no fill, and an ad that was not ready to show.
constexpr int kNoFill = 204;
constexpr int kNotReady = -24;
constexpr int kDisplayFailed = -23;
}  // namespace

namespace {
// Room each kept call's slot starts with: a call and an ad unit's id fit.
constexpr size_t kCallRoom = 96;
}  // namespace

SimulatedAdsSdk::SimulatedAdsSdk(SimulatedAdNetworkConfig config)
    : config_(std::move(config)), random_(config_.seed), calls_(kCallsKept) {
  for (std::string& call : calls_) call.reserve(kCallRoom);
  // Room for the events of a few ads at once (a load, a show, its click and its end), and for a pass's list.
  queue_.reserve(32);
  dueRoom_.reserve(32);
}

std::vector<std::string> SimulatedAdsSdk::calls() const {
  std::vector<std::string> out;
  size_t first = recorded_ > kCallsKept ? recorded_ - kCallsKept : 0;
  out.reserve(recorded_ - first);
  for (size_t i = first; i < recorded_; ++i) out.push_back(calls_[i % kCallsKept]);
  return out;
}

void SimulatedAdsSdk::post(double delay, std::function<void()> raise) {
  queue_.push_back({now_ + std::max(0.0, delay), nextOrder_++, std::move(raise)});
}

static double unitDraw(std::mt19937_64& r) { return static_cast<double>(r() >> 11) * 0x1.0p-53; }

bool SimulatedAdsSdk::drawLoad() {
  size_t n = loadsDrawn_++;
  if (n < config_.loadPattern.size()) return config_.loadPattern[n];
  return unitDraw(random_) < config_.fillRate;
}

bool SimulatedAdsSdk::drawShow() {
  size_t n = showsDrawn_++;
  if (n < config_.showPattern.size()) return config_.showPattern[n];
  return unitDraw(random_) >= config_.displayFailRate;
}

bool SimulatedAdsSdk::drawClick() {
  size_t n = clicksDrawn_++;
  return n < config_.clickPattern.size() && config_.clickPattern[n];
}

void SimulatedAdsSdk::setSdkKey(const SecretText& key) {
  record("setSdkKey");
  key_ = key;
}

void SimulatedAdsSdk::initialise() {
  record("initialise");
  ++initialiseCalls_;
  AdsSdkConfiguration configuration{config_.consentDialog};
  post(config_.initialiseLatency, [this, configuration] { sdkInitialised.raise(configuration); });
}

void SimulatedAdsSdk::setHasUserConsent(bool consent) {
  record("setHasUserConsent ", consent ? "true" : "false");
  consent_ = consent;
}

void SimulatedAdsSdk::loadInterstitial(const std::string& adUnitId) {
  record("loadInterstitial ", adUnitId);
  auto entry = &*interstitials_.try_emplace(adUnitId).first;  // stays as long as the SDK: units are never dropped
  Interstitial& ad = entry->second;
  if (ad.info.adUnitId.empty()) ad.info = AdInfo{adUnitId, "simulated"};
  ++ad.loadsInFlight;
  // An ad that is already waiting to be shown answers the load without going to the network again. The
  // answer names the unit by its entry: no copy of its texts, and small enough to wait in the queue
  // without memory of its own (a load between rounds takes none).
  if (ad.ready || drawLoad()) {
    post(config_.loadLatency, [this, entry] {
      Interstitial& a = entry->second;
      --a.loadsInFlight;
      a.ready = true;
      interstitialLoaded.raise(entry->first, a.info);
    });
  } else {
    post(config_.loadLatency, [this, entry] {
      --entry->second.loadsInFlight;
      interstitialLoadFailed.raise(entry->first, AdErrorInfo{kNoFill, "no fill"});
    });
  }
}

bool SimulatedAdsSdk::isInterstitialReady(const std::string& adUnitId) const {
  const Interstitial* ad = interstitial(adUnitId);
  return ad != nullptr && ad->ready && !ad->showing;
}

void SimulatedAdsSdk::showInterstitial(const std::string& adUnitId) {
  record("showInterstitial ", adUnitId);
  AdInfo info{adUnitId, "simulated"};
  Interstitial& ad = interstitials_[adUnitId];
  if (!ad.ready || ad.showing || !interstitialOnScreen().empty()) {
    post(0.0, [this, adUnitId, info] {
      interstitialDisplayFailed.raise(adUnitId, AdErrorInfo{kNotReady, "no interstitial ready"}, info);
    });
    return;
  }
  // A shown ad, or one that failed to show, is used up: the next show needs a new load.
  ad.ready = false;
  if (!drawShow()) {
    post(0.0, [this, adUnitId, info] {
      interstitialDisplayFailed.raise(adUnitId, AdErrorInfo{kDisplayFailed, "display failed"}, info);
    });
    return;
  }
  ad.showing = true;
  const int showing = ++ad.shows;
  if (drawClick())
    post(std::min(config_.clickAfter, config_.adDuration), [this, adUnitId, info] {
      if (interstitials_[adUnitId].showing) interstitialClicked.raise(adUnitId, info);
    });
  post(config_.adDuration, [this, adUnitId, info, showing] {
    Interstitial& shown = interstitials_[adUnitId];
    if (!shown.showing || shown.shows != showing) return;  // closed by the player already
    shown.showing = false;
    interstitialHidden.raise(adUnitId, info);
  });
}

void SimulatedAdsSdk::clickInterstitial() {
  std::string unit = interstitialOnScreen();
  if (unit.empty()) return;
  AdInfo info{unit, "simulated"};
  post(0.0, [this, unit, info] {
    if (interstitials_[unit].showing) interstitialClicked.raise(unit, info);
  });
}

void SimulatedAdsSdk::closeInterstitial() {
  std::string unit = interstitialOnScreen();
  if (unit.empty()) return;
  record("closeInterstitial ", unit);
  interstitials_[unit].showing = false;
  AdInfo info{unit, "simulated"};
  post(0.0, [this, unit, info] { interstitialHidden.raise(unit, info); });
}

AdsOnScreen SimulatedAdsSdk::onScreen() const {
  AdsOnScreen shown;
  shown.ownedByScreen = true;
  for (const auto& [unit, b] : banners_)
    if (b.visible) {
      shown.banner = true;  // one banner on screen: the first shown
      shown.bannerPosition = b.position;
      break;
    }
  shown.interstitial = !interstitialOnScreen().empty();
  return shown;
}

std::string SimulatedAdsSdk::interstitialOnScreen() const {
  for (auto& [unit, ad] : interstitials_)
    if (ad.showing) return unit;
  return "";
}

const SimulatedAdsSdk::Interstitial* SimulatedAdsSdk::interstitial(const std::string& adUnitId) const {
  auto it = interstitials_.find(adUnitId);
  return it == interstitials_.end() ? nullptr : &it->second;
}

const SimulatedAdsSdk::Banner* SimulatedAdsSdk::banner(const std::string& adUnitId) const {
  auto it = banners_.find(adUnitId);
  return it == banners_.end() ? nullptr : &it->second;
}

void SimulatedAdsSdk::createBanner(const std::string& adUnitId, BannerPosition position) {
  record("createBanner ", adUnitId, " ", bannerPositionName(position));
  Banner& b = banners_[adUnitId];
  b.position = position;
}

void SimulatedAdsSdk::setBannerExtraParameter(const std::string& adUnitId, std::string_view key,
                                              std::string_view value) {
  record("setBannerExtraParameter ", adUnitId, " ", key, " ", value);
  banners_[adUnitId].extraParameters[std::string(key)] = std::string(value);
}

void SimulatedAdsSdk::setBannerBackgroundColour(const std::string& adUnitId, AdColour colour) {
  record("setBannerBackgroundColour ", adUnitId);
  banners_[adUnitId].backgroundColour = colour;
}

// A banner that was never created shows nothing, as the SDK would: the calls are recorded only.
void SimulatedAdsSdk::showBanner(const std::string& adUnitId) {
  record("showBanner ", adUnitId);
  if (auto it = banners_.find(adUnitId); it != banners_.end()) it->second.visible = true;
}

void SimulatedAdsSdk::hideBanner(const std::string& adUnitId) {
  record("hideBanner ", adUnitId);
  if (auto it = banners_.find(adUnitId); it != banners_.end()) it->second.visible = false;
}

void SimulatedAdsSdk::deliverEvents(double now) {
  now_ = std::max(now_, now);
  // Only what is due now and was posted before this pass: events raised by handlers wait for the next one.
  // The list of what is due keeps its room from pass to pass (a handler that delivers again meanwhile
  // finds it taken and uses a list of its own).
  std::vector<Pending> due;
  due.swap(dueRoom_);
  for (auto it = queue_.begin(); it != queue_.end();) {
    if (it->due <= now_ + 1e-9) {
      due.push_back(std::move(*it));
      it = queue_.erase(it);
    } else {
      ++it;
    }
  }
  std::sort(due.begin(), due.end(),
            [](const Pending& a, const Pending& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });
  for (Pending& p : due) p.raise();
  due.clear();
  if (due.capacity() > dueRoom_.capacity()) dueRoom_.swap(due);
}

nlohmann::json SimulatedAdsSdk::describeState() const {
  nlohmann::json s;
  s["sdkKey"] = key_.masked();
  s["initialised"] = initialiseCalls_;
  s["userConsent"] = consent_;
  s["interstitialOnScreen"] = interstitialOnScreen();
  nlohmann::json inter = nlohmann::json::object();
  for (auto& [unit, ad] : interstitials_)
    inter[unit] = {{"ready", ad.ready}, {"showing", ad.showing}, {"loadsInFlight", ad.loadsInFlight}};
  s["interstitials"] = inter;
  nlohmann::json banners = nlohmann::json::object();
  for (auto& [unit, b] : banners_) {
    nlohmann::json j = {{"position", bannerPositionName(b.position)}, {"visible", b.visible}};
    j["extraParameters"] = nlohmann::json::object();
    for (auto& [k, v] : b.extraParameters) j["extraParameters"][k] = v;
    if (b.backgroundColour) {
      const AdColour& c = *b.backgroundColour;
      j["backgroundColour"] = {c.r, c.g, c.b, c.a};
    }
    banners[unit] = j;
  }
  s["banners"] = banners;
  s["pendingEvents"] = queue_.size();
  return s;
}

}  // namespace heist
