#include "props/destroyssphere.h"

#include "flow/Main.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/fields.h"
#include "platform/scene/scene.h"
#include "props/BrickKostil.h"

namespace heist {

HEIST_REGISTER(destroyssphere) { return describe<destroyssphere>("destroyssphere"); }

namespace {
RigidBody* bodyOf(Collider& c) {
  if (RigidBody* rb = c.attachedRigidBody()) return rb;
  return c.object().get<RigidBody>();
}
}  // namespace

void destroyssphere::onZoneEntered(Collider& other) {
  GameObject& o = other.object();
  if (o.layer() != BrickKostil::kLooseLayer) return;
  RigidBody* body = bodyOf(other);
  // Only a frozen brick wakes: a loose one already moving through stays loose.
  if (body == nullptr || !body->isKinematic) return;
  body->setKinematic(false);
  o.setLayer(BrickKostil::kWokenLayer);
  // The brick breaks loose: the controller counts it and its block-break effect bursts where it was.
  if (Main* main = Main::main.get()) {
    main->BreakBlock();
    if (const GameObject* effect = main->blockDestroyBarticle.get())
      scene().instantiate(*effect, o.position(), kIdentity).setActive(true);
  }
}

void destroyssphere::onZoneExited(Collider& other) {
  GameObject& o = other.object();
  if (o.layer() != BrickKostil::kWokenLayer) return;
  RigidBody* body = bodyOf(other);
  if (body == nullptr) return;
  body->setKinematic(false);
  o.setLayer(BrickKostil::kLooseLayer);
}

}  // namespace heist
