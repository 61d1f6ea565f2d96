// The options of a run of the game, as the command line gives them. parseRunOptions makes them from the
// words after "heist"; the runner reads them. Nothing here touches a file: the runner checks those.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace heist {

// The command line is wrong: the message says which option and what it wants. Exit code 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct RunOptions {
  std::optional<std::filesystem::path> scene;    // else build index 0 of the scene list
  std::optional<std::filesystem::path> save;     // else $HEIST_SAVE, else the user's data folder
  std::optional<std::filesystem::path> content;  // else the source tree's content/, else next to the program
  bool headless = false;                         // also headless when there is no display
  std::optional<double> seconds;                 // game seconds to run; with neither limit, run until stopped
  std::optional<uint64_t> frames;
  std::optional<uint64_t> seed;
  std::optional<std::filesystem::path> input;   // scripted input timeline
  std::optional<std::filesystem::path> dump;    // "-" for standard output
  std::optional<std::filesystem::path> trace;   // "-" for standard output
  std::vector<std::string> traceObjects;        // paths or names
  uint64_t traceEvery = 1;                      // frames between trace lines
  std::optional<std::filesystem::path> record;  // the session is written there as a recording at its end
  std::optional<uint64_t> hashEvery;            // frames between state hashes (recording, trace lines)
  bool autoplay = false;
  bool debug = false;
  bool gles = false;  // draw with an OpenGL ES 3.0 context, as phones do
  std::optional<std::filesystem::path> screenshot;
  std::optional<double> screenshotAt;  // game seconds
  bool help = false;
};

// Parses the words after "heist" (no command word). Throws UsageError naming the option at fault.
RunOptions parseRunOptions(const std::vector<std::string>& args);

// The usage text: every option, then the commands.
void printRunHelp(std::ostream& out);

}  // namespace heist
