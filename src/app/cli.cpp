#include "app/cli.h"

#include <iostream>

namespace heist {
int runCommandLine(int argc, char** argv) {
  std::cerr << "heist: not ready yet\n";
  return 1;
}
}  // namespace heist
