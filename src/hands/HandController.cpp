/*
 * Runs a hand through armed, holding and re-arming, tracked by hasJoint and hasWaitedAfterThrow. A
 * contact that passes the gate and the item check makes a spring joint; onFrame watches for the
 * finger lifting or the joint vanishing. A break event then starts the one-second wait that arms
 * the hand again.
 */
#include "hands/HandController.h"

#include "hands/HandRules.h"
#include "hands/ObjectsInfo.h"
#include "platform/audio/audio_source.h"
#include "platform/input/input.h"
#include "platform/physics/contact.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/spring_joint.h"
#include "platform/scene/fields.h"
#include "platform/scene/scene.h"
#include "player/RagdollController.h"

namespace heist {

namespace {
constexpr float kGrabSpring = 1000.0f;
constexpr float kGrabBreakForce = 100000.0f;
}  // namespace

template <>
std::string FieldCodec<Ref<HandController>>::typeName() {
  return "reference to HandController (an object's id)";
}

SpringJoint* HandController::grabJoint() const { return joint_.get(); }

// Gathers the item's tag and flags into plain values and leaves the verdict to
// hands::checkTrigger. An object without ObjectsInfo is still judged, with hasInfo not set here.
bool HandController::CheckTrigger(const Contact& col) {
  GameObject* other = col.object;
  if (other == nullptr) return false;
  hands::TouchedItem t;
  t.tagObject1 = other->compareTag("Object1");
  if (ObjectsInfo* info = other->get<ObjectsInfo>()) {
    info->isInHand = true;  // tried, whatever the answer
    t.hasInfo = true;
    t.isUsable = info->isUsable;
    t.isInteractable = info->isInteractable;
  }
  return hands::checkTrigger(t);
}

void HandController::onContact(const Contact& col) {
  RagdollController* player = RagdollPlayer.get();
  if (player == nullptr) return;
  // The cheap gate comes first because CheckTrigger marks the item as in hand even when it refuses
  // it.
  if (!hands::contactGrabGate(player->useControls, hasWaitedAfterThrow, player->ReachingRight, hasJoint)) return;
  if (!CheckTrigger(col)) return;
  if (RigidBody* body = col.body) CreateSpringJoint(*body, false);
}

void HandController::CreateSpringJoint(RigidBody& rig, bool help) {
  hasJoint = true;
  hasWaitedAfterThrow = false;
  SpringJoint& j = object().add<SpringJoint>();
  j.setSpring(kGrabSpring);
  if (help) {
    // This path has not been through CheckTrigger, so the item is marked here.
    if (ObjectsInfo* info = rig.object().get<ObjectsInfo>()) info->isInHand = true;
    // A proximity grab hangs the item by its own origin.
    j.setAutoConfigureConnectedAnchor(false);
    j.setConnectedAnchor(Vec3(0.0f));
  }
  j.setBreakForce(kGrabBreakForce);
  j.setConnectedBody(&rig);
  joint_ = &j;
}

void HandController::onFrame() {
  RagdollController* player = RagdollPlayer.get();
  if (player == nullptr) return;
  Input* input = scene().services().input;
  bool released = input != nullptr && input->pointerReleased();
  // hasJoint says what the hand believes and live() whether the joint still exists; passing both
  // lets a vanished joint be told from a held one.
  switch (hands::handFrame(player->useControls, hasJoint, released, joint_.live())) {
    case hands::HandFrame::LetGo:
      // The engine breaks it at its next step, and the break starts the re-arm.
      if (SpringJoint* j = joint_.get()) j->setBreakForce(0.0f);
      hasJoint = false;
      hasWaitedAfterThrow = false;
      break;
    case hands::HandFrame::JointGone:
      hasJoint = false;
      hasWaitedAfterThrow = false;
      break;
    case hands::HandFrame::Nothing:
      break;
  }
}

void HandController::onJointBroken(Joint& joint) { startRoutine(rearm()); }

// Arms the hand one second after it is started, without looking at what happened meanwhile.
Routine HandController::rearm() {
  co_await seconds(1.0);
  hasWaitedAfterThrow = true;
}

void HandController::BreakJoint() {
  // The joint is destroyed here rather than broken, so the wait is started by hand; it starts even
  // when nothing is held.
  startRoutine(rearm());
  if (!hasJoint) return;
  if (SpringJoint* j = joint_.get()) scene().destroy(*j);
  joint_ = nullptr;
  hasJoint = false;
  hasWaitedAfterThrow = false;
}

// Starts no wait of its own, unlike BreakJoint: hasWaitedAfterThrow stays false until a re-arm
// started elsewhere sets it.
void HandController::dropJoint() {
  if (SpringJoint* j = joint_.get()) {
    j->setBreakForce(0.0f);
    scene().destroy(*j);
  }
  joint_ = nullptr;
  hasJoint = false;
  hasWaitedAfterThrow = false;
}

HEIST_REGISTER(HandController) {
  return std::move(describe<HandController>("HandController")
                       .field("RagdollPlayer", &HandController::RagdollPlayer)
                       .field("hasJoint", &HandController::hasJoint)
                       .field("hasWaitedAfterThrow", &HandController::hasWaitedAfterThrow)
                       .field("sound", &HandController::sound)
                       .operation("BreakJoint", &HandController::BreakJoint));
}

}  // namespace heist
