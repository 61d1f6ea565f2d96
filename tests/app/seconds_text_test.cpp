// Seconds in the run's messages read as a person writes them.
#include "app/seconds_text.h"

#include <cmath>

#include <gtest/gtest.h>

namespace heist::test {
namespace {

TEST(SecondsText, ReadsAsAPersonWritesIt) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {
      {600.0, "600"},      // was "6e+02" after a round's report had set two significant digits
      {600.0001f, "600"},  // ten minutes of 1/60 s frames, summed in floats
      {0.5, "0.5"},       {12.25, "12.25"}, {12.3456, "12.35"}, {59.999, "60"},    {86400.0, "86400"},
      {0.0, "0"},         {-0.001, "0"},    {-2.5, "-2.5"},     {INFINITY, "inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(secondsText(c.seconds), c.text) << c.seconds;
}

}  // namespace
}  // namespace heist::test
