#include "view/scaler.h"

#include "platform/scene/fields.h"

namespace heist {

HEIST_REGISTER(scaler) {
  return std::move(describe<scaler>("scaler")
                       .field("go", &scaler::go)
                       .field("scalerazmerX", &scaler::scalerazmerX)
                       .field("scalerazmerY", &scaler::scalerazmerY)
                       .field("scalerazmerZ", &scaler::scalerazmerZ)
                       .field("speed", &scaler::speed)
                       .field("wheregoto", &scaler::wheregoto)
                       .field("needtogo", &scaler::needtogo)
                       .field("speedtotransform", &scaler::speedtotransform)
                       .field("needtoalpha", &scaler::needtoalpha)
                       .field("aplpaobject", &scaler::aplpaobject)
                       .operation("On", &scaler::On)
                       .operation("Off", &scaler::Off));
}

namespace {
// At most maxStep along the straight line toward `to`, landing exactly on it when nearer.
Vec3 moveTowards(const Vec3& from, const Vec3& to, float maxStep) {
  const Vec3 d = to - from;
  const float length = glm::length(d);
  if (length <= maxStep || length == 0.0f) return to;
  return from + d / length * maxStep;
}
}  // namespace

void scaler::On() {
  go = true;
  if (needtoalpha)
    if (GameObject* companion = aplpaobject.get()) companion->setActive(true);
}

void scaler::Off() {
  go = false;
  if (needtoalpha)
    if (GameObject* companion = aplpaobject.get()) companion->setActive(false);
}

void scaler::SetNewPoint(Vec3 where) {
  wheregoto = where;
  needtogo = true;
}

void scaler::onPhysicsStep() {
  GameObject& o = object();
  const Vec3 goal = go ? Vec3(scalerazmerX, scalerazmerY, scalerazmerZ) : Vec3(0.0f);
  o.setLocalScale(moveTowards(o.localScale(), goal, speed));

  if (needtogo) {
    // Arrival is judged by the world position while the move is made in local space: under a parent that
    // is moved, turned or scaled the two never agree, and the slide keeps holding the object at wheregoto.
    if (glm::length(o.position() - wheregoto) < 0.00001f) needtogo = false;
    o.setLocalPosition(moveTowards(o.localPosition(), wheregoto, speedtotransform));
  }
}

}  // namespace heist
