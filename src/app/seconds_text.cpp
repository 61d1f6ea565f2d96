/*
 * Rounds to two decimals, then trims what that leaves: 12.5 goes from "12.50" to "12.5".
 */
#include "app/seconds_text.h"

#include <cmath>
#include <cstdio>

namespace heist {

std::string secondsText(double seconds) {
  if (!std::isfinite(seconds)) return seconds > 0 ? "inf" : seconds < 0 ? "-inf" : "nan";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", seconds);
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  // -0.001 prints as "-0.00" and trims to "-0".
  if (s == "-0") s = "0";
  return s;
}

}  // namespace heist
