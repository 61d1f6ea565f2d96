/*
 * Matches command-line words against a table of options and hands each value to its row's
 * callback. Callbacks can use the value readers below, whose UsageError passes up through
 * parseOptions to the caller. printOptions lays out the same rows as help.
 */
#include "app/option_table.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <ostream>
#include <set>

#include "app/options.h"

namespace heist {

// Callbacks run while the words are being read, so when a later word throws, the earlier options
// have already been applied. A help flag does not cut the parse short either.
void parseOptions(const std::vector<OptionSpec>& table, const std::vector<std::string>& args,
                  const std::string& program) {
  std::set<std::string> seen;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (!word.starts_with("--")) {
      throw UsageError("unexpected \"" + word + "\" (options start with --; see " + program + " --help)");
    }
    std::string name = word;
    std::optional<std::string> value;
    // Split at the first '=', so a value may hold more of them: "--dump=a=b" gives "--dump" and
    // "a=b". "--dump=" gives an empty value, not a missing one, and the callback decides on it.
    if (auto eq = word.find('='); eq != std::string::npos) {
      name = word.substr(0, eq);
      value = word.substr(eq + 1);
    }
    const OptionSpec* option = nullptr;
    for (const OptionSpec& s : table)
      if (s.name == name) option = &s;
    if (option == nullptr) throw UsageError("unknown option " + name + " (see " + program + " --help)");
    // The bare name is stored, so "--seed 1 --seed=2" counts as a repeat.
    if (!seen.insert(name).second) throw UsageError(name + " is given twice");
    if (option->value.empty()) {
      if (value) throw UsageError(name + " takes no value");
      option->apply("");
      continue;
    }
    if (!value) {
      // A following option word is not a value: "--dump --seconds 3" forgot the dump's file. A lone "-" is
      // a value (standard output).
      if (i + 1 >= args.size() || (args[i + 1].starts_with("--")))
        throw UsageError(name + " needs a value: " + name + " " + option->value);
      value = args[++i];
    }
    option->apply(*value);
  }
}

void printOptions(const std::vector<OptionSpec>& table, std::ostream& out) {
  size_t width = 0;
  for (const OptionSpec& s : table) width = std::max(width, s.name.size() + 1 + s.value.size());
  for (const OptionSpec& s : table) {
    std::string left = s.name + (s.value.empty() ? "" : " " + s.value);
    out << "  " << std::left << std::setw(static_cast<int>(width)) << left << "  " << s.help << "\n";
  }
}

double parseSeconds(const std::string& option, const std::string& value) {
  const char* begin = value.c_str();
  char* end = nullptr;
  double x = std::strtod(begin, &end);
  // Empty text needs its own test: strtod then stops at begin, which is also the end. The end test
  // refuses "3s"; isfinite refuses "nan", "inf" and overflow such as "1e999".
  if (value.empty() || end != begin + value.size() || !std::isfinite(x) || x < 0.0)
    throw UsageError(option + " needs a number of seconds, 0 or more (got \"" + value + "\")");
  return x;
}

uint64_t parseCount(const std::string& option, const std::string& value) {
  uint64_t x = 0;
  // For an unsigned type from_chars accepts no sign or leading space, and it reports a number past
  // 64 bits through ec instead of wrapping it.
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), x);
  if (value.empty() || ec != std::errc{} || end != value.data() + value.size())
    throw UsageError(option + " needs a whole number, 0 or more (got \"" + value + "\")");
  return x;
}

uint64_t parsePositiveCount(const std::string& option, const std::string& value) {
  uint64_t x = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), x);
  if (value.empty() || ec != std::errc{} || end != value.data() + value.size() || x == 0)
    throw UsageError(option + " needs a whole number, 1 or more (got \"" + value + "\")");
  return x;
}

std::string parseNonEmpty(const std::string& option, const std::string& value, const std::string& what) {
  if (value.empty()) throw UsageError(option + " needs " + what);
  return value;
}

}  // namespace heist
