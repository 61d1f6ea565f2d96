// Scene reloads make a new ads service each time; the ones before must stop answering the SDK.
#include "ads_fixture.h"

namespace heist::test {
namespace {

class Reloads : public AdsGame {
 protected:
  void reload(int times) {
    for (int i = 0; i < times; ++i) {
      scenes.requestLoad(0);
      frames(2);
    }
  }
};

TEST_F(Reloads, AfterThreeReloadsOneInterstitialEventYieldsOneReportAndOneLoad) {
  start("AM_Analytics");
  frames(1);
  reload(3);
  EXPECT_EQ(sdk->interstitialHidden.subscriberCount(), 1u);
  EXPECT_EQ(sdk->sdkInitialised.subscriberCount(), 1u);
  ASSERT_TRUE(sdk->isInterstitialReady("0123456789abcdef"));

  analytics.events.clear();
  calls.clear();
  sdk->showInterstitial("0123456789abcdef");
  runFor(1.2);
  EXPECT_EQ(analytics.named("video_ads_watch").size(), 1u);
  EXPECT_EQ(callTimes("loadInterstitial").size(), 1u);
}

TEST_F(Reloads, AFailedLoadSchedulesOneRetryFromTheLiveServiceOnly) {
  network.fillRate = 0.0;
  start("AM_Analytics");
  frames(1);
  reload(3);
  calls.clear();
  runFor(3.0);
  // The live service's first failure retries once after 2 s; no old service retries alongside it.
  EXPECT_EQ(callTimes("loadInterstitial").size(), 1u);
  EXPECT_EQ(scene().findFirst<AM_Analytics>()->retryAttemptCount(), 2);
}

TEST_F(Reloads, ConsentCheckRunsForTheLiveServiceOnly) {
  network.consentDialog = ConsentDialogState::Applies;
  network.initialiseLatency = 0.5;
  start();
  // Reload before the initialisation answers: the old service's window is gone with its scene.
  reload(3);
  runFor(1.0);
  // Each of the four initialise calls is answered, and only the live service hears the answers.
  EXPECT_EQ(ads().controls, std::vector<bool>(4, false));
  EXPECT_TRUE(window().activeSelf());
  EXPECT_EQ(sdk->sdkInitialised.subscriberCount(), 1u);
}

TEST_F(Reloads, InstanceIsTheLiveService) {
  start("AM_Analytics");
  AM_Analytics* first = AM_Analytics::Instance.get();
  ASSERT_NE(first, nullptr);
  reload(1);
  EXPECT_EQ(AM_Analytics::Instance.get(), scene().findFirst<AM_Analytics>());
}

TEST_F(Reloads, ADestroyedServiceAnswersNothing) {
  start("AM_Analytics");
  frames(1);
  scene().destroy(scene().findFirst<AM_Analytics>()->object());
  frames(1);
  EXPECT_EQ(sdk->interstitialLoaded.subscriberCount(), 0u);
  sdk->showInterstitial("0123456789abcdef");
  runFor(1.2);
  EXPECT_TRUE(analytics.events.empty());
}

}  // namespace
}  // namespace heist::test
