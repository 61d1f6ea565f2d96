// The heist program: the game, headless runs and the authoring commands.
#include "app/cli.h"

int main(int argc, char** argv) { return heist::runCommandLine(argc, argv); }
