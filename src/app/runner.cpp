#include "app/runner.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <iostream>
#include <random>

#include "app/content_digest.h"
#include "app/seconds_text.h"
#include "platform/ads/simulated_ads_sdk.h"
#include "platform/analytics/events_file.h"
#include "platform/scene/load_context.h"

namespace heist {

namespace fs = std::filesystem;

namespace {

volatile std::sig_atomic_t gStop = 0;

extern "C" void onStopSignal(int) { gStop = 1; }

// Game times are sums of float frame lengths: --seconds 0.5 ends with frame 30, not 31.
constexpr double kTimeSlack = 1e-7;

bool isFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

fs::path programFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe.parent_path();
}

}  // namespace

Runner::Runner(RunOptions options, std::ostream& out, std::ostream& err)
    : options_(std::move(options)), out_(out), err_(err) {}

Runner::~Runner() {
  // The scene's behaviours end before the services they use.
  input_.setObserver(nullptr);
  loop_.reset();
  scenes_.reset();
}

void Runner::requestStop() { gStop = 1; }

fs::path Runner::findContent(const std::optional<fs::path>& given) {
  if (given) {
    const fs::path& dir = *given;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) throw UsageError("--content " + dir.string() + ": no such folder");
    if (!isFile(dir / "scenes.json"))
      throw UsageError("--content " + dir.string() + ": the folder has no scenes.json (the scene list)");
    return dir;
  }
  std::vector<fs::path> tried;
#ifdef HEIST_SOURCE_DIR
  tried.push_back(fs::path(HEIST_SOURCE_DIR) / "content");
#endif
  if (fs::path here = programFolder(); !here.empty()) tried.push_back(here / "content");
  for (const fs::path& dir : tried)
    if (isFile(dir / "scenes.json")) return dir;
  std::string where;
  for (const fs::path& dir : tried) where += (where.empty() ? "" : " or ") + dir.string();
  throw UsageError("cannot find the game's content (no scenes.json in " + where + "); give --content DIR");
}

fs::path Runner::resolveScene(const fs::path& content) const {
  const fs::path& scene = *options_.scene;
  if (isFile(scene)) return scene;
  // "--scene scenes/island.json" also finds the file in the content folder.
  if (scene.is_relative() && isFile(content / scene)) return content / scene;
  // "--scene levels" names a scene of the scene list, as the game's controls load it.
  if (scene.is_relative() && !scene.has_extension() && !scene.has_parent_path())
    for (const fs::path& listed : SceneManager::readSceneList(content / "scenes.json"))
      if (listed.stem() == scene) return listed;
  throw UsageError("--scene " + scene.string() + ": no such file" +
                   (scene.is_relative() ? " (nor in " + content.string() + ")" : std::string()));
}

std::ostream& Runner::openOutput(const fs::path& file, std::ofstream& stream, const char* option) {
  if (file == "-") return out_;
  stream.open(file, std::ios::binary | std::ios::trunc);
  if (!stream)
    throw UsageError(std::string(option) + " " + file.string() + ": cannot write the file (" + std::strerror(errno) +
                     ")");
  return stream;
}

