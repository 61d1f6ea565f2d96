// A headless world for the interface and animation components.
#pragma once

#include "support/headless_world.h"

namespace heist::testing {

class UIFixture : public HeadlessWorld {};

}  // namespace heist::testing
