// "heist replay FILE": plays a recording headless from the start it names (its content, scene, seed and
// starting progress) with its frame lengths and input, and compares the state hash wherever the recording
// has one. Says "identical" (exit 0), or the first frame that differs with the objects that differ most
// (exit 1); a recording of other content, or one whose copy of the progress is missing or altered, is refused
// (exit 2). The recording and its copy of the progress are only read.
#include <cstdlib>
#include <iomanip>
#include <map>
#include <ostream>
#include <sstream>

#include "app/commands.h"
#include "app/content_digest.h"
#include "app/option_table.h"
#include "app/options.h"
#include "app/recording.h"
#include "app/replay_frames.h"
#include "app/runner.h"
#include "platform/scene/load_context.h"
#include "platform/settings/settings.h"
#include "platform/store/save_store.h"

namespace heist {

namespace fs = std::filesystem;

namespace {

// A folder of the replay's own for its copy of the progress and its analytics events, removed afterwards.
class ScratchFolder {
 public:
  // mkdtemp fills in the six X's in place and makes the folder, so the pattern must be a writable
  // string and holds the real name only after the call. A failure throws, and then the destructor
  // does not run.
  ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "heist-replay-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder for the replay");
    path_ = pattern;
  }
  // The error_code form keeps a failed removal from throwing out of a destructor; the failure is
  // dropped.
  ~ScratchFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Finds the value whose name is the text the header holds. An unknown name gives nothing, and
// Runner::prepare then takes the network fixed in the settings, or LocalNetwork if they fix none.
std::optional<NetworkReachability> reachabilityNamed(const std::string& name) {
  for (NetworkReachability r :
       {NetworkReachability::NotReachable, NetworkReachability::Carrier, NetworkReachability::LocalNetwork})
    if (name == networkReachabilityName(r)) return r;
  return std::nullopt;
}

// Three significant digits, not three decimals: 0.012345 comes out as 0.0123, and 1234.5 as
// 1.23e+03.
std::string number(double v) {
  std::ostringstream s;
  s << std::setprecision(3) << v;
  return s.str();
}

// Joins both sides in one map ordered by key, so a key that only one side has is still listed:
// recorded 5 and not replayed at all reads "recorded 5, replayed absent".
void describeSave(const SaveEntries& recorded, const SaveEntries& replayed, std::ostream& out) {
  std::map<std::string, std::pair<std::optional<int32_t>, std::optional<int32_t>>> keys;
  for (const auto& [k, v] : recorded) keys[k].first = v;
  for (const auto& [k, v] : replayed) keys[k].second = v;
  for (const auto& [k, v] : keys) {
    if (v.first == v.second) continue;
    auto text = [](const std::optional<int32_t>& x) { return x ? std::to_string(*x) : std::string("absent"); };
    out << "  saved progress \"" << k << "\": recorded " << text(v.first) << ", replayed " << text(v.second) << "\n";
  }
}

// Prints from the front and does not sort, so the ranking is the one the caller's list already
// has. With 7 differences and a limit of 5 the heading says "5 of 7".
void describeObjects(const std::vector<ObjectDifference>& diffs, size_t most, std::ostream& out) {
  if (diffs.empty()) return;
  out << "  the objects that differ most (" << std::min(most, diffs.size()) << " of " << diffs.size() << "):\n";
  for (size_t i = 0; i < diffs.size() && i < most; ++i) {
    const ObjectDifference& d = diffs[i];
    out << "    " << d.key << ": ";
    // An object that only one side has is settled first, as there are no two states to measure
    // against each other.
    if (d.missing)
      out << "in the recording, not in the replay";
    else if (d.extra)
      out << "in the replay, not in the recording";
    else {
      std::vector<std::string> parts;
      if (d.activeDiffers)
        parts.push_back(d.activeInRecording ? "active in the recording, inactive in the replay"
                                            : "inactive in the recording, active in the replay");
      if (d.position > 0) parts.push_back("position off by " + number(d.position) + " units");
      if (d.rotation > 0) parts.push_back("rotation by " + number(d.rotation) + " degrees");
      if (d.velocity > 0) parts.push_back("velocity by " + number(d.velocity) + " units/s");
      if (d.angularVelocity > 0) parts.push_back("angular velocity by " + number(d.angularVelocity) + " degrees/s");
      // The object is in the list although none of the measures above is over zero, so the line
      // says so instead of ending at the colon.
      if (parts.empty()) parts.push_back("differs in the last bits of its numbers");
      for (size_t k = 0; k < parts.size(); ++k) out << (k ? ", " : "") << parts[k];
    }
    out << "\n";
  }
}

}  // namespace

