// The five analytics events: names, parameters in order with their types, the connection value, and a send
// after every report.
#include "ads_fixture.h"

namespace heist::test {
namespace {

using Params = std::vector<std::pair<std::string, AnalyticsValue>>;

// One call on the service and the single event it must produce; params lists the expected entries
// in their reported order.
struct ReportCase {
  const char* name;
  std::function<void(AM_Analytics&)> report;
  std::string event;
  Params params;
};

class Reports : public AdsGame, public ::testing::WithParamInterface<ReportCase> {};

// Calls one report method per row and compares the whole event, so an extra, missing or reordered
// parameter fails as well as a wrong value.
TEST_P(Reports, NameParametersInOrderAndTypes) {
  const ReportCase& c = GetParam();
  network.loadPattern = {false};  // nothing ready: "video_ads_available" reports not_aviable
  network.fillRate = 0.0;
  start();
  // Lets the first load be answered with its failure before the report is made.
  frames(1);
  // Leaves only what the call under test adds, so exactly one event is expected afterwards.
  analytics.events.clear();
  c.report(ads());
  ASSERT_EQ(analytics.events.size(), 1u);
  const auto& e = analytics.events[0];
  EXPECT_EQ(e.name, c.event);
  EXPECT_EQ(e.params, c.params);  // variant equality: same type and value, in the same order
  // The recorder sets this flag on events already stored when a send arrives, so a send made
  // before the report would leave it false.
  EXPECT_TRUE(e.sent);
}

// Held as std::string so that the expected AnalyticsValue contains text, as the reported one does.
const std::string kInterstitial = "interstitial";
const std::string kPlacement = "continue_play";

// Level arguments count from 0 and reports from 1: (0, 0) gives 1 and 1, (12, 4) gives 13 and 5,
// and ("win", 3, 7) gives 4 and 8 with the result last. No ad was clicked, so AdEnded reports
// "watched". The spelling "not_aviable" is what the service sends and must match to the letter.
INSTANTIATE_TEST_SUITE_P(Events, Reports,
                         ::testing::Values(ReportCase{"LevelStartZero",
                                                      [](AM_Analytics& a) { a.GameStartLEvelReport(0, 0); },
                                                      "level_start",
                                                      {{"level_number", int32_t{1}}, {"level_count", int32_t{1}}}},
                                           ReportCase{"LevelStart",
                                                      [](AM_Analytics& a) { a.GameStartLEvelReport(12, 4); },
                                                      "level_start",
                                                      {{"level_number", int32_t{13}}, {"level_count", int32_t{5}}}},
                                           ReportCase{"LevelFinish",
                                                      [](AM_Analytics& a) { a.GameCompleteLevelReport("win", 3, 7); },
                                                      "level_finish",
                                                      {{"level_number", int32_t{4}},
                                                       {"level_count", int32_t{8}},
                                                       {"result", std::string("win")}}},
                                           ReportCase{"VideoAvailableNoneReady",
                                                      [](AM_Analytics& a) { a.VideoLoaded(); },
                                                      "video_ads_available",
                                                      {{"ad_type", kInterstitial},
                                                       {"placement", kPlacement},
                                                       {"result", std::string("not_aviable")},
                                                       {"connection", true}}},
                                           ReportCase{"AdStarted",
                                                      [](AM_Analytics& a) { a.AdStarted(); },
                                                      "video_ads_started",
                                                      {{"ad_type", kInterstitial},
                                                       {"placement", kPlacement},
                                                       {"result", std::string("start")},
                                                       {"connection", true}}},
                                           ReportCase{"AdEnded",
                                                      [](AM_Analytics& a) { a.AdEnded(); },
                                                      "video_ads_watch",
                                                      {{"ad_type", kInterstitial},
                                                       {"placement", kPlacement},
                                                       {"result", std::string("watched")},
                                                       {"connection", true}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The other branch of VideoLoaded: the fixture's defaults fill the first load within one frame, so
// "result" becomes "success" instead of "not_aviable".
TEST_F(AdsGame, VideoAvailableWithAnInterstitialReady) {
  start();
  frames(1);
  ASSERT_TRUE(sdk->isInterstitialReady("0123456789abcdef"));
  ads().VideoLoaded();
  EXPECT_EQ(analytics.events.back().params.at(2).second, AnalyticsValue(std::string("success")));
}

// The reachability the web opener gives, and the flag expected in the reports.
struct ConnectionCase {
  NetworkReachability reach;
  bool connection;
};

class Connection : public AdsGame, public ::testing::WithParamInterface<ConnectionCase> {};

// Three methods build these reports, so each is called once to show that none leaves the
// connection out.
TEST_P(Connection, EveryInterstitialReportCarriesIt) {
  web.setReachability(GetParam().reach);
  start();
  frames(1);
  ads().VideoLoaded();
  ads().AdStarted();
  ads().AdEnded();
  // Exactly three also means that starting the game and loading the first ad report nothing by
  // themselves.
  ASSERT_EQ(analytics.events.size(), 3u);
  for (auto& e : analytics.events) {
    // Checked before index 3 is read; the assertion leaves the test if an event has fewer
    // parameters.
    ASSERT_EQ(e.params.size(), 4u) << e.name;
    EXPECT_EQ(e.params[3].first, "connection");
    EXPECT_EQ(e.params[3].second, AnalyticsValue(GetParam().connection)) << e.name;
  }
}

// Mobile data and a local network both count as connected; only NotReachable gives false. The test
// names come from networkReachabilityName, so its texts must be different from each other and
// usable as test names.
INSTANTIATE_TEST_SUITE_P(Reachability, Connection,
                         ::testing::Values(ConnectionCase{NetworkReachability::NotReachable, false},
                                           ConnectionCase{NetworkReachability::Carrier, true},
                                           ConnectionCase{NetworkReachability::LocalNetwork, true}),
                         [](const auto& info) { return std::string(networkReachabilityName(info.param.reach)); });

// Reachability changes between two reports of the same service, with no reload and no frame in
// between. A value stored at start would give true twice; the expected pair is true, then false.
TEST_F(AdsGame, ConnectionIsWorkedOutAtEachReport) {
  start();
  ads().AdStarted();
  web.setReachability(NetworkReachability::NotReachable);
  ads().AdStarted();
  ASSERT_EQ(analytics.events.size(), 2u);
  EXPECT_EQ(analytics.events[0].params[3].second, AnalyticsValue(true));
  EXPECT_EQ(analytics.events[1].params[3].second, AnalyticsValue(false));
}

// No frame runs between the reports and the check, so each send must happen inside the report
// call. Two reports give 2 sends, which also shows that start() sends nothing.
TEST_F(AdsGame, EachReportIsSentAtOnce) {
  start();
  ads().GameStartLEvelReport(0, 0);
  ads().GameCompleteLevelReport("win", 0, 1);
  EXPECT_EQ(analytics.sends, 2);
}

}  // namespace
}  // namespace heist::test
