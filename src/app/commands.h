// The authoring commands: "heist delete-save", and those that later tools add. Each is a row of one table
// (commands.cpp): its word, a line of help and the function that runs it with the words after it.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace heist {

struct Command {
  std::string name;     // the word after "heist"
  std::string summary;  // one line for "heist --help"
  // Runs with the words after the command's name; returns the exit code. A bad option is a UsageError.
  int (*run)(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
};

const std::vector<Command>& commands();
const Command* findCommand(const std::string& name);
void printCommands(std::ostream& out);

// The commands themselves, one file each.
int runDeleteSave(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int runReplay(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int runChangeColor(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int runSoak(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int runPictures(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace heist