// Works in stages: options, checks of the recording against the content and the progress, a
// headless run with everything pinned to the header, then the verdict. A refusal leaves as a
// UsageError; the function itself returns only 0 or 1.
int runReplay(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::optional<fs::path> content, dump;
  uint64_t most = 5;
  bool help = false;
  std::vector<OptionSpec> table = {
      {"--content", "DIR", "the game's content folder (default: the source tree's content/)",
       [&](const std::string& v) { content = parseNonEmpty("--content", v, "a folder"); }},
      {"--objects", "N", "how many of the objects that differ most to name (default: 5)",
       [&](const std::string& v) { most = parsePositiveCount("--objects", v); }},
      {"--dump", "FILE", "write the state of the scene where the replay ends (- for standard output)",
       [&](const std::string& v) { dump = parseNonEmpty("--dump", v, "a file name"); }},
      {"--help", "", "show this help", [&](const std::string&) { help = true; }},
  };
  std::vector<std::string> rest = args;
  std::optional<fs::path> file;
  // The file counts only as the first argument; anything after it goes to the option parser. A
  // lone --help leaves the file unset, which is why the file is asked for only after help is dealt
  // with.
  if (!rest.empty() && !rest.front().starts_with("--")) {
    file = rest.front();
    rest.erase(rest.begin());
  }
  parseOptions(table, rest, "heist replay");
  if (help) {
    out << "Usage: heist replay FILE [--content DIR] [--objects N] [--dump FILE]\n\n"
           "Plays a recording (heist --record FILE, or the tools panel's Save recording) headless from the same\n"
           "start and compares its state hashes: \"identical\" and exit 0, else the first frame that differs and\n"
           "exit 1.\n\nOptions:\n";
    printOptions(table, out);
    return 0;
  }
  if (!file) throw UsageError("needs the recording to play: heist replay FILE");
  std::error_code ec;
  if (!fs::is_regular_file(*file, ec)) throw UsageError(file->string() + ": no such file");

  Recording recording;
  try {
    // A recording that cannot be read is turned into a UsageError, so that it counts as refused
    // and not as a replay that differed.
    recording = Recording::readFile(*file);
  } catch (const LoadError& e) {
    throw UsageError(e.what());
  }
  const RecordingHeader& h = recording.header;

  // The same content, or no replay: another scene file or tuning plays another game.
  const fs::path folder = Runner::findContent(content);
  // Left empty when the header names no scene file; Runner::prepare then loads build index 0, as
  // the session did.
  std::optional<fs::path> sceneFile;
  if (h.sceneFile) {
    fs::path p(*h.sceneFile);
    sceneFile = p.is_absolute() ? p : folder / p;
    if (!fs::is_regular_file(*sceneFile, ec))
      throw UsageError(file->string() + " was recorded in the scene " + *h.sceneFile + ", which " + folder.string() +
                       " does not have");
  }
  const std::string digest = contentDigest(folder, sceneFile);
  if (digest != h.content)
    throw UsageError(file->string() + " was recorded with other content: its content digest is " + h.content +
                     ", that of " + folder.string() + " is " + digest +
                     "; replay it with the content it was recorded with (--content DIR)");

  // The progress it started from: its copy beside the recording, never written to, or an empty one.
  ScratchFolder scratch;
  // The scratch folder is declared before the runner, so it is destroyed after it: the folder goes
  // only once the runner has let go of the files in it.
  const fs::path save = scratch.path() / "progress.db";
  if (h.saveCopy) {
    const fs::path copy = file->parent_path() / *h.saveCopy;
    if (!fs::is_regular_file(copy, ec))
      throw UsageError(file->string() + ": the copy of the progress it started from, " + copy.string() +
                       ", is missing");
    // The digest below is taken from this scratch copy, so only the scratch file is ever opened as
    // a store.
    fs::copy_file(copy, save, ec);
    if (ec) throw UsageError("cannot copy " + copy.string() + " (" + ec.message() + ")");
    std::ostringstream quiet;
    // The store is a temporary that ends with this statement. Holding it in a variable would keep
    // it open while Runner::prepare opens the same file for the run.
    std::string found = hashText(hashSave(SaveStore::open(save, quiet)->entries()));
    if (found != h.save)
      throw UsageError(file->string() + ": the copy of the progress it started from, " + copy.string() +
                       ", is not the progress it was recorded from (digest " + found + ", recorded " + h.save + ")");
  } else if (h.save != hashText(hashSave({}))) {
    // Without a copy the start can only be empty progress, so the recorded digest must be the one
    // of no entries.
    throw UsageError(file->string() + " started from saved progress, but names no copy of it");
  }

  RunOptions options;
  options.headless = true;
  options.content = folder;
  options.scene = sceneFile;
  options.save = save;
  // Has to be given: without a seed a headless run takes 1.
  options.seed = h.seed;
  // The same count at which ReplayFrames runs out of frames, so both limits end the run at the
  // same place.
  options.frames = recording.frameSeconds.size();
  // The same spacing as in the session makes the hashes fall on the same frames: with 60 they come
  // at frames 0, 60, 120 and so on.
  options.hashEvery = h.hashEvery;
  options.dump = dump;
  // Collects the run's messages, to be printed in one piece ahead of the verdict or the error.
  std::ostringstream runErr;
  Runner runner(options, out, runErr);
  Runner::Pinned pinned;
  // The wall clock starts at the session's moment and moves on with real time, so what the game
  // times by it, such as the spacing of ads, falls as it did then.
  pinned.wallClockStart = h.wallClockStart;
  pinned.network = reachabilityNamed(h.network);
  // Keeps the replay's analytics events out of the player's own events file.
  pinned.events = scratch.path() / "events.jsonl";
  // The content's settings are part of its digest; a user's settings file is another machine's, and is used
  // only when the session had one too.
  pinned.userSettings = h.userSettings;
  // Only a warning: the header notes that there was such a file but not what it said, so the two
  // cannot be compared here.
  if (h.userSettings) {
    const std::optional<fs::path> mine = userSettingsPath();
    err << "heist replay: the session was played with a user's settings file; this replay "
        << (mine && fs::is_regular_file(*mine, ec) ? "uses " + mine->string()
                                                   : "has none" + (mine ? " (" + mine->string() + ")" : std::string()))
        << ", and differs where the two settings do\n";
  }
  // Must come before prepare, which reads the pinned values as it builds the services.
  runner.pin(pinned);

  // From a frame number to the index of its recorded hash.
  std::map<uint64_t, size_t> byFrame;
  for (size_t i = 0; i < recording.hashes.size(); ++i) byFrame[recording.hashes[i].frame] = i;
  size_t compared = 0;
  std::optional<size_t> differs;
  std::optional<StateSnapshot> replayed;
  uint64_t lastSame = 0;
  bool anySame = false;
  // Set before prepare, since prepare already hashes frame 0. A frame without a recorded hash is
  // passed over and not counted.
  runner.onHash = [&](const StateSnapshot& snapshot, const std::string& hash) {
    auto it = byFrame.find(runner.time().frameCount);
    if (it == byFrame.end()) return true;
    ++compared;
    if (recording.hashes[it->second].hash == hash) {
      lastSame = it->first;
      anySame = true;
      return true;
    }
    differs = it->second;
    // Copied, because the snapshot is a local of hashFrame and is gone once the run moves on.
    replayed = snapshot;
    return false;
  };
  ReplayFrames frames(recording);
  try {
    runner.prepare(frames);
    runner.run();
    runner.finish();  // the dump: the state where the replay stopped
  } catch (const LoadError& e) {
    err << runErr.str() << "heist replay: " << e.what() << "\n";
    return 1;
  }
  err << runErr.str();  // what the run itself had to say (the autoplay does not play here; the game may)

  if (differs) {
    const RecordedHash& at = recording.hashes[*differs];
    out << "replay: " << file->string() << " differs at frame " << at.frame;
    if (anySame)
      out << " (the hash after frame " << lastSame << " was the same)";
    else
      out << " (the first hash)";
    out << "\n  state hash: recorded " << at.hash << ", replayed " << hashText(hashSnapshot(*replayed)) << "\n";
    // The recording keeps only changes from hash to hash, so the full state is put together first;
    // comparing with the changes alone would show the untouched objects as extra.
    const StateSnapshot expected = recording.stateAt(*differs);
    if (expected.scene != replayed->scene)
      out << "  scene: recorded \"" << expected.scene << "\", replayed \"" << replayed->scene << "\"\n";
    describeSave(expected.save, replayed->save, out);
    describeObjects(compareSnapshots(expected, *replayed), most, out);
    for (const std::string& m : frames.missedClicks()) out << "  a recorded click found no button: " << m << "\n";
    return 1;
  }
  // No hash differed, but the run stopped early. With 10 hashes recorded and 7 compared it reports
  // 3 not reached, instead of passing as identical.
  if (compared < recording.hashes.size()) {
    out << "replay: " << file->string() << " ended after " << runner.time().frameCount << " of "
        << recording.frameSeconds.size() << " frames, with " << recording.hashes.size() - compared
        << " hashes not reached\n";
    return 1;
  }
  out << "replay: identical: " << recording.frameSeconds.size() << " frames, " << compared << " hashes, scene \""
      << runner.scenes().current()->name() << "\"\n";
  return 0;
}

}  // namespace heist
