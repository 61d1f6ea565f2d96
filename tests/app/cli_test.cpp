// The heist program as a person runs it: help, exit codes and messages, the default scene, the run's length,
// stopping on a signal, and the delete-save command.
#include <chrono>
#include <fcntl.h>
#include <regex>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/store/save_store.h"
#include "support.h"

namespace heist::test {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

TEST(Cli, HelpListsEveryOptionAndCommand) {
  TempDir dir;
  HeistRun run = runHeist({"--help"}, dir);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  for (const char* word :
       {"--scene FILE", "--save FILE", "--content DIR", "--headless", "--seconds N", "--frames N", "--seed N",
        "--input FILE", "--dump FILE", "--trace FILE", "--trace-objects A,B,C", "--trace-every N", "--autoplay",
        "--debug", "--screenshot FILE", "--at SECONDS", "--help", "delete-save"})
    EXPECT_NE(run.out.find(word), std::string::npos) << word;

  HeistRun command = runHeist({"delete-save", "--help"}, dir);
  EXPECT_EQ(command.exitCode, 0);
  EXPECT_NE(command.out.find("Usage: heist delete-save [--save FILE]"), std::string::npos) << command.out;
}

struct Refusal {
  std::vector<std::string> args;
  std::string err;  // all heist says; {dir} stands for the test's folder
};

TEST(Cli, ABadCommandLineOrFileIsRefusedWithExitCode2) {
  TempDir dir;
  const Refusal cases[] = {
      {{"--bogus"}, "heist: unknown option --bogus (see heist --help)\n"},
      {{"--frames", "x"}, "heist: --frames needs a whole number, 0 or more (got \"x\")\n"},
      {{"frob"}, "heist: unknown command \"frob\" (see heist --help)\n"},
      {{"delete-save", "--bogus"}, "heist delete-save: unknown option --bogus (see heist delete-save --help)\n"},
      {{"--headless", "--scene", "{dir}/none.json"}, "heist: --scene {dir}/none.json: no such file\n"},
      {{"--headless", "--scene", "none.json"},
       "heist: --scene none.json: no such file (nor in " HEIST_SOURCE_DIR "/content)\n"},
      {{"--headless", "--content", "{dir}/nowhere"}, "heist: --content {dir}/nowhere: no such folder\n"},
      {{"--headless", "--content", "{dir}"},
       "heist: --content {dir}: the folder has no scenes.json (the scene list)\n"},
      {{"--headless", "--frames", "1", "--dump", "{dir}/no/such/folder/dump.json"},
       "heist: --dump {dir}/no/such/folder/dump.json: cannot write the file (No such file or directory)\n"},
      {{"--headless", "--frames", "1", "--record", "{dir}/no/such/folder/r.json"},
       "heist: --record {dir}/no/such/folder/r.json: no such folder {dir}/no/such/folder\n"},
      {{"--headless", "--frames", "1", "--save", "{dir}/p.start.db", "--record", "{dir}/p.json"},
       "heist: --record {dir}/p.json: would write over the saved progress {dir}/p.start.db\n"},
      {{"replay"}, "heist replay: needs the recording to play: heist replay FILE\n"},
      {{"replay", "{dir}/none.json"}, "heist replay: {dir}/none.json: no such file\n"},
  };
  for (const Refusal& c : cases) {
    std::vector<std::string> args;
    auto fill = [&](std::string s) {
      for (size_t at; (at = s.find("{dir}")) != std::string::npos;) s.replace(at, 5, dir.path().string());
      return s;
    };
    for (const std::string& a : c.args) args.push_back(fill(a));
    SCOPED_TRACE(args.back());
    HeistRun run = runHeist(args, dir);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, fill(c.err));
    EXPECT_EQ(run.out, "");
  }
}

