// The events file: one JSON object a line, parameters in the order reported with their own types, the time
// from the wall clock; written on send; the map's content taken when the report returns.
#include "platform/analytics/events_file.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdlib.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/time/wall_clock.h"

namespace heist::test {
namespace {

namespace fs = std::filesystem;

// The clock is set by hand to 1700000000123 ms after the epoch, which is 2023-11-14T22:13:20.123Z,
// so the expected lines can hold a fixed time, milliseconds included.
class EventsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "heist-events-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    clock.set(WallTime{} + std::chrono::milliseconds(1700000000123LL));
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // A missing file gives an empty list, the same as an empty file, so the tests can call this
  // before anything has been written. SetUp doesn't create "sub"; the events file has to make its
  // own folder.
  std::vector<std::string> lines() const {
    std::ifstream in(dir / "sub" / "events.jsonl");
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  fs::path dir;
  ManualWallClock clock;
};

// Follows two events through buffer and file, with one map reused between them as the game does.
TEST_F(EventsFile, OneLinePerEventWrittenOnSend) {
  EventsFileAnalytics sdk(dir / "sub" / "events.jsonl", clock);
  AnalyticsParams data;
  data.put("level_number", int32_t{1});
  data.put("result", "win");
  data.put("connection", false);
  sdk.reportEvent("level_finish", data);
  // The game clears and refills its map at once; what was reported stays as it was.
  data.clear();
  data.put("ad_type", "interstitial");
  // The event is buffered only; nothing may reach the file before the send.
  EXPECT_TRUE(lines().empty());
  sdk.sendBufferedEvents();
  // Advanced between the two reports, so the second line must read 22:13:22.123, two seconds after
  // the first.
  clock.advance(std::chrono::seconds(2));
  sdk.reportEvent("video_ads_started", data);
  sdk.sendBufferedEvents();

  auto l = lines();
  ASSERT_EQ(l.size(), 2u);
  // Compared as raw text, which also fixes the key order and shows that 1 and false are written
  // without quotes. The second line is parsed instead, so there only the values count.
  EXPECT_EQ(l[0], R"({"time":"2023-11-14T22:13:20.123Z","name":"level_finish",)"
                  R"("params":{"level_number":1,"result":"win","connection":false}})");
  nlohmann::json second = nlohmann::json::parse(l[1]);
  EXPECT_EQ(second["name"], "video_ads_started");
  EXPECT_EQ(second["time"], "2023-11-14T22:13:22.123Z");
  EXPECT_EQ(second["params"], nlohmann::json({{"ad_type", "interstitial"}}));
}

TEST_F(EventsFile, KeyOrderIsTheReportsNotTheAlphabets) {
  EventsFileAnalytics sdk(dir / "sub" / "events.jsonl", clock);
  AnalyticsParams data;
  data.put("zeta", int32_t{1});
  data.put("alpha", int32_t{2});
  data.put("zeta", int32_t{3});  // replaced where it stands
  sdk.reportEvent("e", data);
  sdk.sendBufferedEvents();
  // Searched as text because nlohmann::json sorts its keys when parsing and would hide a wrong
  // order. The second put of "zeta" changes 1 to 3 but keeps its first place.
  EXPECT_NE(lines().at(0).find(R"("params":{"zeta":3,"alpha":2})"), std::string::npos);
}

// There is no send here: each pass ends the object's life, and its destructor must write the one
// buffered line. The second pass must open the file without emptying it, giving 2 lines.
TEST_F(EventsFile, AppendsToWhatEarlierRunsWrote) {
  for (int run = 0; run < 2; ++run) {
    EventsFileAnalytics sdk(dir / "sub" / "events.jsonl", clock);
    sdk.reportEvent("level_start", AnalyticsParams());
  }  // closing writes what is buffered
  EXPECT_EQ(lines().size(), 2u);
}

// Each text serves as event name, parameter key and parameter value, so all three places must
// escape alike. The list covers quotes, control characters, an embedded NUL (its length is given,
// or the text would end there), valid UTF-8 and broken or cut-off UTF-8.
TEST_F(EventsFile, TextsAreEscapedAsTheJsonLibraryDoes) {
  // The lines are written by hand; whatever a text holds, the line is what the JSON library would write.
  const std::string texts[] = {"plain",          "",
                               "say \"hi\"",     "back\\slash",
                               "tab\tnew\nline", std::string("nul\0x", 5),
                               "\x7f del",       "caf\xc3\xa9",
                               "broken \xc3(",   "\x1f unit",
                               "trail\xe2\x82"};
  for (const std::string& text : texts) {
    AnalyticsParams data;
    data.put(text, text);
    // The smallest int32_t, written as a subtraction because 2147483648 does not fit in an int
    // before the minus sign is applied.
    data.put("n", int32_t{-2147483647 - 1});
    data.put("b", true);
    // The ordered variant keeps insertion order; plain json would sort the keys and never match.
    nlohmann::ordered_json want;
    want["time"] = "2023-11-14T22:13:20.123Z";
    want["name"] = text;
    want["params"] = nlohmann::ordered_json::object();
    want["params"][text] = text;
    want["params"]["n"] = int32_t{-2147483647 - 1};
    want["params"]["b"] = true;
    auto time = std::chrono::system_clock::time_point(std::chrono::milliseconds(1700000000123LL));
    // The dump settings are part of the format: -1 puts everything on one line, false leaves valid
    // UTF-8 such as the accented e unescaped, and replace turns broken bytes into U+FFFD where the
    // default would throw.
    EXPECT_EQ(analyticsEventLine(text, data, time), want.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))
        << "text: " << text;
  }
  AnalyticsParams none;
  // A default time point is the epoch, and an event without parameters still gets an empty object.
  EXPECT_EQ(analyticsEventLine("e", none, {}), R"({"time":"1970-01-01T00:00:00.000Z","name":"e","params":{}})");
}

// Reports three events more than fit, numbered from 0. Events 0, 1 and 2 must go, so the first
// line kept is 3 and the last is kMaxBuffered + 2.
TEST_F(EventsFile, AFullBufferDropsItsOldestLines) {
  EventsFileAnalytics sdk(dir / "sub" / "events.jsonl", clock);
  AnalyticsParams data;
  for (int32_t i = 0; i < int32_t(EventsFileAnalytics::kMaxBuffered) + 3; ++i) {
    data.clear();
    data.put("i", i);
    sdk.reportEvent("e", data);
  }
  EXPECT_EQ(sdk.buffered(), EventsFileAnalytics::kMaxBuffered);
  sdk.sendBufferedEvents();
  // A send empties the buffer, so the same lines are not written again by the next send.
  EXPECT_EQ(sdk.buffered(), 0u);
  auto l = lines();
  ASSERT_EQ(l.size(), EventsFileAnalytics::kMaxBuffered);
  EXPECT_EQ(nlohmann::json::parse(l.front())["params"]["i"], 3);
  EXPECT_EQ(nlohmann::json::parse(l.back())["params"]["i"], int32_t(EventsFileAnalytics::kMaxBuffered) + 2);
}

// FAIL() directly follows the construction, so the error has to come from the constructor and not
// from a later send. An exception of another type would not be caught here and fails the test too.
TEST_F(EventsFile, AnUnwritableFileIsAClearError) {
  fs::create_directories(dir / "sub" / "events.jsonl");  // a folder where the file should be
  try {
    EventsFileAnalytics sdk(dir / "sub" / "events.jsonl", clock);
    FAIL();
  } catch (const AnalyticsFileError& e) {
    EXPECT_NE(std::string(e.what()).find("events.jsonl"), std::string::npos);
  }
}

}  // namespace
}  // namespace heist::test
