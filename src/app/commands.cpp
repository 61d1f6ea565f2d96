#include "app/commands.h"

#include <iomanip>
#include <ostream>

namespace heist {

const std::vector<Command>& commands() {
  // One row per authoring command. A new command (the house colour tool's "change-color") is a function in a
  // file of its own, declared in commands.h, and a row here; "heist --help" lists it from this table.
  static const std::vector<Command> table = {
      {"delete-save", "erase the saved progress (every key) and say which file", &runDeleteSave},
      {"replay", "play a recording headless and compare its state hashes: identical, or where it differs", &runReplay},
      {"change-color", "paint named houses of a scene file with their colour schemes", &runChangeColor},
      {"soak", "play headless for hours with the built-in player and report resident memory per hour", &runSoak},
      {"pictures", "play the island to each of its moments and write their pictures and a contact sheet", &runPictures},
  };
  return table;
}

const Command* findCommand(const std::string& name) {
  for (const Command& c : commands())
    if (c.name == name) return &c;
  return nullptr;
}

void printCommands(std::ostream& out) {
  size_t width = 0;
  for (const Command& c : commands()) width = std::max(width, c.name.size());
  for (const Command& c : commands())
    out << "  " << std::left << std::setw(static_cast<int>(width)) << c.name << "  " << c.summary << "\n";
}

}  // namespace heist
