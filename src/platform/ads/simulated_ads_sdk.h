// The advertising SDK for desktop and headless runs: a local simulated ad network. Loads answer after a
// latency, by a fill rate and a scripted pattern; shows end after the ad's duration or fail to display;
// clicks are scripted. A fixed seed repeats a run exactly. Owned by the program, like any AdsSdk.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/ads/ads_sdk.h"
#include "platform/ads/secret_text.h"

namespace heist {

struct SimulatedAdNetworkConfig {
  uint64_t seed = 1;
  double initialiseLatency = 0.5;  // seconds from initialise to the initialised event
  double loadLatency = 1.0;        // seconds from a load to its answer
  double fillRate = 1.0;           // chance that a load is filled, 0 to 1, once loadPattern is used up
  std::vector<bool> loadPattern;   // the first loads' outcomes in order: true filled, false failed
  double adDuration = 5.0;         // seconds an interstitial stays up before it is hidden
  double displayFailRate = 0.0;    // chance that a ready interstitial fails to display, once showPattern is used up
  std::vector<bool> showPattern;   // the first shows' outcomes in order: true shown, false display failed
  std::vector<bool> clickPattern;  // whether each shown interstitial is clicked, in order; later ones are not
  double clickAfter = 1.0;         // seconds into a shown interstitial at which a scripted click lands
  ConsentDialogState consentDialog = ConsentDialogState::DoesNotApply;
};

class SimulatedAdsSdk final : public AdsSdk {
 public:
  explicit SimulatedAdsSdk(SimulatedAdNetworkConfig config = {});

  void setSdkKey(const SecretText& key) override;
  void initialise() override;
  void setHasUserConsent(bool consent) override;
  void loadInterstitial(const std::string& adUnitId) override;
  bool isInterstitialReady(const std::string& adUnitId) const override;
  void showInterstitial(const std::string& adUnitId) override;
  void createBanner(const std::string& adUnitId, BannerPosition position) override;
  void setBannerExtraParameter(const std::string& adUnitId, std::string_view key, std::string_view value) override;
  void setBannerBackgroundColour(const std::string& adUnitId, AdColour colour) override;
  void showBanner(const std::string& adUnitId) override;
  void hideBanner(const std::string& adUnitId) override;
  void deliverEvents(double now) override;
  nlohmann::json describeState() const override;
  AdsOnScreen onScreen() const override;
  void closeInterstitialOnScreen() override { closeInterstitial(); }

  // --- What the simulation holds, for the window's drawing, the state dump and tests. ---
  struct Banner {
    BannerPosition position = BannerPosition::BottomCenter;
    std::map<std::string, std::string, std::less<>> extraParameters;
    std::optional<AdColour> backgroundColour;
    bool visible = false;
  };
  struct Interstitial {
    bool ready = false;    // loaded and not yet shown
    bool showing = false;  // up over the game
    int shows = 0;         // times shown, so a hide planned for an earlier showing leaves a later one alone
    int loadsInFlight = 0;
    AdInfo info;  // what its loads report, made at the first load
  };
  bool keySet() const { return !key_.empty(); }
  int initialiseCalls() const { return initialiseCalls_; }
  bool userConsent() const { return consent_; }
  const Interstitial* interstitial(const std::string& adUnitId) const;
  const Banner* banner(const std::string& adUnitId) const;
  // The interstitial shown over the game right now, or "" for none.
  std::string interstitialOnScreen() const;
  size_t pendingEvents() const { return queue_.size(); }
  // Seconds the simulation last saw (events requested now are stamped with it).
  double now() const { return now_; }
  // The calls made, oldest first ("loadInterstitial 0123..."), for tests of call order. The key is never in it. A
  // long session keeps the latest kCallsKept, never every call of hours of play.
  static constexpr size_t kCallsKept = 1024;
  std::vector<std::string> calls() const;

  // Told of every call as it is made, with the same text as calls(): for a tool panel, or a test that
  // checks what else had happened at that moment.
  std::function<void(const std::string& call)> onCall;

  // Scripted from outside (a tool panel, a test): the interstitial on screen is clicked now.
  void clickInterstitial();
  // The player closes the interstitial on screen now (its close control): it is hidden, as the SDK reports
  // it, and the time-out that would have hidden it later is dropped. Nothing happens with none on screen.
  void closeInterstitial();

 private:
  struct Pending {
    double due;
    uint64_t order;
    std::function<void()> raise;
  };
  void post(double delay, std::function<void()> raise);
  bool drawLoad();
  bool drawShow();
  bool drawClick();
  // Written into the oldest of the kept calls' slots, piece by piece: each slot keeps its room, so a call made
  // in play (an ad load between rounds) takes no memory unless its text is longer than any before in that slot.
  template <class... Pieces>
  void record(const Pieces&... pieces) {
    std::string& call = calls_[recorded_ % kCallsKept];
    call.clear();
    (call.append(pieces), ...);
    ++recorded_;
    if (onCall) onCall(call);
  }

  SimulatedAdNetworkConfig config_;
  std::mt19937_64 random_;
  SecretText key_;
  bool consent_ = false;
  int initialiseCalls_ = 0;
  size_t loadsDrawn_ = 0, showsDrawn_ = 0, clicksDrawn_ = 0;
  double now_ = 0.0;
  uint64_t nextOrder_ = 1;
  std::vector<Pending> queue_;
  std::vector<Pending> dueRoom_;  // room for deliverEvents' list of what is due
  std::map<std::string, Interstitial, std::less<>> interstitials_;
  std::map<std::string, Banner, std::less<>> banners_;
  std::vector<std::string> calls_;  // kCallsKept slots, a ring: call i is in slot i % kCallsKept
  size_t recorded_ = 0;             // calls made so far
};

}  // namespace heist
