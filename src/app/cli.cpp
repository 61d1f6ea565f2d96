/*
 * Turns the command line into an exit code. A first word that does not start with "-" picks a
 * command from the table, which gets the words after it; an empty list or a leading option means a
 * run of the game, parsed here and handed to runGame.
 */
#include "app/cli.h"

#include <iostream>

#include "app/commands.h"
#include "app/options.h"
#include "app/runner.h"
#include "platform/store/save_store.h"

namespace heist {

int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // "heist COMMAND ...": the first word names an authoring command; anything else is a run of the game.
  if (!args.empty() && !args.front().starts_with("-")) {
    const Command* command = findCommand(args.front());
    if (command == nullptr) {
      err << "heist: unknown command \"" << args.front() << "\" (see heist --help)\n";
      return 2;
    }
    std::vector<std::string> rest(args.begin() + 1, args.end());
    try {
      return command->run(rest, out, err);
    } catch (const UsageError& e) {
      err << "heist " << command->name << ": " << e.what() << "\n";
      return 2;
    } catch (const StoreError& e) {
      err << "heist " << command->name << ": " << e.what() << "\n";
      // Handlers are tried in order, so this one stays last: placed first, it would take whatever
      // derives from std::exception and turn a 2 into a 1.
      return 2;
    } catch (const std::exception& e) {
      err << "heist " << command->name << ": " << e.what() << "\n";
      return 1;
    }
  }
  RunOptions options;
  try {
    options = parseRunOptions(args);
  } catch (const UsageError& e) {
    err << "heist: " << e.what() << "\n";
    return 2;
  }
  if (options.help) {
    printRunHelp(out);
    return 0;
  }
  return runGame(options, out, err);
}

int runCommandLine(int argc, char** argv) {
  // argv[0] is dropped, so the first element is the word after the program's name.
  std::vector<std::string> args(argv + 1, argv + argc);
  return runCommandLine(args, std::cout, std::cerr);
}

}  // namespace heist
