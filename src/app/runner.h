// A run of the game: the process-wide services (clocks, input, saved progress, random numbers, the wall clock,
// the scene manager), the loop, and what the options add around it (input script, autoplay, trace, dump).
// Owned by runGame, or by a test that wants to look at the scene after the run.
#pragma once

#include <fstream>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>

#include "app/autoplay.h"
#include "app/frame_source.h"
#include "app/input_script.h"
#include "app/options.h"
#include "app/recorder.h"
#include "app/state_dump.h"
#include "platform/ads/ads_sdk.h"
#include "platform/analytics/analytics_sdk.h"
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/services.h"
#include "platform/settings/settings.h"
#include "platform/store/save_store.h"
#include "platform/time/game_loop.h"
#include "platform/time/game_time.h"
#include "platform/time/random.h"
#include "platform/time/wall_clock.h"
#include "platform/web/web_opener.h"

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

  // What a replay pins to the recording's values in place of the machine's (set before prepare).
  struct Pinned {
    std::optional<int64_t> wallClockStart;        // milliseconds since 1970
    std::optional<NetworkReachability> network;   // the network's reachability
    std::optional<std::filesystem::path> events;  // the analytics events file
    bool userSettings = true;                     // false: the content's settings alone, whatever the user has
  };
  void pin(Pinned pinned) { pinned_ = std::move(pinned); }
  // Told of every state hash (--hash-every, --record, a replay), after the frame it is taken at; returns
  // false to stop the run there.
  std::function<bool(const StateSnapshot& snapshot, const std::string& hash)> onHash;

  // The session's recorder: with --record, and in a window (for the tools panel's Save recording).
  Recorder* recorder() { return recorder_.get(); }
  // Writes the recording so far to --record's file, else to a new file in the user's data folder; says where,
  // or why not.
  std::string saveRecording();

  // The content folder: --content's (checked), else the source tree's, else next to the program. UsageError
  // when there is none.
  static std::filesystem::path findContent(const std::optional<std::filesystem::path>& given);

  // Safe from a signal handler: the run stops after the frame under way, and finishes as usual.
  static void requestStop();

  Services& services() { return services_; }
  SceneManager& scenes() { return *scenes_; }
  GameLoop& loop() { return *loop_; }
  const GameTime& time() const { return time_; }
  Input& input() { return input_; }

 private:
  bool limitReached() const;
  void startRecording(const std::filesystem::path& content, const std::optional<std::filesystem::path>& sceneFile,
                      uint64_t seed, int64_t wallStart);
  // The state hash after the frame, when one is due; false when onHash stops the run.
  bool hashFrame(std::string* hashOut);
  std::ostream& openOutput(const std::filesystem::path& file, std::ofstream& stream, const char* option);
  std::filesystem::path resolveScene(const std::filesystem::path& content) const;

  RunOptions options_;
  std::ostream& out_;
  std::ostream& err_;
  FrameSource* frames_ = nullptr;

  // The services come first: the scene manager (and every scene) ends before what its behaviours reach.
  GameTime time_;
  Input input_;
  Random random_;
  std::unique_ptr<WallClock> wallClock_;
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
  Pinned pinned_;
  uint64_t hashEvery_ = 0;  // 0: no hashes
  SaveEntries startSave_;
  std::unique_ptr<Recorder> recorder_;
};

// The whole of "heist [OPTIONS]" after parsing: picks the frame source, runs, writes. Returns the exit code;
// every failure is one message on `err`.
int runGame(const RunOptions& options, std::ostream& out, std::ostream& err);

}  // namespace heist
