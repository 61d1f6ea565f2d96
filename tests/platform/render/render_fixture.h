// A headless world for the rendering components.
#pragma once

#include "support/headless_world.h"

namespace heist::testing {

class RenderFixture : public HeadlessWorld {};

}  // namespace heist::testing
