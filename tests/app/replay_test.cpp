// Record and replay: sessions recorded headless, with frames of any length, and in a real window under Xvfb
// played by a mouse, all replay to the same state hash at every hash; the kept recordings of tests/ replay
// identical; an edited recording is reported at the frame it parts; what cannot be replayed the same is
// refused. And the loop's fixed steps: bodies move the same however the frames fall.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/recording.h"
#include "app/runner.h"
#include "platform/store/save_store.h"
#include "support.h"

extern char** environ;

namespace heist::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Frames whose lengths a function gives, headless.
class PatternFrames final : public FrameSource {
 public:
  explicit PatternFrames(std::function<float(uint64_t)> seconds) : seconds_(std::move(seconds)) {}
  bool headless() const override { return true; }
  std::optional<float> nextFrame() override { return seconds_(frame_++); }

 private:
  std::function<float(uint64_t)> seconds_;
  uint64_t frame_ = 0;
};

// Frames as a window gives them: not headless, so the run keeps a recording for the tools panel, and real
// time moves by each frame's whole length.
class WindowLikeFrames final : public FrameSource {
 public:
  explicit WindowLikeFrames(std::function<float(uint64_t)> seconds) : seconds_(std::move(seconds)) {}
  bool headless() const override { return false; }
  bool gameTimed() const override { return false; }
  void open(Services& services) override { services_ = &services; }
  std::optional<float> nextFrame() override {
    const float s = seconds_(frame_++);
    services_->time->realTime += s;
    return s;
  }

 private:
  std::function<float(uint64_t)> seconds_;
  Services* services_ = nullptr;
  uint64_t frame_ = 0;
};

// Uneven frame lengths from 1 ms to 150 ms (past the loop's cap of 100 ms), the same every run.
float jitter(uint64_t frame) {
  uint64_t x = (frame + 1) * 6364136223846793005ull + 1442695040888963407ull;
  x ^= x >> 29;
  return 0.001f + float(x % 1000) / 1000.0f * 0.149f;
}

std::map<std::string, std::string> quiet(const TempDir& dir) {
  return {{"HEIST_EVENTS", (dir / "events.jsonl").string()}, {"SDL_AUDIODRIVER", "dummy"}};
}

// A drag: press, steer forward, then to the right, let go.
fs::path dragScript(const TempDir& dir) {
  fs::path file = dir / "drag.json";
  writeText(file, R"({"events": [
    {"t": 0.5, "pointer": "down", "at": [540, 1500]}, {"t": 0.5, "knob": [0, 150]},
    {"t": 1.5, "knob": [120, 60]}, {"t": 3.0, "pointer": "up"}]})");
  return file;
}

HeistRun replay(const fs::path& recording, const TempDir& dir, std::vector<std::string> more = {}) {
  std::vector<std::string> args{"replay", recording.string()};
  args.insert(args.end(), more.begin(), more.end());
  return runHeist(args, dir, quiet(dir));
}

void expectIdentical(const HeistRun& run, const std::string& what) {
  EXPECT_EQ(run.exitCode, 0) << what << "\n" << run.out << run.err;
  EXPECT_NE(run.out.find("replay: identical"), std::string::npos) << what << "\n" << run.out << run.err;
}

Json readJson(const fs::path& file) { return Json::parse(readText(file)); }

// The step count at the end of each frame and the state hash then, until `steps` physics steps have run.
std::map<uint64_t, std::string> hashesBySteps(std::function<float(uint64_t)> seconds, uint64_t steps) {
  TempDir dir;
  RunOptions options;
  options.scene = fixture("replay/props.json");
  options.save = dir / "progress.db";
  options.hashEvery = 1;
  std::ostringstream out, err;
  PatternFrames frames(std::move(seconds));
  Runner runner(options, out, err);
  std::map<uint64_t, std::string> out_;
  runner.onHash = [&](const StateSnapshot&, const std::string& hash) {
    out_[runner.time().stepCount] = hash;
    return runner.time().stepCount < steps;
  };
  runner.prepare(frames);
  runner.run();
  return out_;
}

