// A run of the game: the process-wide services (clocks, input, saved progress, random numbers, the wall clock,
// the scene manager), the loop, and what the options add around it (input script, autoplay, trace, dump).
// Owned by runGame, or by a test that wants to look at the scene after the run.
#pragma once

#include "platform/ads/ads_sdk.h"
#include "platform/analytics/analytics_sdk.h"
#include "platform/audio/audio.h"
#include "platform/settings/settings.h"
#include "platform/web/web_opener.h"

#include <fstream>
#include <iosfwd>
#include <memory>
#include <optional>

#include "app/autoplay.h"
#include "app/frame_source.h"
#include "app/input_script.h"
#include "app/options.h"
#include "app/state_dump.h"
#include "platform/input/input.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/services.h"
#include "platform/store/save_store.h"
#include "platform/time/game_loop.h"
#include "platform/time/game_time.h"
#include "platform/time/random.h"
#include "platform/time/wall_clock.h"

namespace heist {

class Runner {
 public:
  Runner(RunOptions options, std::ostream& out, std::ostream& err);
  ~Runner();
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  // Checks the files the options name, opens the saved progress, reads the scene list and loads and starts
  // the scene. A bad option's file is a UsageError, a bad scene file a LoadError, the save file a StoreError.
  void prepare(FrameSource& frames);
  // Runs frames until the limit (--seconds, --frames), the end of the frame source, or requestStop().
  void run();
  // One frame of run(); false once the run is over (the browser's page calls it once per animation frame).
  bool step();
  // Writes the dump and closes the trace.
  void finish();

  // Puts in a player of one's own in place of makeAutoplay()'s (before prepare); it is called as --autoplay's.
  void setAutoplay(std::unique_ptr<Autoplay> autoplay) { autoplay_ = std::move(autoplay); }

  // Safe from a signal handler: the run stops after the frame under way, and finishes as usual.
  static void requestStop();

  Services& services() { return services_; }
  SceneManager& scenes() { return *scenes_; }
  GameLoop& loop() { return *loop_; }
  const GameTime& time() const { return time_; }
  Input& input() { return input_; }

 private:
  bool limitReached() const;
  std::ostream& openOutput(const std::filesystem::path& file, std::ofstream& stream, const char* option);
  std::filesystem::path resolveContent() const;
  std::filesystem::path resolveScene(const std::filesystem::path& content) const;

  RunOptions options_;
  std::ostream& out_;
  std::ostream& err_;
  FrameSource* frames_ = nullptr;

  // The services come first: the scene manager (and every scene) ends before what its behaviours reach.
  GameTime time_;
  Input input_;
  Random random_;
  SystemWallClock systemClock_;
  std::unique_ptr<WallClock> headlessClock_;
  std::unique_ptr<SaveStore> store_;
  std::unique_ptr<Audio> audio_;
  std::unique_ptr<Settings> settings_;
  std::unique_ptr<AdsSdk> ads_;
  std::unique_ptr<AnalyticsSdk> analytics_;
  std::unique_ptr<WebOpener> web_;
  Services services_;
  std::unique_ptr<SceneManager> scenes_;
  std::unique_ptr<GameLoop> loop_;

  std::optional<InputScript> script_;
  std::unique_ptr<Autoplay> autoplay_;
  std::ofstream dumpFile_, traceFile_;
  std::ostream* dumpOut_ = nullptr;
  std::unique_ptr<Trace> trace_;
};

// The whole of "heist [OPTIONS]" after parsing: picks the frame source, runs, writes. Returns the exit code;
// every failure is one message on `err`.
int runGame(const RunOptions& options, std::ostream& out, std::ostream& err);

}  // namespace heist
