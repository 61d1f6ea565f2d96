/*
 * Turns the words of a run's command line into a RunOptions. One table drives both parsing and
 * help: its callbacks write straight into the RunOptions it was built for. Each value is checked
 * by its own callback as it is read; rules that involve two options wait until the whole line is
 * parsed, so the order of the options does not matter.
 */
#include "app/options.h"

#include <ostream>

#include "app/commands.h"
#include "app/option_table.h"

namespace heist {

namespace {

// Walks from comma to comma: "A,B" gives "A" from 0, then start = 2 finds no further comma and
// takes "B" to the end. The result holds at least one item, so an empty traceObjects later means
// the option was not given.
std::vector<std::string> splitList(const std::string& option, const std::string& value) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t comma = value.find(',', start);
    // After a trailing comma start equals the size, where substr still returns an empty string; so
    // "A,", like "A,,B" and "", ends in the UsageError below.
    std::string item = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (item.empty())
      throw UsageError(option + " needs object paths or names separated by commas, with none empty (got \"" + value +
                       "\")");
    out.push_back(item);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

// The callbacks keep references into o, so the table must not be used after o is gone, and o must
// not be moved elsewhere between building the table and parsing with it.
std::vector<OptionSpec> runTable(RunOptions& o) {
  // Makes the callback for a file or folder option. The inner lambda's reference binds to the
  // field of o itself, so it stays valid after this call returns; the option name is kept as a
  // bare pointer, which is fine for the string literals passed here.
  auto file = [](std::optional<std::filesystem::path>& into, const char* option) {
    return [&into, option](const std::string& v) { into = parseNonEmpty(option, v, "a file name"); };
  };
  // An empty second column makes a row a flag. --frames and --seed accept 0, while --trace-every
  // and --hash-every refuse it because they are intervals.
  return {
      {"--scene", "FILE", "the scene to play, a file or a name in scenes.json (default: its first)",
       file(o.scene, "--scene")},
      {"--save", "FILE", "the saved progress (default: $HEIST_SAVE, else the user's data folder)",
       file(o.save, "--save")},
      {"--content", "DIR", "the game's content folder (default: the source tree's content/)",
       file(o.content, "--content")},
      {"--headless", "", "run without a window (also the case when there is no display)",
       [&o](const std::string&) { o.headless = true; }},
      {"--seconds", "N", "stop after N seconds of game time (default: run until stopped)",
       [&o](const std::string& v) { o.seconds = parseSeconds("--seconds", v); }},
      {"--frames", "N", "stop after N frames (headless frames are 1/60 s of game time)",
       [&o](const std::string& v) { o.frames = parseCount("--frames", v); }},
      {"--seed", "N", "seed the game's random numbers (default: 1 headless, a random seed in a window)",
       [&o](const std::string& v) { o.seed = parseCount("--seed", v); }},
      {"--input", "FILE", "play a scripted input timeline (JSON, see README.md)", file(o.input, "--input")},
      {"--dump", "FILE", "write the state of the scene at the end of the run (- for standard output)",
       file(o.dump, "--dump")},
      {"--trace", "FILE", "write the poses of --trace-objects as JSON lines (- for standard output)",
       file(o.trace, "--trace")},
      {"--trace-objects", "A,B,C", "the objects to trace, by path or name",
       [&o](const std::string& v) { o.traceObjects = splitList("--trace-objects", v); }},
      {"--trace-every", "N", "write a trace line every N frames (default: 1)",
       [&o](const std::string& v) { o.traceEvery = parsePositiveCount("--trace-every", v); }},
      {"--record", "FILE", "record the session (input, frame lengths, state hashes) to replay it with heist replay",
       file(o.record, "--record")},
      {"--hash-every", "N",
       "take the state hash every N frames, for --record and --trace lines (default 60 with --record)",
       [&o](const std::string& v) { o.hashEvery = parsePositiveCount("--hash-every", v); }},
      {"--autoplay", "", "let the built-in player play", [&o](const std::string&) { o.autoplay = true; }},
      {"--debug", "", "turn on the behaviours' debug drawing", [&o](const std::string&) { o.debug = true; }},
      {"--gles", "", "draw with an OpenGL ES 3.0 context, as a phone does",
       [&o](const std::string&) { o.gles = true; }},
      {"--screenshot", "FILE", "save a picture of the window as PNG (window build only; needs --at)",
       file(o.screenshot, "--screenshot")},
      {"--at", "SECONDS", "when to take the --screenshot, in game seconds",
       [&o](const std::string& v) { o.screenshotAt = parseSeconds("--at", v); }},
      {"--help", "", "show this help", [&o](const std::string&) { o.help = true; }},
  };
}

}  // namespace

RunOptions parseRunOptions(const std::vector<std::string>& args) {
  RunOptions o;
  parseOptions(runTable(o), args, "heist");
  // Help skips the checks on combinations, so "--help --at 3" still shows the help. Errors found
  // during parsing, such as an unknown option, have already been thrown by then.
  if (o.help) return o;
  if (o.seconds && o.frames) throw UsageError("give --seconds or --frames, not both");
  if (!o.trace && !o.traceObjects.empty()) throw UsageError("--trace-objects needs --trace FILE");
  // traceEvery is not optional, so its default of 1 stands for "not given"; a changed default must
  // be changed here too.
  if (!o.trace && o.traceEvery != 1) throw UsageError("--trace-every needs --trace FILE");
  if (o.trace && o.traceObjects.empty())
    throw UsageError("--trace needs --trace-objects A,B,C: the objects to follow, by path or name");
  if (o.hashEvery && !o.record && !o.trace) throw UsageError("--hash-every needs --record FILE or --trace FILE");
  if (o.record && *o.record == "-")
    throw UsageError("--record needs a file (a recording is not written to standard output)");
  if (o.screenshot && !o.screenshotAt) throw UsageError("--screenshot needs --at SECONDS: when to take it");
  if (o.screenshotAt && !o.screenshot) throw UsageError("--at needs --screenshot FILE");
  // Both outputs would mix in one stream, and a reader could not tell the trace's lines from the
  // dump.
  if (o.dump && o.trace && *o.dump == "-" && *o.trace == "-")
    throw UsageError("--dump and --trace cannot both write to standard output");
  return o;
}

void printRunHelp(std::ostream& out) {
  // The table needs a RunOptions to bind to even for printing. No callback runs here, so scratch
  // keeps its defaults, but it must outlive the table.
  RunOptions scratch;
  out << "Island Heist: steer a ragdoll robber, rob the houses, outrun the police.\n\n"
         "Usage: heist [OPTIONS]            play (headless when there is no display)\n"
         "       heist COMMAND [OPTIONS]    an authoring command\n\n"
         "Options:\n";
  printOptions(runTable(scratch), out);
  out << "\nCommands:\n";
  printCommands(out);
  out << "\nRun \"heist COMMAND --help\" for a command's options.\n"
         "Exit codes: 0 done, 1 bad game data (a scene file) or a failed run, 2 a bad command line or file "
         "named on it.\n";
}

}  // namespace heist
