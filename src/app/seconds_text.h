// Seconds as a person writes them in the run's messages: "600", "12.5", "0.25" (at most two decimals, no
// trailing zeros, never an exponent).
#pragma once

#include <string>

namespace heist {

std::string secondsText(double seconds);

}  // namespace heist
