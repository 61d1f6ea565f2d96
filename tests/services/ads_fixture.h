// A headless game with the ads service: a scene file holding the service and its consent window, the
// simulated ad network, a recording analytics SDK and web opener, a fresh save file, fixed settings and the
// real frame loop. The consent probe stands in for the ads service where a test must see the steering flag
// without a player in the scene.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ads/simulated_ads_sdk.h"
#include "platform/analytics/analytics_sdk.h"
#include "platform/scene/fields.h"
#include "platform/scene/scene_manager.h"
#include "platform/settings/settings.h"
#include "platform/store/save_store.h"
#include "platform/time/game_loop.h"
#include "platform/time/wall_clock.h"
#include "platform/web/web_opener.h"
#include "services/AM_Analytics.h"
#include "support/world_test.h"

namespace heist::test {

// Keeps a copy of every report, as a real SDK takes the map's content when the call returns.
class RecordingAnalytics final : public AnalyticsSdk {
 public:
  struct Event {
    std::string name;
    std::vector<std::pair<std::string, AnalyticsValue>> params;
    bool sent = false;  // a send followed it
  };
  void reportEvent(std::string_view name, const AnalyticsParams& params) override {
    events.push_back({std::string(name), params.entries(), false});
  }
  void sendBufferedEvents() override {
    for (auto& e : events) e.sent = true;
    ++sends;
  }
  std::vector<const Event*> named(std::string_view name) const {
    std::vector<const Event*> out;
    for (auto& e : events)
      if (e.name == name) out.push_back(&e);
    return out;
  }
  std::vector<Event> events;
  int sends = 0;
};

// The ads service with the steering switch recorded instead of reaching a player controller.
class ConsentProbe : public AM_Analytics {
  HEIST_COMPONENT(ConsentProbe)
 public:
  std::vector<bool> controls;            // every setPlayerControls, in order
  std::function<void(bool)> onControls;  // called with it, for order checks
 protected:
  void setPlayerControls(bool on) override {
    controls.push_back(on);
    if (onControls) onControls(on);
  }
};

// Tells the test when its object (the consent window) is shown or hidden.
class ActivityProbe : public Behaviour {
  HEIST_COMPONENT(ActivityProbe)
 public:
  std::function<void(bool)> changed;
  void onActiveChanged(bool active) override {
    if (changed) changed(active);
  }
};

inline std::string testSdkKey() {
  return "Test_key-0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_0123456789abc";
}

class AdsGame : public WorldTest {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "heist-ads-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    settings.adsSdkKey = SecretText(testSdkKey());
    settings.interstitialAdUnitId = "0123456789abcdef";
    settings.bannerAdUnitId = "fedcba9876543210";
    settings.privacyPolicyUrl = "https://example.org/privacy";
    network.loadLatency = 0.0;
    network.initialiseLatency = 0.0;
    network.adDuration = 1.0;
    network.clickAfter = 0.5;
  }
  void TearDown() override {
    endScene();
    sdk.reset();
    store.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // Builds the services and loads the scene; `kind` is the ads service's kind in the scene file.
  void start(const std::string& kind = "ConsentProbe") {
    ASSERT_EQ(kind.find('"'), std::string::npos);
    sdk = std::make_unique<SimulatedAdsSdk>(network);
    sdk->onCall = [this](const std::string& call) { calls.push_back({time.time, call}); };
    store = SaveStore::open(dir / "progress.db", report);
    if (seedStore) seedStore(*store);
    services.store = store.get();
    services.wallClock = &wall;
    services.ads = sdk.get();
    services.analytics = &analytics;
    services.web = &web;
    services.settings = &settings;
    std::filesystem::path file = dir / "ads.json";
    std::ofstream(file) << R"({"objects": [
      {"id": "ads", "name": "Ads", "components": [{"type": ")"
                        << kind << R"(", "gdprwindow": "window"}]},
      {"id": "window", "name": "GDPRWindow", "active": false, "components": [{"type": "ActivityProbe"}]}
    ]})";
    scenes.setBuildList({file});
    scenes.load(0);
  }

  ConsentProbe& ads() { return *scene().findFirst<ConsentProbe>(); }
  GameObject& window() { return *scene().find("GDPRWindow"); }
  void runFor(double s) { seconds(s); }
  // Game times of the calls whose text starts with `prefix`.
  std::vector<double> callTimes(const std::string& prefix) const {
    std::vector<double> out;
    for (auto& [t, c] : calls)
      if (c.starts_with(prefix)) out.push_back(t);
    return out;
  }

  std::filesystem::path dir;
  std::ostringstream report;
  ManualWallClock wall;
  RecordingAnalytics analytics;
  RecordingWebOpener web;
  Settings settings;
  SimulatedAdNetworkConfig network;
  std::function<void(SaveStore&)> seedStore;
  std::unique_ptr<SimulatedAdsSdk> sdk;
  std::unique_ptr<SaveStore> store;
  std::vector<std::pair<double, std::string>> calls;
};

}  // namespace heist::test
