// Interstitials: set-up order, the retry back-off, display failures, clicks, and the banner's calls.
#include "ads_fixture.h"

namespace heist::test {
namespace {

// Retries can only fire on a frame, so expectGaps allows two frames, about 0.033 s, either way.
constexpr double kFrame = 1.0 / 60.0;

// Turns n times into n - 1 differences; no times or a single one give an empty list, as the loop
// starts at 1.
std::vector<double> gaps(const std::vector<double>& times) {
  std::vector<double> out;
  for (size_t i = 1; i < times.size(); ++i) out.push_back(times[i] - times[i - 1]);
  return out;
}

// The size check comes first because the loop indexes actual by expected's length. A failed ASSERT
// leaves only this helper, and the calling test goes on.
void expectGaps(const std::vector<double>& actual, const std::vector<double>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 2 * kFrame) << "retry " << i + 1;
}

// No frame is run, so all three calls must be made while the scene loads. With a latency of 3 s
// the first load cannot have waited for the SDK's answer.
TEST_F(AdsGame, SetUpOrderKeyInitialiseThenFirstLoadBeforeInitialisation) {
  network.initialiseLatency = 3.0;
  start();
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[0].second, "setSdkKey");
  EXPECT_EQ(calls[1].second, "initialise");
  EXPECT_EQ(calls[2].second, "loadInterstitial 0123456789abcdef");
  EXPECT_TRUE(sdk->keySet());
  // Instance must already point at the scene's service once start() returns.
  EXPECT_EQ(AM_Analytics::Instance.get(), &ads());
}

struct BackOffCase {
  const char* name;
  std::vector<bool> loads;      // outcome of each load in turn
  std::vector<double> retries;  // seconds between consecutive loads
};

class BackOff : public AdsGame, public ::testing::WithParamInterface<BackOffCase> {};

TEST_P(BackOff, RetryDelaysDoubleUpTo64Seconds) {
  const BackOffCase& c = GetParam();
  // The pattern decides the first loads in turn; once it is used up, the fill rate of 0.0 makes
  // each further load fail. An empty pattern therefore means failure from the start.
  network.loadPattern = c.loads;
  network.fillRate = 0.0;
  start();
  // The longest series needs 2 + 4 + 8 + 16 + 32 + 64 + 64 = 190 seconds.
  runFor(200.0);
  std::vector<double> loads = callTimes("loadInterstitial");
  // Failures go on beyond the listed delays, so surplus loads are cut: three delays need four
  // loads. The min keeps resize from padding a short list with zeros, so missing retries still
  // show up as a size mismatch.
  loads.resize(std::min(loads.size(), c.retries.size() + 1));
  expectGaps(gaps(loads), c.retries);
}