void Runner::prepare(FrameSource& frames) {
  frames_ = &frames;
  gStop = 0;

  // Everything the command line names is checked before anything starts: a bad option fails at once.
  fs::path content = findContent(options_.content);
  std::optional<fs::path> sceneFile;
  if (options_.scene) sceneFile = resolveScene(content);
  if (options_.input) {
    if (!isFile(*options_.input)) throw UsageError("--input " + options_.input->string() + ": no such file");
    try {
      script_ = InputScript::readFile(*options_.input);
    } catch (const LoadError& e) {
      throw UsageError(std::string("--input: ") + e.what());
    }
  }
  // Where the events go is settled first: without a data folder the run stops before it makes any file.
  const fs::path eventsFile = pinned_.events ? *pinned_.events : defaultEventsPath();
  // The save is this game's alone for the whole run: a second game on it stops here, before it writes a thing.
  store_ = SaveStore::open(options_.save ? *options_.save : defaultSavePath(), err_);
  if (options_.dump) dumpOut_ = &openOutput(*options_.dump, dumpFile_, "--dump");
  if (options_.record) {
    // Written at the end of the run: a folder that is not there fails now, not after the session; and
    // neither the recording nor its copy of the progress may land on the progress itself.
    const fs::path folder = fs::absolute(*options_.record).parent_path();
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
      throw UsageError("--record " + options_.record->string() + ": no such folder " + folder.string());
    for (const fs::path& p : {*options_.record, saveCopyPath(*options_.record)})
      if (fs::weakly_canonical(p, ec) == fs::weakly_canonical(store_->path(), ec))
        throw UsageError("--record " + options_.record->string() + ": would write over the saved progress " +
                         store_->path().string());
  }
  if (options_.trace)
    trace_ = std::make_unique<Trace>(openOutput(*options_.trace, traceFile_, "--trace"), options_.traceObjects,
                                     options_.traceEvery);

  // The services, one set for the process.
  const uint64_t seed = options_.seed ? *options_.seed : frames.headless() ? 1 : std::random_device{}();
  random_.seed(seed);
  services_.time = &time_;
  services_.input = &input_;
  services_.store = store_.get();
  // Sound: a device in a window; headless runs stay silent but still log what would have played.
  AudioClips::library().setDirectory(content / "sounds");
  Audio::Options audioOptions;
  audioOptions.openDevice = !frames.headless();
  audio_ = std::make_unique<Audio>(audioOptions);
  services_.audio = audio_.get();
  services_.random = &random_;
  // The wall clock moves with real time from the moment the run starts: in a window that is the wall's own
  // pace, headless it is game time. Either way what the game times on it (the spacing of ads) comes out the
  // same when the session is replayed with the same frame lengths.
  const auto now = std::chrono::system_clock::now();
  const int64_t wallStart = pinned_.wallClockStart
                                ? *pinned_.wallClockStart
                                : std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  wallClock_ = std::make_unique<GameFollowingWallClock>(
      time_.realTime, WallTime(std::chrono::duration_cast<WallTime::duration>(std::chrono::milliseconds(wallStart))));
  WallClock* clock = wallClock_.get();
  services_.wallClock = clock;
  std::vector<fs::path> sceneList = SceneManager::readSceneList(content / "scenes.json");
  // Settings (the ads SDK key, ad units, privacy address), then the ads, analytics and web services.
  std::optional<fs::path> userSettings;
  // A missing user file means none; anything else that stands there is read, so that a folder or a device
  // in its place is reported rather than passed over.
  std::error_code noFile;
  if (std::optional<fs::path> user = userSettingsPath();
      pinned_.userSettings && user && fs::exists(fs::symlink_status(*user, noFile)))
    userSettings = user;
  settings_ = std::make_unique<Settings>(Settings::load(content / "settings.json", userSettings));
  ads_ = std::make_unique<SimulatedAdsSdk>(settings_->adNetwork);
  analytics_ = std::make_unique<EventsFileAnalytics>(eventsFile, *clock, err_);
  if (pinned_.network)
    web_ = std::make_unique<RecordingWebOpener>(*pinned_.network);
  else if (frames.headless())
    web_ = std::make_unique<RecordingWebOpener>(settings_->fixedNetwork.value_or(NetworkReachability::LocalNetwork));
  else
    web_ = std::make_unique<SdlWebOpener>(settings_->fixedNetwork);
  services_.settings = settings_.get();
  services_.ads = ads_.get();
  services_.analytics = analytics_.get();
  services_.web = web_.get();
  scenes_ = std::make_unique<SceneManager>(services_, std::move(sceneList));
  services_.headless = frames.headless();
  services_.debugDraw = options_.debug;

  loop_ = std::make_unique<GameLoop>(services_, *scenes_);
  loop_->realTimeFollowsGameTime = frames.realTimeFollowsGameTime();
  loop_->readDevices = [this] {
    if (recorder_) recorder_->frameInputBegins();
    frames_->readDevices(input_);
    if (script_) script_->applyDue(time_.time, input_);
    if (autoplay_ && scenes_->current()) autoplay_->beforeFrame(*scenes_->current(), input_, time_);
  };
  if (!frames.headless()) loop_->draw = [this](Scene& scene) { frames_->present(scene); };
  if (options_.autoplay && !autoplay_) autoplay_ = makeAutoplay(services_, err_);

  // A recording starts from the progress as it was before the scene's first hooks wrote to it.
  // A window a player plays keeps one in memory for the tools panel's Save recording.
  const bool played = !frames.headless() && !frames.gameTimed();
  hashEvery_ = options_.hashEvery.value_or(options_.record || played ? 60 : 0);
  if (options_.record || played) startRecording(content, sceneFile, seed, wallStart);
  if (recorder_) {
    std::error_code ec;
    recorder_->setUserSettings(userSettings && fs::exists(*userSettings, ec));
  }

  frames.open(services_);
  if (sceneFile)
    scenes_->loadFile(*sceneFile);
  else
    scenes_->load(0);
  if (recorder_) recorder_->setScene(scenes_->current()->name());

  if (script_) {
    try {
      script_->checkTaps(*scenes_->current());
    } catch (const LoadError& e) {
      throw UsageError(std::string("--input: ") + e.what());
    }
  }
  if (trace_) {
    std::vector<std::string> missing = trace_->missing(*scenes_->current());
    if (!missing.empty()) {
      std::string list;
      for (const std::string& m : missing) list += (list.empty() ? "\"" : ", \"") + m + "\"";
      throw UsageError("--trace-objects: the scene \"" + scenes_->current()->name() + "\" has no object " + list +
                       " (give a path such as Parent/Child, or a name)");
    }
  }
  // Frame 0: the state the run starts from.
  std::string hash;
  hashFrame(&hash);
  if (trace_) trace_->frame(*scenes_->current(), time_, hash);
}

