// A headless world for the rendering components.
#pragma once

#include "support/world_test.h"

namespace heist::test {

class RenderFixture : public WorldTest {};

}  // namespace heist::test