INSTANTIATE_TEST_SUITE_P(Series, BackOff,
                         ::testing::Values(BackOffCase{"ThreeFailures", {false, false, false}, {2, 4, 8}},
                                           BackOffCase{"SeriesCapsAt64", {}, {2, 4, 8, 16, 32, 64, 64}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Loads go out at about 0, 2, 6 and 14 seconds; the fourth is filled, which must put the count
// back to 0 and the next delay back to 2 seconds.
TEST_F(AdsGame, ASuccessStartsTheSeriesAgainAtTwoSeconds) {
  network.loadPattern = {false, false, false, true, false, false};
  start();
  runFor(20.0);
  EXPECT_EQ(ads().retryAttemptCount(), 0);
  std::vector<double> loads = callTimes("loadInterstitial");
  ASSERT_EQ(loads.size(), 4u);  // the fourth was filled: nothing more is asked for
  expectGaps(gaps(loads), {2, 4, 8});
  // The ad is shown; once hidden the next is asked for: two failures wait 2 and then 4 seconds.
  sdk->showInterstitial("0123456789abcdef");
  // The ad takes 1 second and the two retries 2 + 4, so the seventh load comes after about 7 of
  // these 10 seconds.
  runFor(10.0);
  loads = callTimes("loadInterstitial");
  ASSERT_EQ(loads.size(), 7u);
  // loads[4] is the request made when the ad was hidden. Its distance from loads[3] depends on
  // when the ad was shown, so it is left out.
  expectGaps({loads[5] - loads[4], loads[6] - loads[5]}, {2, 4});
  EXPECT_TRUE(sdk->isInterstitialReady("0123456789abcdef"));
}

TEST_F(AdsGame, RetriesAreDelayedCallsByName) {
  network.loadPattern = {false};
  start();
  frames(1);
  // The retry is pending under the method's name, so renaming LoadInterstitial must also change
  // the name it is scheduled by.
  EXPECT_TRUE(ads().isInvoking("LoadInterstitial"));
  EXPECT_EQ(ads().retryAttemptCount(), 1);
}

TEST_F(AdsGame, DisplayFailureLoadsAtOnceWithNoReportAndNoChangeOfTheRetryCount) {
  // The first load fails and its retry at 2 seconds is filled, so after 3 seconds an ad is ready
  // and the count is back to 0. The single false in showPattern then makes the display fail.
  network.loadPattern = {false, true};
  network.showPattern = {false};
  start();
  runFor(3.0);
  ASSERT_TRUE(sdk->isInterstitialReady("0123456789abcdef"));
  ASSERT_EQ(ads().retryAttemptCount(), 0);
  // Both counts are taken just before the show, so the checks below measure only what the display
  // failure caused.
  const size_t loadsBefore = callTimes("loadInterstitial").size();
  const size_t reportsBefore = analytics.events.size();
  sdk->showInterstitial("0123456789abcdef");
  frames(1);
  EXPECT_EQ(callTimes("loadInterstitial").size(), loadsBefore + 1);
  EXPECT_EQ(analytics.events.size(), reportsBefore);
  EXPECT_EQ(ads().retryAttemptCount(), 0);
}

// Counterpart of the test above, with a retry already pending. Three frames in all are far less
// than the 2-second delay, so the second failure can only belong to the load asked for by the
// display failure.
TEST_F(AdsGame, DisplayFailureLeavesAFailedSeriesWhereItWas) {
  network.loadPattern = {false};
  network.fillRate = 0.0;
  start();
  frames(1);
  ASSERT_EQ(ads().retryAttemptCount(), 1);
  sdk->showInterstitial("0123456789abcdef");  // nothing ready: display failed
  frames(2);                                  // the failure, then the answer to the load it asked for
  EXPECT_EQ(ads().retryAttemptCount(), 2);    // the new load failed too; the display failure itself counted nothing
}

// The "result" of each "video_ads_watch", in order, for a series of shown interstitials.
struct WatchCase {
  const char* name;
  std::vector<bool> clicks;
  std::vector<std::string> results;
};

class Watch : public AdsGame, public ::testing::WithParamInterface<WatchCase> {};

// Shows one ad per expected result and collects what each watch reported. A click flag left set
// after "clicked" would turn the following "watched" into "clicked".
TEST_P(Watch, ClickedThenWatched) {
  const WatchCase& c = GetParam();
  network.clickPattern = c.clicks;
  start();
  for (size_t i = 0; i < c.results.size(); ++i) {
    // Gives the pending load a frame to be answered; the show would fail without a ready ad.
    frames(1);
    ASSERT_TRUE(sdk->isInterstitialReady("0123456789abcdef"));
    sdk->showInterstitial("0123456789abcdef");
    runFor(1.2);  // the ad lasts one second
  }
  std::vector<std::string> results;
  // Index 2 is "result", after "ad_type" and "placement"; std::get throws if it is not held as
  // text.
  for (auto* e : analytics.named("video_ads_watch")) results.push_back(std::get<std::string>(e->params[2].second));
  EXPECT_EQ(results, c.results);
  EXPECT_FALSE(ads().clickedOnAd());
}

INSTANTIATE_TEST_SUITE_P(Series, Watch,
                         ::testing::Values(WatchCase{"ClickedThenWatched", {true, false}, {"clicked", "watched"}},
                                           WatchCase{"WatchedThenClicked", {false, true}, {"watched", "clicked"}},
                                           WatchCase{"Watched", {}, {"watched"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdsGame, HiddenReportsTheWatchThenLoadsTheNext) {
  start();
  frames(1);
  sdk->showInterstitial("0123456789abcdef");
  const size_t loadsBefore = callTimes("loadInterstitial").size();
  // Checks the order from inside the load call: the watch report must already be there when the
  // next ad is requested. The hook replaces the fixture's recorder, so it has to fill calls itself
  // for the count below.
  sdk->onCall = [&](const std::string& call) {
    if (call.starts_with("loadInterstitial")) {
      EXPECT_EQ(analytics.named("video_ads_watch").size(), 1u);
    }
    calls.push_back({time.time, call});
  };
  runFor(1.2);
  EXPECT_EQ(analytics.named("video_ads_watch").size(), 1u);
  EXPECT_EQ(callTimes("loadInterstitial").size(), loadsBefore + 1);
}

TEST_F(AdsGame, ClickFlagSpansFromTheClickToTheWatchReport) {
  // Five seconds leave room to look at the flag while the ad is still up; the 5.5 seconds below
  // then run past its end.
  network.adDuration = 5.0;
  start();
  frames(1);
  sdk->showInterstitial("0123456789abcdef");
  sdk->clickInterstitial();
  frames(1);
  EXPECT_TRUE(ads().clickedOnAd());
  runFor(5.5);
  EXPECT_FALSE(ads().clickedOnAd());
  EXPECT_EQ(std::get<std::string>(analytics.named("video_ads_watch").at(0)->params[2].second), "clicked");
}

TEST_F(AdsGame, BannerCreatedAtTheBottomCentreAdaptiveOnWhite) {
  start();
  // Drops the set-up calls, so the exact list below holds only what the two banner methods did.
  calls.clear();
  ads().LoadBanner();
  ads().ShowBanned();
  std::vector<std::string> texts;
  for (auto& [t, c] : calls) texts.push_back(c);
  // The parameter and the colour must be set after the banner is created and before it is shown.
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "createBanner fedcba9876543210 bottom_center",
                       "setBannerExtraParameter fedcba9876543210 adaptive_banner true",
                       "setBannerBackgroundColour fedcba9876543210",
                       "showBanner fedcba9876543210",
                   }));
  const auto* banner = sdk->banner("fedcba9876543210");
  ASSERT_NE(banner, nullptr);
  EXPECT_TRUE(banner->visible);
  EXPECT_EQ(banner->position, BannerPosition::BottomCenter);
  EXPECT_EQ(banner->backgroundColour, (AdColour{1, 1, 1, 1}));
  ads().HideBanned();
  // The same banner record is read again through the pointer taken above: HideBanned hides the
  // banner but does not remove it.
  EXPECT_FALSE(banner->visible);
}

}  // namespace
}  // namespace heist::test
