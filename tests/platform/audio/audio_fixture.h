// A headless world for the sound components.
#pragma once

#include "support/world_test.h"

namespace heist::test {

class AudioFixture : public WorldTest {};

}  // namespace heist::test
