#include "props/BrickKostil.h"

#include "flow/Main.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/fields.h"
#include "platform/scene/scene.h"

namespace heist {

HEIST_REGISTER(BrickKostil) { return describe<BrickKostil>("BrickKostil"); }

namespace {

// The game controller: the behaviour of kind "Main" on the object named "Main", the one that sets Main::main.
// Found by the kind's name, so bricks need nothing of the controller but its header.
const Main* gameController(Scene& scene) {
  const TypeInfo* kind = TypeRegistry::instance().find("Main");
  GameObject* holder = scene.find("Main");
  if (kind == nullptr || holder == nullptr) return nullptr;
  for (auto& c : holder->components())
    if (!c->destroyed() && c->typeInfo().isA(*kind)) return static_cast<const Main*>(c.get());
  return nullptr;
}

template <class M>
MaterialRef brickMaterialOf(const M& main) {
  if constexpr (requires { main.randombrikmat; })
    return main.randombrikmat;
  else
    return nullptr;
}

}  // namespace

MaterialRef BrickKostil::roundMaterial() const {
  const Main* main = gameController(scene());
  return main ? brickMaterialOf(*main) : nullptr;
}

void BrickKostil::onStart() {
  myrig = object().get<RigidBody>();
  MeshRenderer* renderer = object().get<MeshRenderer>();
  if (renderer == nullptr) return;
  // A brick that starts before the round has drawn its material keeps its own rather than going blank.
  if (MaterialRef material = roundMaterial()) renderer->setMaterial(std::move(material));
}

void BrickKostil::onPhysicsStep() {
  RigidBody* body = myrig.get();
  GameObject& o = object();
  // 1. Only a loose brick: dynamic and on the loose layer (a woken brick never freezes inside the sphere).
  if (body == nullptr || body->isKinematic || o.layer() != kLooseLayer) return;
  // 2. Still moving.
  if (glm::length(body->velocity()) > kRestSpeed) return;
  // 3. Frozen where it rests.
  body->setKinematic(true);
  // 4. On the ground: out of the game's collisions altogether.
  if (o.position().y < kGroundHeight) {
    o.setLayer(kSettledLayer);
    if (BoxCollider* box = o.get<BoxCollider>()) box->setEnabled(false);
  }
}

}  // namespace heist
