// A headless world for the interface and animation components.
#pragma once

#include "support/world_test.h"

namespace heist::test {

class UIFixture : public WorldTest {};

}  // namespace heist::test
