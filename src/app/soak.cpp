// "heist soak": the built-in player plays the game headless for hours of game time while resident memory is
// reported every hour of play, so that a long session can be seen to stay flat (rounds, scene reloads, renewals,
// analytics events and the saved progress all come round many times). It plays on a save and an events file of
// its own in a private temporary folder, so the player's progress is never touched.
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <stdlib.h>
#include <unistd.h>

#include "app/commands.h"
#include "app/frame_source.h"
#include "app/option_table.h"
#include "app/options.h"
#include "app/runner.h"

namespace heist {

namespace fs = std::filesystem;

namespace {

// Resident memory of this process in MiB, from /proc/self/statm (pages resident, the second number).
double residentMiB() {
  std::ifstream statm("/proc/self/statm");
  long pagesTotal = 0, pagesResident = 0;
  statm >> pagesTotal >> pagesResident;
  return static_cast<double>(pagesResident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Headless frames that report memory each time a report's worth of game time has been played.
class SoakFrames final : public FrameSource {
 public:
  SoakFrames(uint64_t framesPerReport, std::ostream& out, const SceneManager* const* scenes)
      : every_(framesPerReport), out_(out), scenes_(scenes) {}
  bool headless() const override { return true; }
  std::optional<float> nextFrame() override {
    if (frames_ > 0 && frames_ % every_ == 0) report();
    ++frames_;
    return HeadlessFrames::kFrameSeconds;
  }
  void report() {
    const double mib = residentMiB();
    if (first_ < 0) first_ = mib;
    last_ = mib;
    const double hours = static_cast<double>(frames_) / (60.0 * 3600.0);
    out_ << "soak: " << std::fixed << std::setprecision(2) << hours << " h of play: " << std::setprecision(1) << mib
         << " MiB resident";
    if (*scenes_) out_ << " (" << (*scenes_)->loads() << " scene loads)";
    out_ << std::endl;
  }
  double first() const { return first_; }
  double last() const { return last_; }

 private:
  uint64_t every_;
  std::ostream& out_;
  const SceneManager* const* scenes_;
  uint64_t frames_ = 0;
  double first_ = -1.0, last_ = -1.0;
};

// A stream that drops what it is given: the autoplay's line per round would otherwise pile up for hours.
class NullBuffer final : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
};

}  // namespace

int runSoak(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  double hours = 6.0;
  double everyMinutes = 60.0;
  std::optional<fs::path> content;
  std::optional<uint64_t> seed;
  bool help = false;
  std::vector<OptionSpec> table = {
      {"--hours", "H", "hours of game time to play (default: 6; may have a fraction)",
       [&](const std::string& v) { hours = parseSeconds("--hours", v); }},
      {"--every", "MINUTES", "game minutes between reports (default: 60)",
       [&](const std::string& v) { everyMinutes = parseSeconds("--every", v); }},
      {"--content", "DIR", "the game's content folder (default: the source tree's content/)",
       [&](const std::string& v) { content = parseNonEmpty("--content", v, "a folder"); }},
      {"--seed", "N", "seed the game's random numbers (default: 1)",
       [&](const std::string& v) { seed = parseCount("--seed", v); }},
      {"--help", "", "show this help", [&](const std::string&) { help = true; }},
  };
  parseOptions(table, args, "heist soak");
  if (help) {
    out << "Usage: heist soak [--hours H] [--every MINUTES] [--content DIR] [--seed N]\n\n"
           "Plays the game headless with the built-in player for hours of game time and reports resident memory\n"
           "every hour of play. Plays on a save of its own; the player's progress is never touched.\n\nOptions:\n";
    printOptions(table, out);
    return 0;
  }
  if (!(hours > 0)) throw UsageError("--hours needs a number of hours above 0");
  const uint64_t every = static_cast<uint64_t>(everyMinutes * 60.0 * 60.0);
  if (every == 0) throw UsageError("--every needs a number of game minutes above 0");

  std::string pattern = (fs::temp_directory_path() / "heist-soak-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw UsageError("cannot make a private folder for the soak's save");
  const fs::path dir = pattern;
  struct Remove {
    fs::path dir;
    ~Remove() {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  } remove{dir};

  // The soak's events go beside its save, never into the player's data folder.
  setenv("HEIST_EVENTS", (dir / "events.jsonl").c_str(), 1);
  RunOptions options;
  options.headless = true;
  options.autoplay = true;
  options.seconds = hours * 3600.0;
  options.save = dir / "progress.db";
  options.content = content;
  options.seed = seed ? *seed : 1;
  NullBuffer nothing;
  std::ostream quiet(&nothing);
  const SceneManager* scenes = nullptr;
  SoakFrames frames(every, out, &scenes);
  int code = 0;
  {
    Runner runner(options, quiet, err);
    try {
      runner.prepare(frames);
    } catch (const LoadError& e) {
      err << "heist soak: " << e.what() << "\n";
      return 1;
    }
    scenes = &runner.scenes();
    frames.report();
    runner.run();
    frames.report();
    runner.finish();
    scenes = nullptr;
  }
  out << "soak: " << std::fixed << std::setprecision(2) << hours << " h of play: " << std::setprecision(1)
      << frames.first() << " MiB resident at the start, " << frames.last() << " MiB at the end (" << std::showpos
      << frames.last() - frames.first() << std::noshowpos << " MiB)" << std::endl;
  return code;
}

}  // namespace heist
