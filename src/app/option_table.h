// A table of command-line options: the one place an option's name, value, help line and meaning are written,
// so that parsing and --help cannot disagree. The game's run and each authoring command have a table.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace heist {

struct OptionSpec {
  std::string name;   // "--scene"
  std::string value;  // what follows it, "FILE"; empty for a flag
  std::string help;   // one line
  // Takes the value ("" for a flag); throws UsageError when the value is wrong.
  std::function<void(const std::string& value)> apply;
};

// Parses "--name value", "--name=value" and flags against the table. Unknown options, missing values, values
// given to flags, stray words and options given twice are UsageErrors that name the option. `program`
// ("heist", "heist delete-save") is what the messages point to for help; the caller prints it before them.
void parseOptions(const std::vector<OptionSpec>& table, const std::vector<std::string>& args,
                  const std::string& program);

// The table as aligned help lines.
void printOptions(const std::vector<OptionSpec>& table, std::ostream& out);

// Value readers for option values; each throws UsageError("OPTION needs ...") on a bad value.
double parseSeconds(const std::string& option, const std::string& value);  // a finite number >= 0
uint64_t parseCount(const std::string& option, const std::string& value);  // a whole number >= 0
uint64_t parsePositiveCount(const std::string& option, const std::string& value);
std::string parseNonEmpty(const std::string& option, const std::string& value, const std::string& what);

}  // namespace heist
