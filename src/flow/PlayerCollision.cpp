/*
 * Looks up the scene's Main once at start and hands it out; controller() is null when none was
 * found.
 */
#include "flow/PlayerCollision.h"

#include "flow/find_main.h"
#include "platform/scene/fields.h"

namespace heist {

HEIST_REGISTER(PlayerCollision) { return std::move(describe<PlayerCollision>("PlayerCollision")); }

void PlayerCollision::onStart() { mainScript = findMain(scene()); }

Main* PlayerCollision::controller() const { return mainScript.get(); }

}  // namespace heist
