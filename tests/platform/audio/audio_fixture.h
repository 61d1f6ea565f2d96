// A headless world for the sound components.
#pragma once

#include "support/headless_world.h"

namespace heist::testing {

class AudioFixture : public HeadlessWorld {};

}  // namespace heist::testing