TEST(FixedStep, BodiesMoveTheSameHoweverTheFramesFall) {
  // Three seconds of toppling crates and a rolling ball, against frames of 1/60 s.
  const uint64_t steps = 150;
  const std::map<uint64_t, std::string> reference = hashesBySteps([](uint64_t) { return 1.0f / 60.0f; }, steps);
  ASSERT_EQ(reference.size(), steps + 1);
  const struct {
    const char* name;
    std::function<float(uint64_t)> seconds;
  } patterns[] = {
      {"30 frames a second", [](uint64_t) { return 1.0f / 30.0f; }},
      {"144 frames a second", [](uint64_t) { return 1.0f / 144.0f; }},
      {"frames of 1 to 150 ms", jitter},
  };
  for (const auto& p : patterns) {
    SCOPED_TRACE(p.name);
    const std::map<uint64_t, std::string> got = hashesBySteps(p.seconds, steps);
    size_t compared = 0;
    for (const auto& [step, hash] : got) {
      if (step > steps) continue;  // the last frame may run past the reference's end
      ASSERT_TRUE(reference.count(step)) << "step " << step;
      EXPECT_EQ(hash, reference.at(step)) << "after step " << step;
      compared += hash == reference.at(step);
    }
    EXPECT_GE(got.rbegin()->first, steps);
    EXPECT_GE(compared, 30u);  // even the longest frames end at many of the same steps
  }
}

TEST(Replay, RecordedSessionsReplayIdentical) {
  const struct Session {
    const char* name;
    std::function<void(const TempDir& dir, const fs::path& recording)> record;
    int replays;
  } sessions[] = {
      {"a scripted drag on flat ground, its trace carrying the hashes",
       [](const TempDir& dir, const fs::path& rec) {
         HeistRun run =
             runHeist({"--headless", "--scene", "scenes/test_flat.json", "--frames", "240", "--input",
                       dragScript(dir).string(), "--hash-every", "10", "--record", rec.string(), "--trace",
                       (dir / "trace.jsonl").string(), "--trace-objects", "Robber/Root", "--trace-every", "5"},
                      dir, quiet(dir));
         ASSERT_EQ(run.exitCode, 0) << run.err;
         EXPECT_NE(run.err.find("heist: recording written to " + rec.string()), std::string::npos) << run.err;
         // Every trace line of a hash frame carries the hash the recording keeps for it.
         std::map<uint64_t, std::string> kept;
         const Json doc = readJson(rec);
         for (const Json& h : doc["hashes"]) kept[h["frame"].get<uint64_t>()] = h["hash"].get<std::string>();
         ASSERT_EQ(kept.size(), 25u);
         size_t withHash = 0;
         for (const std::string& line : readLines(dir / "trace.jsonl")) {
           Json j = Json::parse(line);
           const uint64_t frame = j["frame"];
           EXPECT_EQ(j.contains("hash"), frame % 10 == 0) << line;
           if (j.contains("hash")) {
             EXPECT_EQ(j["hash"], kept[frame]) << line;
             ++withHash;
           }
         }
         EXPECT_EQ(withHash, 25u);
       },
       1},
      {"frames of 1 to 150 ms",
       [](const TempDir& dir, const fs::path& rec) {
         RunOptions options;
         options.scene = "content/scenes/test_flat.json";
         options.save = dir / "progress.db";
         options.input = dragScript(dir);
         options.frames = 200;
         options.record = rec;
         std::ostringstream out, err;
         PatternFrames frames(jitter);
         Runner runner(options, out, err);
         Runner::Pinned pinned;
         pinned.events = dir / "events.jsonl";
         runner.pin(pinned);
         runner.prepare(frames);
         runner.run();
         runner.finish();
         EXPECT_GT(runner.time().stepCount, 200u);  // many frames held several steps
       },
       1},
      {"the autoplay on the island, replayed twice",
       [](const TempDir& dir, const fs::path& rec) {
         HeistRun run =
             runHeist({"--headless", "--autoplay", "--seconds", "40", "--record", rec.string()}, dir, quiet(dir));
         ASSERT_EQ(run.exitCode, 0) << run.err;
         EXPECT_NE(run.err.find("autoplay: house 0 cleared"), std::string::npos) << run.err;
       },
       2},
  };
  for (const Session& s : sessions) {
    SCOPED_TRACE(s.name);
    TempDir dir;
    const fs::path rec = dir / "session.json";
    s.record(dir, rec);
    ASSERT_TRUE(fs::exists(rec));
    for (int i = 0; i < s.replays; ++i) expectIdentical(replay(rec, dir), s.name);
  }
}

