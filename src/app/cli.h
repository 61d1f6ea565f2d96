// The command line of the heist program: parses options and runs the game, a headless run or an
// authoring command. Returns the process exit code.
#pragma once

namespace heist {
int runCommandLine(int argc, char** argv);
}
