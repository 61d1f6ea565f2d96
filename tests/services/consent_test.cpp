// The consent window: when the SDK's initialisation shows it, and what closing it does, in order.
#include "ads_fixture.h"

namespace heist::test {
namespace {

// One row of the table below; gdprKey empty means the store starts without the key, which is a
// different case from a key holding 0.
struct ConsentCase {
  const char* name;
  ConsentDialogState state;
  std::optional<int32_t> gdprKey;  // the key "GDPR" in the store before the start, with its value
  bool shown;
};

// Each row runs in a new AdsGame, so a key seeded by one row cannot reach the next.
class ConsentWindow : public AdsGame, public ::testing::WithParamInterface<ConsentCase> {};

// Each row is checked twice, before the SDK's answer and after it, so a window shown too early
// fails even in the rows where it should end up shown.
TEST_P(ConsentWindow, ShownOnlyWhenAskedForAndNotYetClosed) {
  const ConsentCase& c = GetParam();
  network.consentDialog = c.state;
  // The fixture's latency of 0.0 would leave no gap to look into. With 0.25 s the single frame
  // below ends before the answer, and the 0.5 s run after it is long enough for the answer to
  // arrive.
  network.initialiseLatency = 0.25;
  // start() calls seedStore after opening the store and before loading the scene, so the key is
  // there before the service exists. The value is copied into the lambda rather than read through
  // c later.
  if (c.gdprKey) seedStore = [v = *c.gdprKey](SaveStore& s) { s.setInt("GDPR", v); };
  start();
  // Nothing before the SDK says it is initialised.
  frames(1);
  EXPECT_FALSE(window().activeSelf());
  EXPECT_TRUE(ads().controls.empty());
  runFor(0.5);
  EXPECT_EQ(window().activeSelf(), c.shown);
  // The whole list is compared, so steering must be switched off exactly once when the window
  // shows and never touched otherwise.
  EXPECT_EQ(ads().controls, c.shown ? std::vector<bool>{false} : std::vector<bool>{});
  // Showing the window is not consent, and neither is a key left by an earlier run.
  EXPECT_FALSE(sdk->userConsent());
}

INSTANTIATE_TEST_SUITE_P(
    States, ConsentWindow,
    ::testing::Values(ConsentCase{"DoesNotApply", ConsentDialogState::DoesNotApply, std::nullopt, false},
                      ConsentCase{"DoesNotApplyWithKey", ConsentDialogState::DoesNotApply, 1, false},
                      ConsentCase{"Unknown", ConsentDialogState::Unknown, std::nullopt, true},
                      ConsentCase{"UnknownWithKey", ConsentDialogState::Unknown, 1, false},
                      ConsentCase{"Applies", ConsentDialogState::Applies, std::nullopt, true},
                      ConsentCase{"AppliesWithKey", ConsentDialogState::Applies, 1, false},
                      // The key keeps the window away whatever its value.
                      ConsentCase{"AppliesWithKeyZero", ConsentDialogState::Applies, 0, false},
                      ConsentCase{"UnknownWithKeyMinusOne", ConsentDialogState::Unknown, -1, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Checks the order inside CloseGDPR by hooking every visible step and recording what was already
// true when it ran. End values alone would look the same in any order.
TEST_F(AdsGame, CloseGDPRStepsInOrder) {
  network.consentDialog = ConsentDialogState::Applies;
  start();
  frames(2);
  ASSERT_TRUE(window().activeSelf());

  // What had already happened when each step ran.
  std::vector<std::string> log;
  // Reads the window, the consent flag and the key at the moment of the call, so each entry shows
  // the state between two steps.
  auto snapshot = [&](const std::string& step) {
    log.push_back(step + ": window " + (window().activeSelf() ? "up" : "down") + ", consent " +
                  (sdk->userConsent() ? "yes" : "no") + ", key " + (store->hasKey("GDPR") ? "yes" : "no"));
  };
  // The hooks go in only after the window is up; otherwise the switch-off and the "shown" change
  // from the start would be logged too.
  ads().onControls = [&](bool on) { snapshot(std::string("controls ") + (on ? "on" : "off")); };
  window().get<ActivityProbe>()->changed = [&](bool active) { snapshot(active ? "shown" : "hidden"); };
  // This replaces the fixture's recorder, so calls gets no more entries in this test.
  sdk->onCall = [&](const std::string& call) {
    if (call.starts_with("setHasUserConsent")) snapshot(call);
  };

  ads().CloseGDPR();

  // The key is still missing in the last entry but present after the return, so it is written
  // after the consent call. A store write moved ahead of any of the three steps would turn a "key
  // no" into "key yes".
  EXPECT_EQ(log, (std::vector<std::string>{
                     "controls on: window up, consent no, key no",
                     "hidden: window down, consent no, key no",
                     "setHasUserConsent true: window down, consent no, key no",
                 }));
  EXPECT_TRUE(sdk->userConsent());
  EXPECT_TRUE(store->hasKey("GDPR"));
  EXPECT_EQ(store->getInt("GDPR"), 1);
}

// The store outlives the scene, so the key written by CloseGDPR is what the new service finds.
// ads() and window() look their objects up on each call and so give the new scene's ones after the
// reload.
TEST_F(AdsGame, ClosedWindowStaysAwayAfterAReload) {
  network.consentDialog = ConsentDialogState::Unknown;
  start();
  frames(2);
  ASSERT_TRUE(window().activeSelf());
  ads().CloseGDPR();
  scenes.requestLoad(0);
  frames(3);
  EXPECT_FALSE(window().activeSelf());
  // The new probe starts with an empty list, so this covers the reloaded service alone.
  EXPECT_TRUE(ads().controls.empty());
}

TEST_F(AdsGame, PrivacyPolicyOpensThroughThePlatformAndTheWindowStaysUp) {
  network.consentDialog = ConsentDialogState::Applies;
  start();
  frames(2);
  ads().OpenGDPRURL();
  EXPECT_EQ(web.opened, std::vector<std::string>{"https://example.org/privacy"});
  EXPECT_TRUE(window().activeSelf());
  // Still the single switch-off from the start: opening the policy must not give steering back
  // while the window is up.
  EXPECT_EQ(ads().controls, std::vector<bool>{false});
}

// Same controls as above, but reached by text, so renaming an operation breaks this test even if
// the direct calls still compile.
TEST_F(AdsGame, TheConsentControlsAreOperationsByName) {
  network.consentDialog = ConsentDialogState::Applies;
  start();
  frames(2);
  ads().callOperation("OpenGDPRURL");
  ads().callOperation("CloseGDPR");
  EXPECT_EQ(web.opened.size(), 1u);
  EXPECT_FALSE(window().activeSelf());
}

TEST_F(AdsGame, NoConsentWindowInTheSceneStillBlocksAndFreesSteering) {
  network.consentDialog = ConsentDialogState::Applies;
  start();
  // Cleared after start() but before the first frame, since the SDK's answer arrives during a
  // frame; the service then meets a null window both when showing and when closing.
  ads().gdprwindow = nullptr;
  frames(2);
  EXPECT_EQ(ads().controls, std::vector<bool>{false});
  ads().CloseGDPR();
  EXPECT_EQ(ads().controls, (std::vector<bool>{false, true}));
  EXPECT_TRUE(store->hasKey("GDPR"));
}

}  // namespace
}  // namespace heist::test
