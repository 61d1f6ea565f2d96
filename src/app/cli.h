// The command line of the heist program: an authoring command, or the options of a run of the game
// (a window, or headless). Returns the process exit code: 0 done, 1 bad game data or a failed run,
// 2 a bad command line or a bad file named on it.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace heist {
int runCommandLine(int argc, char** argv);
// The same with the words after "heist", writing to `out` and `err`.
int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
}  // namespace heist