void Runner::startRecording(const fs::path& content, const std::optional<fs::path>& sceneFile, uint64_t seed,
                            int64_t wallStart) {
  RecordingHeader h;
  h.seed = seed;
  h.content = contentDigest(content, sceneFile);
  if (sceneFile) h.sceneFile = sceneInContent(content, *sceneFile).generic_string();
  startSave_ = store_->entries();
  h.save = hashText(hashSave(startSave_));
  h.hashEvery = hashEvery_ ? hashEvery_ : 60;
  hashEvery_ = h.hashEvery;
  h.wallClockStart = wallStart;
  h.network = networkReachabilityName(web_->reachability());
  h.source = frames_->headless() ? "headless" : "window";
  recorder_ = std::make_unique<Recorder>(std::move(h), startSave_, time_);
  input_.setObserver(recorder_.get());
  frames_->attachRecorder(*recorder_, [this] { return saveRecording(); });
}

bool Runner::hashFrame(std::string* hashOut) {
  if (hashEvery_ == 0 || time_.frameCount % hashEvery_ != 0 || scenes_->current() == nullptr) return true;
  StateSnapshot snapshot = takeSnapshot(*scenes_->current(), store_.get());
  std::string hash = hashText(hashSnapshot(snapshot));
  if (recorder_) recorder_->hash(snapshot, hash);
  if (hashOut) *hashOut = hash;
  return onHash ? onHash(snapshot, hash) : true;
}

std::string Runner::saveRecording() {
  if (!recorder_) return "this run keeps no recording";
  fs::path file;
  if (options_.record) {
    file = *options_.record;
  } else {
    // Beside the saved progress, in a folder of its own, named by the moment it was saved.
    const std::time_t now = std::time(nullptr);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
    fs::path folder = store_->path().parent_path() / "recordings";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return "cannot make the folder " + folder.string() + " (" + ec.message() + ")";
    file = folder / (std::string("session-") + stamp + ".json");
    // A second one within the same second is a file of its own.
    for (int n = 2; fs::exists(file, ec); ++n)
      file = folder / (std::string("session-") + stamp + "-" + std::to_string(n) + ".json");
  }
  try {
    recorder_->write(file);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "recording saved to " + file.string();
}

bool Runner::limitReached() const {
  if (options_.frames && time_.frameCount >= *options_.frames) return true;
  if (options_.seconds && time_.time + kTimeSlack >= *options_.seconds) return true;
  return false;
}

void Runner::run() {
  while (step()) {
  }
}

bool Runner::step() {
  if (limitReached() || gStop != 0) return false;
  std::optional<float> seconds = frames_->nextFrame();
  if (!seconds) return false;
  if (recorder_) recorder_->frameBegins(*seconds);
  loop_->frame(*seconds);
  if (recorder_) recorder_->frameEnds();
  Scene* scene = scenes_->current();
  if (scene == nullptr) return false;
  if (autoplay_) autoplay_->afterFrame(*scene, time_);
  std::string hash;
  const bool goOn = hashFrame(&hash);
  if (trace_) trace_->frame(*scene, time_, hash);
  return goOn;
}

void Runner::finish() {
  if (trace_) {
    std::ostream& out = options_.trace == fs::path("-") ? out_ : traceFile_;
    out.flush();
    if (!out) throw std::runtime_error("could not write the whole trace to " + options_.trace->string());
  }
  if (dumpOut_) {
    *dumpOut_ << dumpState(*scenes_->current(), time_).dump(2) << "\n";
    dumpOut_->flush();
    if (!*dumpOut_) throw std::runtime_error("could not write the dump to " + options_.dump->string());
  }
  traceFile_.close();
  dumpFile_.close();
  if (recorder_ && options_.record) {
    try {
      recorder_->write(*options_.record);
    } catch (const std::exception& e) {
      throw UsageError(std::string("--record: ") + e.what());
    }
    err_ << "heist: recording written to " << options_.record->string() << "\n";
  }
}

int runGame(const RunOptions& options, std::ostream& out, std::ostream& err) {
  try {
    std::unique_ptr<FrameSource> frames = makeFrameSource(options, err);
    if (options.screenshot && frames->headless())
      throw UsageError("--screenshot needs the window build; this run is headless");
    Runner runner(options, out, err);
    runner.prepare(*frames);
    // Ctrl-C or a kill ends the run after the frame under way; the dump and trace are still written.
    auto oldInt = std::signal(SIGINT, onStopSignal);
    auto oldTerm = std::signal(SIGTERM, onStopSignal);
    runner.run();
    std::signal(SIGINT, oldInt);
    std::signal(SIGTERM, oldTerm);
    runner.finish();
    err << "heist: ran " << runner.time().frameCount << " frames, " << secondsText(runner.time().time)
        << " s of game time, scene \"" << runner.scenes().current()->name() << "\"\n";
    return 0;
  } catch (const UsageError& e) {
    err << "heist: " << e.what() << "\n";
    return 2;
  } catch (const StoreError& e) {
    err << "heist: " << e.what() << "\n";
    return 2;
  } catch (const LoadError& e) {
    err << "heist: " << e.what() << "\n";
    return 1;
  } catch (const SettingsError& e) {
    err << "heist: " << e.what() << "\n";
    return 1;
  } catch (const AnalyticsFileError& e) {
    err << "heist: " << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    err << "heist: the run failed: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace heist
