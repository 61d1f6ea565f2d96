// Names on offer, listed for a load error's message: "a", "b", "c", at most a dozen.
#pragma once

#include <string>
#include <vector>

namespace heist {

inline std::string listOfNames(const std::vector<std::string>& names) {
  if (names.empty()) return "none";
  std::string s;
  for (size_t i = 0; i < names.size() && i < 12; ++i) s += (i ? ", \"" : "\"") + names[i] + "\"";
  if (names.size() > 12) s += ", ... (" + std::to_string(names.size()) + " in all)";
  return s;
}

}  // namespace heist