TEST(Cli, AnUnusableSaveFileIsRefusedWithExitCode2) {
  TempDir dir;
  writeText(dir / "file", "");
  // A folder inside a plain file cannot be made.
  HeistRun run = runHeist({"--headless", "--frames", "1", "--save", (dir / "file" / "progress.db").string()}, dir);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err.rfind("heist: ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find((dir / "file" / "progress.db").string()), std::string::npos) << run.err;
}

Json runAndDump(const std::vector<std::string>& args, TempDir& dir, HeistRun* runOut = nullptr) {
  std::vector<std::string> all = args;
  all.insert(all.end(), {"--dump", (dir / "dump.json").string()});
  HeistRun run = runHeist(all, dir);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  if (runOut) *runOut = run;
  return Json::parse(readText(dir / "dump.json"));
}

TEST(Cli, TheFirstSceneOfTheListIsTheDefault) {
  TempDir dir;
  Json dump = runAndDump({"--headless", "--frames", "1", "--content", fixture("content")}, dir);
  EXPECT_EQ(dump["scene"], "plain");
  // A relative --scene is also looked for in the content folder.
  dump = runAndDump({"--headless", "--frames", "1", "--content", fixture("content"), "--scene", "scenes/second.json"},
                    dir);
  EXPECT_EQ(dump["scene"], "second");
  // With neither, the source tree's content.
  dump = runAndDump({"--headless", "--frames", "1"}, dir);
  EXPECT_EQ(dump["scene"], "island");  // the island is build index 0
}

struct Length {
  std::vector<std::string> args;
  int frames;
};

TEST(Cli, ARunLastsTheGameTimeAsked) {
  TempDir dir;
  const Length cases[] = {
      {{"--frames", "0"}, 0},      {{"--frames", "7"}, 7},      {{"--seconds", "0"}, 0},   {{"--seconds", "0.5"}, 30},
      {{"--seconds", "0.51"}, 31}, {{"--seconds", "0.001"}, 1}, {{"--seconds", "2"}, 120}, {{"--seconds", "10"}, 600},
  };
  for (const Length& c : cases) {
    SCOPED_TRACE(c.args.back());
    std::vector<std::string> args = {"--headless", "--scene", fixture("plain.json")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    HeistRun run;
    Json dump = runAndDump(args, dir, &run);
    EXPECT_EQ(dump["frame"], c.frames);
    EXPECT_NEAR(dump["time"].get<double>(), c.frames / 60.0, 1e-5);
  }
}

TEST(Cli, ARunEndsWithOneLineOfWhatItDid) {
  TempDir dir;
  HeistRun run = runHeist({"--headless", "--seconds", "0.5", "--scene", fixture("plain.json"), "--dump", "-"}, dir);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "heist: ran 30 frames, 0.5 s of game time, scene \"plain\"\n");
  // The dump alone is on standard output.
  EXPECT_EQ(Json::parse(run.out)["frame"], 30);
}

TEST(Cli, WithADisplayThatCannotBeOpenedTheRunGoesHeadlessAndSaysSo) {
  TempDir dir;
  HeistRun run = runHeist({"--frames", "1", "--scene", fixture("plain.json")}, dir, {{"DISPLAY", ":99"}});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err.rfind("heist: no window (", 0), 0u) << run.err;
  EXPECT_NE(run.err.find("); running headless\n"), std::string::npos) << run.err;
  HeistRun quiet =
      runHeist({"--headless", "--frames", "1", "--scene", fixture("plain.json")}, dir, {{"DISPLAY", ":99"}});
  EXPECT_EQ(quiet.err.find("no window"), std::string::npos) << quiet.err;
}

// --screenshot with no display (or with --headless) draws offscreen: the picture is written and the run ends
// after it when no other limit is given.
TEST(Cli, AScreenshotIsDrawnOffscreenWhenThereIsNoWindow) {
  TempDir dir;
  for (std::vector<std::string> extra : {std::vector<std::string>{"--headless"}, std::vector<std::string>{}}) {
    std::vector<std::string> args = {"--screenshot", (dir / "s.png").string(), "--at", "0.5",
                                     "--scene",      fixture("plain.json")};
    args.insert(args.end(), extra.begin(), extra.end());
    std::filesystem::remove(dir / "s.png");
    HeistRun run = runHeist(args, dir);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string png = readText(dir / "s.png");
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_NE(run.err.find("ran 30 frames"), std::string::npos) << run.err;
  }
  // A folder that cannot be made is the option's fault, named.
  writeText(dir / "file", "");
  HeistRun bad =
      runHeist({"--screenshot", (dir / "file" / "s.png").string(), "--at", "0", "--scene", fixture("plain.json")}, dir);
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_NE(bad.err.find("--screenshot: screenshot " + (dir / "file" / "s.png").string()), std::string::npos)
      << bad.err;
}