// The sessions kept in tests/app/recordings (the autoplay on the island, a mouse in a window), on the copy of
// the content they were made on.
TEST(Replay, KeptRecordingsReplayIdentical) {
  const fs::path kept = "tests/app/recordings";
  size_t played = 0;
  for (const char* name : {"autoplay.json", "window_drag.json"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(fs::exists(kept / name));
    TempDir dir;
    HeistRun run = replay(kept / name, dir, {"--content", (kept / "content").string()});
    expectIdentical(run, std::string(name) +
                             ": if a change of the game's play is meant, re-make the kept recordings with "
                             "bash scripts/make-recordings and commit them");
    ++played;
  }
  EXPECT_EQ(played, 2u);
}

TEST(Replay, StartsFromTheCopyOfTheProgressItWasRecordedFrom) {
  TempDir dir;
  {
    auto store = SaveStore::open(dir / "progress.db");
    store->setInt("money", 500);
    store->setInt("lvl", 3);
  }
  const fs::path rec = dir / "session.json";
  HeistRun run = runHeist(
      {"--headless", "--autoplay", "--seconds", "5", "--hash-every", "30", "--record", rec.string()}, dir, quiet(dir));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const fs::path copy = dir / "session.start.db";
  ASSERT_TRUE(fs::exists(copy));
  EXPECT_EQ(readJson(rec)["recording"]["save"]["copy"], "session.start.db");
  const std::string before = readText(copy);
  // The player's own progress has moved on since; the replay starts from the copy, and leaves it as it was.
  SaveStore::open(dir / "progress.db")->deleteAll();
  expectIdentical(replay(rec, dir), "from the copy");
  EXPECT_EQ(readText(copy), before);
  EXPECT_EQ(SaveStore::open(copy)->getInt("money"), 500);
}

TEST(Replay, SaveRecordingKeepsTheSessionSoFarWithTheProgressItStartedFrom) {
  TempDir dir;
  {
    auto store = SaveStore::open(dir / "progress.db");
    store->setInt("money", 42);
  }
  setenv("SDL_AUDIODRIVER", "dummy", 0);  // a run that is not headless opens a sound device
  RunOptions options;
  options.save = dir / "progress.db";
  options.autoplay = true;
  options.frames = 150;
  options.seed = 9;
  std::ostringstream out, err;
  WindowLikeFrames frames(jitter);  // frames past the cap: real time runs ahead of game time
  Runner runner(options, out, err);
  Runner::Pinned pinned;
  pinned.events = dir / "events.jsonl";
  runner.pin(pinned);
  std::string said;
  // The tools panel's button, pressed after frame 120 of 150.
  runner.onHash = [&](const StateSnapshot&, const std::string&) {
    if (runner.time().frameCount == 120) said = runner.saveRecording();
    return true;
  };
  runner.prepare(frames);
  runner.run();
  const std::string prefix = "recording saved to " + (dir / "recordings" / "session-").string();
  ASSERT_EQ(said.rfind(prefix, 0), 0u) << said;
  const fs::path rec = said.substr(std::string("recording saved to ").size());
  const Recording r = Recording::readFile(rec);
  EXPECT_EQ(r.header.source, "window");
  EXPECT_EQ(r.header.seed, 9u);
  EXPECT_EQ(r.frameSeconds.size(), 120u);
  EXPECT_EQ(r.hashes.back().frame, 120u);
  EXPECT_GT(runner.time().realTime, runner.time().time + 1.0);
  EXPECT_EQ(SaveStore::open(saveCopyPath(rec))->getInt("money"), 42);
  expectIdentical(replay(rec, dir), "the session so far");
}

TEST(Replay, PlaysWithTheSettingsTheSessionHad) {
  // A user's settings file that asks for the consent window at the start.
  TempDir dir;
  const fs::path consent = dir / "consent.json";
  writeText(consent, R"({"adNetwork": {"consentDialog": "applies"}})");
  auto record = [&](const fs::path& rec, const std::string& settings) {
    std::map<std::string, std::string> env = quiet(dir);
    env["HEIST_SETTINGS"] = settings;
    HeistRun run = runHeist(
        {"--headless", "--autoplay", "--seconds", "2", "--hash-every", "30", "--record", rec.string()}, dir, env);
    ASSERT_EQ(run.exitCode, 0) << run.err;
  };
  // Played with the content's settings alone: another machine's user settings do not change the replay.
  record(dir / "plain.json", (dir / "none.json").string());
  std::map<std::string, std::string> env = quiet(dir);
  env["HEIST_SETTINGS"] = consent.string();
  HeistRun mine = runHeist({"replay", (dir / "plain.json").string()}, dir, env);
  expectIdentical(mine, "the machine's settings left out");
  // Played with them: a replay without says so, and parts where the consent window came up.
  record(dir / "consent-session.json", consent.string());
  env["HEIST_SETTINGS"] = (dir / "none.json").string();
  HeistRun other = runHeist({"replay", (dir / "consent-session.json").string()}, dir, env);
  EXPECT_EQ(other.exitCode, 1) << other.out << other.err;
  EXPECT_NE(other.err.find("the session was played with a user's settings file; this replay has none"),
            std::string::npos)
      << other.err;
  EXPECT_NE(other.out.find("    UI/Consent: active in the recording, inactive in the replay\n"), std::string::npos)
      << other.out;
}

// A recording with a hash after every frame, of a drag that starts at frame 30.
fs::path recordDrag(const TempDir& dir, const fs::path& content = "content") {
  const fs::path rec = dir / "drag-session.json";
  HeistRun run = runHeist({"--headless", "--content", content.string(), "--scene", "scenes/test_flat.json", "--frames",
                           "90", "--input", dragScript(dir).string(), "--hash-every", "1", "--record", rec.string()},
                          dir, quiet(dir));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return rec;
}

TEST(Replay, AnEventMovedByAFrameIsReportedAtTheFrameItParts) {
  TempDir dir;
  const fs::path rec = recordDrag(dir);
  Json doc = readJson(rec);
  size_t moved = 0;
  for (Json& e : doc["events"])
    if (e["frame"] == 30) {
      e["frame"] = 31;
      ++moved;
    }
  ASSERT_EQ(moved, 2u);  // the press and the knob
  const fs::path edited = dir / "edited.json";
  writeText(edited, doc.dump());
  HeistRun run = replay(edited, dir);
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("differs at frame 30 (the hash after frame 29 was the same)"), std::string::npos) << run.out;
  // The hips, which the drag pushes, lead the list of what differs.
  EXPECT_NE(run.out.find("the objects that differ most"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("    Robber/Root: velocity by "), std::string::npos) << run.out;
}

TEST(Replay, RefusesWhatItCannotPlayFromTheSameStart) {
  const struct Case {
    const char* name;
    // Changes what the recording `rec` (made in `content`) needs; returns the words after "heist replay FILE".
    std::function<std::vector<std::string>(const TempDir& dir, const fs::path& content, const fs::path& rec)> spoil;
    std::string message;
  } cases[] = {
      {"a changed scene file",
       [](const TempDir&, const fs::path& content, const fs::path&) {
         std::ofstream(content / "scenes/test_flat.json", std::ios::app) << "\n";
         return std::vector<std::string>{"--content", content.string()};
       },
       "was recorded with other content: its content digest is "},
      {"other settings",
       [](const TempDir&, const fs::path& content, const fs::path&) {
         Json settings = readJson(content / "settings.json");
         settings["adNetwork"]["fillRate"] = settings["adNetwork"].value("fillRate", 1.0) == 0.5 ? 0.25 : 0.5;
         writeText(content / "settings.json", settings.dump(2));
         return std::vector<std::string>{"--content", content.string()};
       },
       "was recorded with other content"},
      {"a content folder without the scene",
       [](const TempDir&, const fs::path& content, const fs::path&) {
         fs::remove(content / "scenes/test_flat.json");
         return std::vector<std::string>{"--content", content.string()};
       },
       "was recorded in the scene scenes/test_flat.json, which "},
      {"the copy of the progress altered",
       [](const TempDir&, const fs::path& content, const fs::path& rec) {
         SaveStore::open(saveCopyPath(rec))->setInt("money", 1000000);
         return std::vector<std::string>{"--content", content.string()};
       },
       "is not the progress it was recorded from"},
      {"the copy of the progress missing",
       [](const TempDir&, const fs::path& content, const fs::path& rec) {
         fs::remove(saveCopyPath(rec));
         return std::vector<std::string>{"--content", content.string()};
       },
       "the copy of the progress it started from, "},
      {"an input script in place of a recording",
       [](const TempDir& dir, const fs::path& content, const fs::path& rec) {
         fs::copy_file(dragScript(dir), rec, fs::copy_options::overwrite_existing);
         return std::vector<std::string>{"--content", content.string()};
       },
       "not a recording"},
      {"a hash that is not one",
       [](const TempDir&, const fs::path& content, const fs::path& rec) {
         Json doc = readJson(rec);
         doc["hashes"][3]["hash"] = "xyz";
         writeText(rec, doc.dump());
         return std::vector<std::string>{"--content", content.string()};
       },
       "at /hashes/3/hash: expected sixteen lowercase hexadecimal digits"},
      {"an event past the last frame",
       [](const TempDir&, const fs::path& content, const fs::path& rec) {
         Json doc = readJson(rec);
         doc["events"][0]["frame"] = 91;
         writeText(rec, doc.dump());
         return std::vector<std::string>{"--content", content.string()};
       },
       "at /events/0/frame: the frame is outside the recording (frames 1 to 90)"},
      {"a pointer event with its place out of kind",
       [](const TempDir&, const fs::path& content, const fs::path& rec) {
         Json doc = readJson(rec);
         doc["events"][0]["at"] = {540, "top"};
         writeText(rec, doc.dump());
         return std::vector<std::string>{"--content", content.string()};
       },
       "at /events/0/at/1: expected a number"},
      {"a copy of the progress named outside the recording's folder",
       [](const TempDir&, const fs::path& content, const fs::path& rec) {
         Json doc = readJson(rec);
         doc["recording"]["save"]["copy"] = "../elsewhere/progress.db";
         writeText(rec, doc.dump());
         return std::vector<std::string>{"--content", content.string()};
       },
       "at /recording/save/copy: expected the name of a file beside the recording"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path content = dir / "content";
    fs::copy("content", content, fs::copy_options::recursive);
    {
      auto store = SaveStore::open(dir / "progress.db");
      store->setInt("money", 7);
    }
    const fs::path rec = recordDrag(dir, content);
    expectIdentical(replay(rec, dir, {"--content", content.string()}), "unspoiled");
    HeistRun run = replay(rec, dir, c.spoil(dir, content, rec));
    EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

// --- A real window under Xvfb, played by a mouse through xdotool. ---

bool onPath(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// A program started in the background; ended (by its id) when the test is done with it.
class Child {
 public:
  Child(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& output,
        int keepFd = -1) {
    std::vector<std::string> argText = args, envText = env;
    std::vector<char*> argv, envp;
    for (auto& a : argText) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    (void)keepFd;  // inherited as it is: not close-on-exec
    if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0; }
  int wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
};

std::vector<std::string> environment(const std::map<std::string, std::string>& set) {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    if (auto eq = kv.find('='); eq != std::string::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  vars.erase("WAYLAND_DISPLAY");
  for (auto& [k, v] : set) vars[k] = v;
  std::vector<std::string> out;
  for (auto& [k, v] : vars) out.push_back(k + "=" + v);
  return out;
}

// An X server of the test's own; its display number, read from what it writes once it is ready.
struct VirtualDisplay {
  std::unique_ptr<Child> server;
  std::string display;
  explicit VirtualDisplay(const TempDir& dir) {
    int fds[2];
    if (pipe(fds) != 0) return;
    server = std::make_unique<Child>(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen",
                                                              "0", "1024x1024x24", "-nolisten", "tcp"},
                                     environment({}), dir / "xvfb.log", fds[1]);
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) display = ":" + number;
  }
};

TEST(Replay, AWindowSessionPlayedByMouseReplaysIdenticalHeadless) {
  if (!onPath("Xvfb") || !onPath("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool (scripts/packages.txt)";
  TempDir dir;
  const fs::path content = dir / "content";
  fs::copy("content", content, fs::copy_options::recursive);
  fs::copy_file(fixture("replay/window_drag.json"), content / "scenes/window_drag.json");
  VirtualDisplay x(dir);
  ASSERT_FALSE(x.display.empty()) << readText(dir / "xvfb.log");

  const fs::path rec = dir / "window.json";
  Child game({std::getenv("HEIST_BIN"), "--content", content.string(), "--scene", "scenes/window_drag.json",
              "--seconds", "7", "--hash-every", "10", "--record", rec.string()},
             environment({{"DISPLAY", x.display},
                          {"HEIST_SAVE", (dir / "progress.db").string()},
                          {"HEIST_EVENTS", (dir / "events.jsonl").string()},
                          {"SDL_AUDIODRIVER", "dummy"}}),
             dir / "game.log");
  ASSERT_TRUE(game.started());
  const int mouse = std::system(("DISPLAY=" + x.display + " bash " + fixture("replay/mouse_session.sh")).c_str());
  ASSERT_EQ(game.wait(), 0) << readText(dir / "game.log");
  ASSERT_EQ(mouse, 0);
  const std::string log = readText(dir / "game.log");
  ASSERT_EQ(log.find("running headless"), std::string::npos) << log;

  // What the window kept: its own uneven frames, the mouse, the key, both clicks and the screen.
  const Recording r = Recording::readFile(rec);
  EXPECT_EQ(r.header.source, "window");
  std::set<float> lengths(r.frameSeconds.begin(), r.frameSeconds.end());
  EXPECT_GT(lengths.size(), 5u);
  std::map<RecordedEvent::Kind, int> kinds;
  std::vector<std::string> clicks;
  for (const RecordedEvent& e : r.events) {
    ++kinds[e.kind];
    if (e.kind == RecordedEvent::Kind::Click) clicks.push_back(e.target);
  }
  EXPECT_GE(kinds[RecordedEvent::Kind::Pointer], 4);  // two presses, two releases, the moves between
  EXPECT_GE(kinds[RecordedEvent::Kind::Knob], 3);     // moves within one frame come as one
  EXPECT_EQ(kinds[RecordedEvent::Kind::Key], 1);      // Space: the robber jumps
  EXPECT_EQ(kinds[RecordedEvent::Kind::Screen], 1);
  EXPECT_EQ(clicks, (std::vector<std::string>{"UI/KnockOut", "UI/Vibration"}));
  // The drag walked the robber off his spot.
  const StateSnapshot end = r.stateAt(r.hashes.size() - 1);
  auto root = std::find_if(end.objects.begin(), end.objects.end(), [](auto& o) { return o.key == "Robber/Root"; });
  ASSERT_NE(root, end.objects.end());
  EXPECT_GT(std::hypot(root->values[0], root->values[2]), 1.0f);

  expectIdentical(replay(rec, dir, {"--content", content.string()}), "the window session");
  // The clicks and the key are played back too: without them the replay parts from the recording.
  for (const char* kind : {"click", "key"}) {
    SCOPED_TRACE(kind);
    Json doc = readJson(rec);
    Json kept = Json::array();
    for (const Json& e : doc["events"])
      if (!e.contains(kind)) kept.push_back(e);
    ASSERT_LT(kept.size(), doc["events"].size());
    doc["events"] = kept;
    writeText(dir / "without.json", doc.dump());
    HeistRun without = replay(dir / "without.json", dir, {"--content", content.string()});
    EXPECT_EQ(without.exitCode, 1) << without.out << without.err;
  }
}

// The tools panel in a window: F1 opens it; Delete Save acts between two frames and Save recording writes
// the session so far beside the saved progress. Where its buttons are: the panel's window at (10, 10), a
// title bar of 19 pixels, 8 of padding, rows of 19 pixels 4 apart (Dear ImGui's default style).
TEST(Replay, TheToolsPanelSavesTheSessionSoFar) {
  if (!onPath("Xvfb") || !onPath("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool (scripts/packages.txt)";
  TempDir dir;
  {
    auto store = SaveStore::open(dir / "progress.db");
    store->setInt("money", 77);
  }
  VirtualDisplay x(dir);
  ASSERT_FALSE(x.display.empty()) << readText(dir / "xvfb.log");
  Child game({std::getenv("HEIST_BIN"), "--scene", "scenes/test_flat.json", "--seconds", "5"},
             environment({{"DISPLAY", x.display},
                          {"HEIST_SAVE", (dir / "progress.db").string()},
                          {"HEIST_EVENTS", (dir / "events.jsonl").string()},
                          {"SDL_AUDIODRIVER", "dummy"}}),
             dir / "game.log");
  ASSERT_TRUE(game.started());
  writeText(dir / "panel.sh", R"(set -e
W=$(xdotool search --sync --name 'Island Heist' | head -1)
sleep 0.5
xdotool key --window "$W" F1
sleep 0.5
xdotool mousemove --window "$W" 60 46 click 1
sleep 0.5
xdotool mousemove --window "$W" 60 69 click 1
)");
  const int panel = std::system(("DISPLAY=" + x.display + " bash " + (dir / "panel.sh").string()).c_str());
  ASSERT_EQ(game.wait(), 0) << readText(dir / "game.log");
  ASSERT_EQ(panel, 0);

  std::vector<fs::path> saved;
  if (fs::is_directory(dir / "recordings"))
    for (const auto& e : fs::directory_iterator(dir / "recordings"))
      if (e.path().extension() == ".json") saved.push_back(e.path());
  ASSERT_EQ(saved.size(), 1u) << readText(dir / "game.log");
  const Recording r = Recording::readFile(saved[0]);
  // The session so far, not its end.
  const std::string log = readText(dir / "game.log");
  const size_t ran = log.find("heist: ran ");
  ASSERT_NE(ran, std::string::npos) << log;
  EXPECT_LT(r.frameSeconds.size(), std::stoul(log.substr(ran + 11))) << log;
  size_t deletes = 0;
  for (const RecordedEvent& e : r.events) deletes += e.kind == RecordedEvent::Kind::DeleteSave;
  EXPECT_EQ(deletes, 1u);
  // The progress it started from, before Delete Save emptied it.
  EXPECT_EQ(SaveStore::open(saveCopyPath(saved[0]))->getInt("money"), 77);
  EXPECT_FALSE(SaveStore::open(dir / "progress.db")->hasKey("money"));
  expectIdentical(replay(saved[0], dir), "the session the panel saved");
}

}  // namespace
}  // namespace heist::test
