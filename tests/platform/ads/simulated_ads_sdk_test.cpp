// The simulated ad network: answers after its latencies, by its patterns and fill rate, repeatably with a
// seed; events only when delivered, never from inside a call; subscriptions that end with their holder.
#include "platform/ads/simulated_ads_sdk.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace heist::test {
namespace {

// The tests drive the simulated network with a clock of their own: a call such as
// loadInterstitial() only plans an answer, and deliverEvents() raises whatever is due by the time
// it is given. That time is absolute, not a step, and the next calls count their delays from it. A
// Recorder turns the events into words, so each test can compare what was heard, and in which
// order, with a short list. The subscription rules are tested through the same events, and once on
// a bare SdkEvent.
const std::string kUnit = "0123456789abcdef";

// Writes one word or phrase for each event it hears. The handlers hold this object's address, so a
// Recorder must stay where it was built. It also has to keep subs, because dropping a subscription
// ends it.
struct Recorder {
  explicit Recorder(AdsSdk& sdk) {
    subs.push_back(sdk.sdkInitialised.subscribe([this](const AdsSdkConfiguration& c) {
      log.push_back(std::string("initialised ") + consentDialogStateName(c.consentDialogState));
    }));
    subs.push_back(
        sdk.interstitialLoaded.subscribe([this](const std::string&, const AdInfo&) { log.push_back("loaded"); }));
    subs.push_back(sdk.interstitialLoadFailed.subscribe(
        [this](const std::string&, const AdErrorInfo&) { log.push_back("load failed"); }));
    subs.push_back(sdk.interstitialDisplayFailed.subscribe(
        [this](const std::string&, const AdErrorInfo&, const AdInfo&) { log.push_back("display failed"); }));
    subs.push_back(
        sdk.interstitialHidden.subscribe([this](const std::string&, const AdInfo&) { log.push_back("hidden"); }));
    subs.push_back(
        sdk.interstitialClicked.subscribe([this](const std::string&, const AdInfo&) { log.push_back("clicked"); }));
  }
  // Empties the log as it returns it, so each check sees only what came since the last one.
  std::vector<std::string> take() { return std::exchange(log, {}); }
  std::vector<std::string> log;
  std::vector<SdkSubscription> subs;
};

TEST(SimulatedAdsSdk, InitialiseAnswersAfterItsLatencyWithTheConsentState) {
  SimulatedAdNetworkConfig config;
  config.initialiseLatency = 0.5;
  config.consentDialog = ConsentDialogState::Applies;
  SimulatedAdsSdk sdk(config);
  Recorder r(sdk);
  sdk.initialise();
  // Just short of the latency nothing may come, while at exactly 0.5 the answer is due: the limit
  // is inclusive.
  sdk.deliverEvents(0.49);
  EXPECT_TRUE(r.take().empty());
  sdk.deliverEvents(0.5);
  EXPECT_EQ(r.take(), std::vector<std::string>{"initialised applies"});
  sdk.deliverEvents(10.0);
  EXPECT_TRUE(r.take().empty());  // once per initialise
}

TEST(SimulatedAdsSdk, EventsComeOnlyFromDeliverNeverFromACall) {
  SimulatedAdNetworkConfig config;
  config.loadLatency = 0.0;
  SimulatedAdsSdk sdk(config);
  Recorder r(sdk);
  sdk.loadInterstitial(kUnit);
  EXPECT_TRUE(r.take().empty());
  EXPECT_FALSE(sdk.isInterstitialReady(kUnit));
  // With no latency the answer was due from the start, so a delivery at the same time 0.0 is
  // enough. The ad becomes ready with this delivery, not with the load.
  sdk.deliverEvents(0.0);
  EXPECT_EQ(r.take(), std::vector<std::string>{"loaded"});
  EXPECT_TRUE(sdk.isInterstitialReady(kUnit));
}

TEST(SimulatedAdsSdk, WhatAHandlerAsksForWaitsForTheNextDelivery) {
  SimulatedAdNetworkConfig config;
  config.loadLatency = 0.0;
  config.loadPattern = {false, true};
  SimulatedAdsSdk sdk(config);
  Recorder r(sdk);
  // The retry is asked for in the middle of a delivery, and with no latency it is due at once. It
  // must still wait, otherwise a handler that retries against a failing network could keep one
  // delivery running without end.
  auto retry = sdk.interstitialLoadFailed.subscribe(
      [&](const std::string& unit, const AdErrorInfo&) { sdk.loadInterstitial(unit); });
  sdk.loadInterstitial(kUnit);
  sdk.deliverEvents(1.0);
  EXPECT_EQ(r.take(), std::vector<std::string>{"load failed"});
  // The time has not moved on from 1.0: it takes another delivery, not a later one, to bring the
  // retry's answer.
  sdk.deliverEvents(1.0);
  EXPECT_EQ(r.take(), std::vector<std::string>{"loaded"});
}

TEST(SimulatedAdsSdk, EveryLoadIsAnsweredOnce) {
  SimulatedAdNetworkConfig config;
  config.loadPattern = {true, false, false};
  // A fill rate of zero would fail every load left to chance, so the "loaded" answer below can
  // only come from the pattern.
  config.fillRate = 0.0;
  SimulatedAdsSdk sdk(config);
  Recorder r(sdk);
  // A different unit for each load, so that none is answered by an ad that is already there.
  for (int i = 0; i < 3; ++i) sdk.loadInterstitial("aaaaaaaaaaaaaaa" + std::to_string(i));
  sdk.deliverEvents(5.0);
  EXPECT_EQ(r.take(), (std::vector<std::string>{"loaded", "load failed", "load failed"}));
  EXPECT_EQ(sdk.pendingEvents(), 0u);
}

TEST(SimulatedAdsSdk, AReadyAdAnswersALoadWithoutUsingUpThePattern) {
  SimulatedAdNetworkConfig config;
  config.loadPattern = {true, false};
  SimulatedAdsSdk sdk(config);
  Recorder r(sdk);
  sdk.loadInterstitial(kUnit);
  sdk.deliverEvents(5.0);
  // The unit still holds its ad, so this load succeeds without touching the pattern. Had it used
  // the second entry, the answer would be "load failed".
  sdk.loadInterstitial(kUnit);
  sdk.deliverEvents(10.0);
  EXPECT_EQ(r.take(), (std::vector<std::string>{"loaded", "loaded"}));
}

// Returns one entry per load, in order, true for a fill. Loading and delivering in turn keeps the
// answers in the order of the loads, so two runs can be compared entry by entry.
std::vector<bool> fills(uint64_t seed, double rate, int n) {
  SimulatedAdNetworkConfig config;
  config.seed = seed;
  config.fillRate = rate;
  config.loadLatency = 0.0;
  SimulatedAdsSdk sdk(config);
  std::vector<bool> out;
  auto a = sdk.interstitialLoaded.subscribe([&](const std::string&, const AdInfo&) { out.push_back(true); });
  auto b = sdk.interstitialLoadFailed.subscribe([&](const std::string&, const AdErrorInfo&) { out.push_back(false); });
  for (int i = 0; i < n; ++i) {
    sdk.loadInterstitial("load" + std::to_string(i));  // a unit each, so none is already ready
    sdk.deliverEvents(i);
  }
  return out;
}

TEST(SimulatedAdsSdk, ASeedRepeatsTheFillsAndTheRateHolds) {
  auto first = fills(7, 0.7, 2000);
  EXPECT_EQ(first, fills(7, 0.7, 2000));
  EXPECT_NE(first, fills(8, 0.7, 2000));
  const double rate = std::count(first.begin(), first.end(), true) / 2000.0;
  // For 2000 loads at 0.7 the standard deviation of the share is about 0.01, so a tolerance of
  // 0.04 is nearly four of them. The seed is fixed, so the result does not change from run to run.
  EXPECT_NEAR(rate, 0.7, 0.04);
  // The two ends of the range leave nothing to chance: a rate of 0 never fills and a rate of 1
  // always does.
  auto none = fills(7, 0.0, 50);
  EXPECT_EQ(std::count(none.begin(), none.end(), true), 0);
  auto all = fills(7, 1.0, 50);
  EXPECT_EQ(std::count(all.begin(), all.end(), true), 50);
}

TEST(SimulatedAdsSdk, ShowHidesAfterTheAdsDurationAndUsesTheAdUp) {
  SimulatedAdNetworkConfig config;
  config.loadLatency = 0.0;
  config.adDuration = 5.0;
  SimulatedAdsSdk sdk(config);
  Recorder r(sdk);
  sdk.loadInterstitial(kUnit);
  sdk.deliverEvents(1.0);
  r.take();
  // Shown at the last delivered time, 1.0, with a duration of 5, so it is due to hide at 6.0:
  // quiet at 5.9, hidden at 6.0.
  sdk.showInterstitial(kUnit);
  EXPECT_EQ(sdk.interstitialOnScreen(), kUnit);
  // The ad is used up as soon as it is shown, not when it hides, so the unit needs a new load
  // before its next showing.
  EXPECT_FALSE(sdk.isInterstitialReady(kUnit));
  sdk.deliverEvents(5.9);
  EXPECT_TRUE(r.take().empty());
  sdk.deliverEvents(6.0);
  EXPECT_EQ(r.take(), std::vector<std::string>{"hidden"});
  EXPECT_EQ(sdk.interstitialOnScreen(), "");
  EXPECT_FALSE(sdk.isInterstitialReady(kUnit));
}

// The player closes the ad: hidden once, at the next delivery, and the planned time-out stays quiet, also
// when the same unit is shown again before that time-out would have fallen.
TEST(SimulatedAdsSdk, ClosingHidesOnceAndTheTimeOutLeavesTheNextShowingAlone) {
  SimulatedAdNetworkConfig config;
  config.loadLatency = 0.0;
  config.adDuration = 5.0;
  SimulatedAdsSdk sdk(config);
  Recorder r(sdk);
  sdk.closeInterstitial();  // none on screen: nothing
  sdk.loadInterstitial(kUnit);
  sdk.deliverEvents(1.0);
  r.take();
  sdk.showInterstitial(kUnit);
  // Closing clears the screen at once but only plans the hidden event. The two checks that follow
  // tell these apart.
  sdk.closeInterstitial();
  EXPECT_EQ(sdk.interstitialOnScreen(), "");
  EXPECT_TRUE(r.take().empty());  // events come only from a delivery
  sdk.deliverEvents(2.0);
  EXPECT_EQ(r.take(), std::vector<std::string>{"hidden"});
  sdk.loadInterstitial(kUnit);
  sdk.deliverEvents(3.0);
  r.take();
  sdk.showInterstitial(kUnit);  // shown again at 3: hidden at 8, not by the first showing's time-out at 6
  // Past the first showing's time-out but short of the second one's, so a stale time-out matched
  // by unit alone would wrongly hide the new ad here.
  sdk.deliverEvents(6.5);
  EXPECT_TRUE(r.take().empty());
  EXPECT_EQ(sdk.interstitialOnScreen(), kUnit);
  sdk.deliverEvents(8.5);
  EXPECT_EQ(r.take(), std::vector<std::string>{"hidden"});
  EXPECT_EQ(sdk.interstitialOnScreen(), "");
}

// One scripted showing and the events it must raise, in order. An empty showPattern lets the ad be
// displayed, and an empty clickPattern leaves it without a click. The name becomes part of the
// test's name, so it may hold only letters, digits and underscores.
struct ShowCase {
  const char* name;
  bool loadFirst;
  std::vector<bool> showPattern;
  std::vector<bool> clickPattern;
  std::vector<std::string> events;
};

class Show : public ::testing::TestWithParam<ShowCase> {};

TEST_P(Show, EndsAsScripted) {
  const ShowCase& c = GetParam();
  SimulatedAdNetworkConfig config;
  config.loadLatency = 0.0;
  config.adDuration = 2.0;
  config.clickAfter = 1.0;
  config.showPattern = c.showPattern;
  config.clickPattern = c.clickPattern;
  SimulatedAdsSdk sdk(config);
  Recorder r(sdk);
  // Without this load no ad is ready, and the showing has to end in a display failure instead of
  // staying silent.
  if (c.loadFirst) {
    sdk.loadInterstitial(kUnit);
    sdk.deliverEvents(0.0);
    r.take();
  }
  sdk.showInterstitial(kUnit);
  // One late delivery covers both the click, due at 1, and the hiding, due at 2. They must still
  // come out in the order they fell due.
  sdk.deliverEvents(10.0);
  EXPECT_EQ(r.take(), c.events);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, Show,
                         ::testing::Values(ShowCase{"Watched", true, {}, {}, {"hidden"}},
                                           ShowCase{"Clicked", true, {}, {true}, {"clicked", "hidden"}},
                                           ShowCase{"DisplayFailed", true, {false}, {}, {"display failed"}},
                                           ShowCase{"NothingReady", false, {}, {}, {"display failed"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SimulatedAdsSdk, ADroppedSubscriptionHearsNothingAndMayOutliveTheSdk) {
  // Declared outside the inner block so that it outlives the SDK, which is destroyed at the
  // block's end while this subscription is still held.
  SdkSubscription kept;
  int heard = 0;
  {
    SimulatedAdNetworkConfig config;
    config.loadLatency = 0.0;
    SimulatedAdsSdk sdk(config);
    auto sub = sdk.interstitialLoaded.subscribe([&](const std::string&, const AdInfo&) { ++heard; });
    kept = sdk.interstitialLoaded.subscribe([&](const std::string&, const AdInfo&) { ++heard; });
    EXPECT_EQ(sdk.interstitialLoaded.subscriberCount(), 2u);
    sub.reset();
    EXPECT_EQ(sdk.interstitialLoaded.subscriberCount(), 1u);
    sdk.loadInterstitial(kUnit);
    sdk.deliverEvents(0.0);
    // Both handlers raise the same counter, so 1 means that only the kept one was called.
    EXPECT_EQ(heard, 1);
  }
  kept.reset();  // the SDK is gone: nothing to do, nothing touched
  EXPECT_FALSE(kept.active());
}

TEST(SimulatedAdsSdk, AHandlerThatUnsubscribesAnotherStopsItAtOnce) {
  SimulatedAdsSdk sdk;
  std::vector<std::string> log;
  // Declared ahead of the first handler, which captures it by reference, and filled in only after
  // that handler has subscribed. The order matters: first has to be called before second to be
  // able to stop it.
  SdkSubscription second;
  auto first = sdk.sdkInitialised.subscribe([&](const AdsSdkConfiguration&) {
    log.push_back("first");
    // Takes effect within the raise under way: second was subscribed when it began, yet must not
    // be called any more.
    second.reset();
  });
  second = sdk.sdkInitialised.subscribe([&](const AdsSdkConfiguration&) { log.push_back("second"); });
  sdk.initialise();
  sdk.deliverEvents(5.0);
  EXPECT_EQ(log, std::vector<std::string>{"first"});
}

TEST(SimulatedAdsSdk, AHandlerSubscribedDuringARaiseWaitsForTheNextAndOneMayLeaveItself) {
  SdkEvent<int> event;
  std::vector<std::string> log;
  // All three are declared before any handler, since the first handler refers to itself and to
  // late.
  SdkSubscription first, late, third;
  first = event.subscribe([&](const int& n) {
    log.push_back("first " + std::to_string(n));
    // The handler goes on using its captures after this line, so the event has to keep it alive
    // until it returns, even though its subscription has ended.
    first.reset();  // hears this raise to its end, and no other
    if (!late.active()) late = event.subscribe([&](const int& m) { log.push_back("late " + std::to_string(m)); });
  });
  third = event.subscribe([&](const int& n) { log.push_back("third " + std::to_string(n)); });
  event.raise(1);
  event.raise(2);
  // Raise 1 reaches first and third, but not late, which joined while it was going on. Raise 2
  // finds first gone and reaches third and then late, in the order they subscribed.
  EXPECT_EQ(log, (std::vector<std::string>{"first 1", "third 1", "third 2", "late 2"}));
}

TEST(SimulatedAdsSdk, BannerStateAndAStateDumpWithoutTheKey) {
  SimulatedAdsSdk sdk;
  // A run of one letter is easy to search for: looking for just four of them also catches a key
  // that was shortened or partly masked before it was written out.
  const std::string key(86, 'K');
  sdk.setSdkKey(SecretText(key));
  sdk.showBanner("bbbbbbbbbbbbbbbb");  // not created: nothing to show
  EXPECT_EQ(sdk.banner("bbbbbbbbbbbbbbbb"), nullptr);
  sdk.createBanner("bbbbbbbbbbbbbbbb", BannerPosition::BottomCenter);
  sdk.setBannerExtraParameter("bbbbbbbbbbbbbbbb", "adaptive_banner", "true");
  sdk.setBannerBackgroundColour("bbbbbbbbbbbbbbbb", {1, 1, 1, 1});
  sdk.showBanner("bbbbbbbbbbbbbbbb");
  const nlohmann::json state = sdk.describeState();
  const auto& b = state["banners"]["bbbbbbbbbbbbbbbb"];
  EXPECT_EQ(b["position"], "bottom_center");
  EXPECT_EQ(b["visible"], true);
  EXPECT_EQ(b["extraParameters"]["adaptive_banner"], "true");
  EXPECT_EQ(b["backgroundColour"], nlohmann::json::array({1.0, 1.0, 1.0, 1.0}));
  EXPECT_EQ(state.dump().find("KKKK"), std::string::npos);
  for (const std::string& call : sdk.calls()) EXPECT_EQ(call.find("KKKK"), std::string::npos);
  // Nothing above reveals the key, so this is the one check that it did arrive.
  EXPECT_TRUE(sdk.keySet());
}

// What the screen is told to draw: the simulated network's ads are the screen's to draw, the banner where
// it was created while it is shown, the interstitial while it is up, gone once the close control is used.
// The call log is a ring: a long session keeps exactly the latest calls, oldest first, whole however long.
TEST(SimulatedAdsSdk, TheCallLogKeepsTheLatestCallsInOrder) {
  SimulatedAdsSdk sdk;
  EXPECT_TRUE(sdk.calls().empty());
  // This is call 0, so the loads that follow can carry their own position in the log as their unit
  // name.
  sdk.setHasUserConsent(true);
  EXPECT_EQ(sdk.calls(), std::vector<std::string>{"setHasUserConsent true"});
  const std::string longUnit(300, 'u');  // longer than a slot's first room
  const size_t made = SimulatedAdsSdk::kCallsKept + 5;
  // Together with the first call this makes kCallsKept + 5 calls, numbered from 0. The ring
  // therefore drops 0 to 4 and begins with 5. The last call carries the long name instead of its
  // number, so the one before it is made - 2.
  for (size_t i = 1; i < made; ++i) sdk.loadInterstitial(i == made - 1 ? longUnit : std::to_string(i));
  std::vector<std::string> calls = sdk.calls();
  ASSERT_EQ(calls.size(), SimulatedAdsSdk::kCallsKept);
  EXPECT_EQ(calls.front(), "loadInterstitial 5");  // calls 0 to 4 have gone
  EXPECT_EQ(calls[calls.size() - 2], "loadInterstitial " + std::to_string(made - 2));
  EXPECT_EQ(calls.back(), "loadInterstitial " + longUnit);
}

TEST(SimulatedAdsSdk, TellsTheScreenWhatItShows) {
  SimulatedAdNetworkConfig config;
  config.loadLatency = 0.0;
  SimulatedAdsSdk sdk(config);
  // Asks through a const reference to the general interface, so reading what is on screen may not
  // change the SDK or need the simulated type.
  const AdsSdk& seen = sdk;
  EXPECT_TRUE(seen.onScreen().ownedByScreen);
  EXPECT_FALSE(seen.onScreen().banner);
  sdk.createBanner("bbbbbbbbbbbbbbbb", BannerPosition::TopCenter);
  EXPECT_FALSE(seen.onScreen().banner);  // created, not shown
  sdk.showBanner("bbbbbbbbbbbbbbbb");
  EXPECT_TRUE(seen.onScreen().banner);
  EXPECT_EQ(seen.onScreen().bannerPosition, BannerPosition::TopCenter);
  sdk.hideBanner("bbbbbbbbbbbbbbbb");
  EXPECT_FALSE(seen.onScreen().banner);

  sdk.loadInterstitial(kUnit);
  sdk.deliverEvents(0.0);
  EXPECT_FALSE(seen.onScreen().interstitial);  // ready, not shown
  sdk.showInterstitial(kUnit);
  EXPECT_TRUE(seen.onScreen().interstitial);
  // The interstitial leaves the screen state at once, with no delivery in between, so the close
  // control has an immediate effect on what is drawn.
  sdk.closeInterstitialOnScreen();
  EXPECT_FALSE(seen.onScreen().interstitial);
}

}  // namespace
}  // namespace heist::test