// A run without a limit goes on until stopped; SIGTERM ends it after the frame under way, and the dump is still
// written.
TEST(Cli, ASignalEndsAnEndlessRunCleanly) {
  TempDir dir;
  std::string bin = std::getenv("HEIST_BIN");
  std::vector<std::string> words = {bin,
                                    "--headless",
                                    "--scene",
                                    fixture("plain.json"),
                                    "--dump",
                                    (dir / "dump.json").string(),
                                    "--trace",
                                    (dir / "trace.jsonl").string(),
                                    "--trace-objects",
                                    "Main"};
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::string save = "HEIST_SAVE=" + (dir / "progress.db").string();
  std::string events = "HEIST_EVENTS=" + (dir / "events.jsonl").string();  // no HOME: no data folder of its own
  char* envp[] = {save.data(), events.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, (dir / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, bin.c_str(), &actions, nullptr, argv.data(), envp), 0);
  posix_spawn_file_actions_destroy(&actions);
  // The trace fills as frames go by: once it has lines, the run is under way (and listens for signals).
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  auto traced = [&] {
    std::error_code ec;
    auto size = fs::file_size(dir / "trace.jsonl", ec);
    return !ec && size > 0;
  };
  while (!traced() && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << readText(dir / "err.txt");
  Json dump = Json::parse(readText(dir / "dump.json"));
  EXPECT_GT(dump["frame"].get<int>(), 0);
}

TEST(Cli, DeleteSaveErasesTheProgressAndSaysWhere) {
  TempDir dir;
  fs::path file = dir / "mine.db";
  {
    auto store = SaveStore::open(file);
    store->setInt("lvl", 4);
    store->setInt("money", 1200);
  }
  HeistRun run = runHeist({"delete-save", "--save", file.string()}, dir);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "Deleted the saved progress in " + fs::absolute(file).string() + "\n");
  {
    auto store = SaveStore::open(file);
    EXPECT_FALSE(store->hasKey("lvl"));
    EXPECT_FALSE(store->hasKey("money"));
  }
  // Without --save: $HEIST_SAVE.
  {
    auto store = SaveStore::open(dir / "progress.db");
    store->setInt("lvl", 2);
  }
  HeistRun byEnv = runHeist({"delete-save"}, dir);
  EXPECT_EQ(byEnv.exitCode, 0) << byEnv.err;
  EXPECT_EQ(byEnv.out, "Deleted the saved progress in " + fs::absolute(dir / "progress.db").string() + "\n");
  EXPECT_FALSE(SaveStore::open(dir / "progress.db")->hasKey("lvl"));
}

}  // namespace
}  // namespace heist::test

namespace heist::test {
namespace {

// A user's settings file of the wrong form stops the start (exit code 1) with the file and the setting; numbers
// past the parser or a setting's range are refused like any other wrong value, and only a regular file is read.
TEST(Cli, BadUserSettingsAreRefusedWithTheFileAndTheSetting) {
  TempDir dir;
  const fs::path file = dir / "settings.json";
  const struct {
    const char* what;
    std::string text;     // "" makes the settings file a folder
    std::string message;  // after "heist: settings file FILE"
  } cases[] = {
      {"a number past the parser", R"({"adNetwork": {"fillRate": 1e400}})", ":1:28: the number 1e400 is too large"},
      {"a share past a float", R"({"adNetwork": {"fillRate": 1e39}})",
       ": setting adNetwork.fillRate: expected a number from 0 to 1, not 1e+39"},
      {"a seed past 64 bits", R"({"adNetwork": {"seed": 18446744073709551616}})",
       ": setting adNetwork.seed: expected a whole number of 0 or more"},
      {"a latency below 0", R"({"adNetwork": {"loadLatency": -0.5}})",
       ": setting adNetwork.loadLatency: expected a number from 0 to 3600, not -0.5"},
      {"nested past the limit", "{\"network\": " + std::string(70, '[') + std::string(70, ']') + "}",
       ":1:76: lists and objects nest more than 64 deep"},
      {"a folder", "", ": not a regular file (folders, devices and pipes are never read)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(file);
    if (c.text.empty())
      fs::create_directory(file);
    else
      writeText(file, c.text);
    HeistRun run = runHeist({"--headless", "--frames", "1"}, dir, {{"HEIST_SETTINGS", file.string()}});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "heist: settings file " + file.string() + c.message + "\n");
  }
}

}  // namespace
}  // namespace heist::test

namespace heist::test {
namespace {

// The soak command plays on a save of its own (the player's is never made or touched) and prints resident
// memory at each report and at the end. What the figures must be is for a person reading a long soak to judge:
// here only that the command does what it says.
TEST(Cli, SoakReportsResidentMemoryAndLeavesThePlayersSaveAlone) {
  TempDir dir;
  HeistRun run = runHeist({"soak", "--hours", "0.02", "--every", "0.5"}, dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::string> lines;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_GE(lines.size(), 4u) << run.out;
  const std::regex report(R"(soak: [0-9.]+ h of play: [0-9.]+ MiB resident \([0-9]+ scene loads\))");
  for (size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_TRUE(std::regex_match(lines[i], report)) << lines[i];
  EXPECT_TRUE(std::regex_match(
      lines.back(),
      std::regex(
          R"(soak: 0\.02 h of play: [0-9.]+ MiB resident at the start, [0-9.]+ MiB at the end \([+-][0-9.]+ MiB\))")))
      << lines.back();
  EXPECT_FALSE(fs::exists(dir / "progress.db")) << "the player's save was never opened";
  EXPECT_FALSE(fs::exists(dir / "events.jsonl")) << "nor the player's events file";
}

}  // namespace
}  // namespace heist::test
