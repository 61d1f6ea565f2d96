/*
 * Registers both probe components, so scene files can create them by type name.
 */
#include "ads_fixture.h"

namespace heist::test {
HEIST_REGISTER(ConsentProbe) { return std::move(describe<ConsentProbe>("ConsentProbe").base<AM_Analytics>()); }
HEIST_REGISTER(ActivityProbe) { return describe<ActivityProbe>("ActivityProbe"); }
}  // namespace heist::test
