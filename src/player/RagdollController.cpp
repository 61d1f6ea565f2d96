#include "player/RagdollController.h"

#include <algorithm>

#include "flow/Main.h"
#include "hands/HandController.h"
#include "platform/audio/audio_source.h"
#include "platform/input/input.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/joint.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/debug_draw.h"
#include "platform/scene/fields.h"
#include "platform/scene/scene.h"
#include "platform/ui/ui_rect.h"
#include "player/RagdollRules.h"

namespace heist {

bool RagdollController::disablevibrate = false;

namespace {

DriveSettings toSettings(RagdollDrive d) {
  RagdollDriveValues v = driveValues(d);
  DriveSettings s;
  s.positionSpring = v.positionSpring;
  s.positionDamper = v.positionDamper;
  s.maximumForce = v.maximumForce;
  return s;
}

// The ground ray tests every layer but 2.
constexpr uint32_t kGroundRayMask = ~(1u << 2);

}  // namespace

void RagdollController::setDrive(DrivenJoint* joint, const DriveSettings& d) {
  if (joint == nullptr) return;
  joint->setXDrive(d);
  joint->setYZDrive(d);
}

void RagdollController::onCreate() {
  // The cross shows the vibration switch as it survives scene reloads.
  if (GameObject* cross = vibrocross.get()) cross->setActive(disablevibrate);
  BalanceOn = toSettings(RagdollDrive::BalanceOn);
  PoseOn = toSettings(RagdollDrive::PoseOn);
  DriveOff = toSettings(RagdollDrive::DriveOff);
  RagdollParts = {Root, Body, Head, UpperRightArm, LowerRightArm, UpperLeftArm, LowerLeftArm,
               UpperRightLeg, LowerRightLeg, UpperLeftLeg, LowerLeftLeg, RightFoot, LeftFoot};
  for (int i = 0; i < kPartCount; ++i) {
    GameObject* part = RagdollParts[i].get();
    joints_[i] = part ? part->get<DrivenJoint>() : nullptr;
    bodies_[i] = part ? part->get<RigidBody>() : nullptr;
  }
  partsJoint = joints_[kRoot];
  auto targetOf = [&](int i) { return joints_[i] ? joints_[i]->targetRotation : kIdentity; };
  BodyTarget = targetOf(kBody);
  UpperRightArmTarget = targetOf(kUpperRightArm);
  LowerRightArmTarget = targetOf(kLowerRightArm);
  UpperLeftArmTarget = targetOf(kUpperLeftArm);
  LowerLeftArmTarget = targetOf(kLowerLeftArm);
  UpperRightLegTarget = targetOf(kUpperRightLeg);
  LowerRightLegTarget = targetOf(kLowerRightLeg);
  UpperLeftLegTarget = targetOf(kUpperLeftLeg);
  LowerLeftLegTarget = targetOf(kLowerLeftLeg);
  rb = bodies_[kRoot];
}

void RagdollController::onStart() {
  // The game controller, for the lost-round flag: found by its object's name, as every behaviour may.
  if (GameObject* m = scene().find("Main")) main_ = m->get<Main>();
}

RigidBody* RagdollController::bodyOf(int part) const { return bodies_[part].get(); }

void RagdollController::SwitchVibrate() {
  disablevibrate = !disablevibrate;
  if (GameObject* cross = vibrocross.get()) cross->setActive(disablevibrate);
}

void RagdollController::ActivateRagdoll() {
  ragdoll::knockOut(*this);
  for (int i = 0; i < kPartCount; ++i) setDrive(joints_[i].get(), DriveOff);
}

void RagdollController::DeactivateRagdoll() {
  ragdoll::recover(*this);
  setDrive(joints_[kRoot].get(), BalanceOn);
  for (int i = 1; i < kPartCount; ++i) setDrive(joints_[i].get(), PoseOn);
}

// The frame's work, in the order the balance relies on: steering, then the ground check, then the walk
// flags from last frame's centre of mass, then this frame's centre of mass, then the poses.
void RagdollController::onFrame() {
  if (useControls) InputControls();
  GroundCheck();
  Balance();
  CenterOfMass();
  Posing();
}

void RagdollController::onPhysicsStep() {
  if (KnockedOut) return;
  Walking();
}

void RagdollController::InputControls() {
  Input* input = scene().services().input;
  if (input == nullptr || rb.get() == nullptr) return;
  RigidBody& hips = *rb;

  // A: the drag moves the hips, turns them toward the drag, and makes the arms reach.
  Main* m = main_.get();
  Vec2 knob = input->knob();
  if (ragdoll::isDrag(input->pointerHeld(), knob, m != nullptr && m->loose)) {
    hips.setVelocity(ragdoll::steeringVelocity(knob, incar, hips.velocity().y));
    bool turn = ragdoll::applyDrag(*this, knob);
    if (turn && partsJoint) {
      Quat heading = ragdoll::headingFor(resultx, resulty);
      float f = ragdoll::headingFraction(scene().time().deltaTime);
      partsJoint->setTargetRotation(glm::slerp(partsJoint->targetRotation, heading, f));
    }
  } else {
    isKeyDown = false;
  }

  // B: lifting the finger lets go of thrown bodies, or stands a fallen body up.
  if (input->pointerReleased()) {
    ragdoll::ReleaseAction a = ragdoll::applyRelease(*this, GrabbedRight.live(), GrabbedLeft.live());
    auto breakFixed = [](const Ref<HandController>& hand) {
      if (HandController* h = hand.get())
        if (auto* fixed = h->object().get<FixedJoint>()) fixed->setBreakForce(0.0f);
    };
    if (a.breakRight) {
      breakFixed(GrabRight);
      GrabbedRight = nullptr;
    }
    if (a.breakLeft) {
      breakFixed(GrabLeft);
      GrabbedLeft = nullptr;
    }
    if (a.deactivate) DeactivateRagdoll();
  }

  // C and D: a hand holding loot on a fixed joint lifts it against its weight.
  Vec3 up = Root ? Root->up() : Vec3(0, 1, 0);
  auto lift = [&](HandController* hand) {
    auto* fixed = hand->object().get<FixedJoint>();
    if (fixed == nullptr) return;
    RigidBody* held = fixed->connectedBody.get();
    if (held == nullptr || !held->object().compareTag("Object1")) return;
    if (auto* handBody = hand->object().get<RigidBody>())
      handBody->addForce(up * held->mass * 5.0f, ForceMode::Force);
  };
  HandController* left = GrabLeft.get();
  HandController* right = GrabRight.get();
  if (ReachingLeft && left && left->hasJoint && !KnockedOut) lift(left);
  if (ReachingRight && right && right->hasJoint && !KnockedOut) {
    lift(right);
    return;  // a right hand that holds skips the throw this frame
  }

  // E: after a jump, bodies held on fixed joints are thrown forward and up, every frame.
  if (PickedUp && !KnockedOut) {
    auto heldBy = [](HandController* hand) -> RigidBody* {
      if (hand == nullptr || !hand->hasJoint) return nullptr;
      auto* fixed = hand->object().get<FixedJoint>();
      return fixed ? fixed->connectedBody.get() : nullptr;
    };
    if (left && left->hasJoint && left->object().get<FixedJoint>()) GrabbedLeft = heldBy(left);
    if (right && right->hasJoint && right->object().get<FixedJoint>()) GrabbedRight = heldBy(right);
    Vec3 forward = Root ? Root->forward() : Vec3(0, 0, 1);
    auto throwHeld = [&](RigidBody* body) {
      if (body == nullptr) return;
      float mf = ThrowForce * body->mass;
      if (body->object().compareTag("Object1")) {
        body->addForce(forward * mf, ForceMode::Impulse);
        body->addForce(up * mf / 3.0f, ForceMode::Impulse);
      } else if (body->object().compareTag("Player")) {
        body->addForce(forward * mf * 5.0f, ForceMode::Impulse);
        body->addForce(up * mf * 3.5f, ForceMode::Impulse);
      }
    };
    throwHeld(GrabbedLeft.get());
    throwHeld(GrabbedRight.get());
  }
}

void RagdollController::GroundCheck() {
  GameObject* hips = Root.get();
  if (hips == nullptr) return;
  bool hit = false, ground = false;
  if (auto h = physicsOf(scene()).raycast(hips->position(), -hips->up(), balanceHeight, kGroundRayMask)) {
    hit = true;
    // The tag is the body's object's when the collider belongs to a body.
    GameObject* tagged = h->body ? &h->body->object() : h->object;
    ground = tagged != nullptr && tagged->compareTag("Ground");
  }
  ragdoll::applyGroundRay(*this, hit, ground);
  setDrive(partsJoint.get(), balanced ? BalanceOn : DriveOff);
}

void RagdollController::Balance() {
  GameObject* com = COMP.get();
  GameObject* r = RightFoot.get();
  GameObject* l = LeftFoot.get();
  if (com == nullptr || r == nullptr || l == nullptr) return;
  ragdoll::applyBalance(*this, com->position().z, r->position().z, l->position().z);
}

void RagdollController::CenterOfMass() {
  Vec3 sum(0.0f);
  float total = 0.0f;
  for (int i = 0; i < kPartCount; ++i) {
    RigidBody* b = bodies_[i].get();
    GameObject* part = RagdollParts[i].get();
    if (b == nullptr || part == nullptr) continue;
    sum += b->mass * part->position();
    total += b->mass;
  }
  if (GameObject* com = COMP.get(); com && total > 0.0f) com->setPosition(sum / total);
}

void RagdollController::OnFeetContact() {
  if (ragdoll::applyFeetContact(*this))
    if (DrivenJoint* j = joints_[kBody].get()) j->setTargetRotation(kIdentity);
}

void RagdollController::Walking() {
  DrivenJoint* j[4] = {joints_[kUpperRightLeg].get(), joints_[kLowerRightLeg].get(), joints_[kUpperLeftLeg].get(),
                       joints_[kLowerLeftLeg].get()};
  GameObject* r = RightFoot.get();
  GameObject* l = LeftFoot.get();
  if (!j[0] || !j[1] || !j[2] || !j[3] || !r || !l) return;
  ragdoll::LegTargets legs{j[0]->targetRotation, j[1]->targetRotation, j[2]->targetRotation, j[3]->targetRotation};
  float dt = scene().time().fixedDeltaTime;
  ragdoll::FootPushes p = ragdoll::walk(*this, r->position().z, l->position().z, dt, legs);
  j[0]->setTargetRotation(legs.upperRight);
  j[1]->setTargetRotation(legs.lowerRight);
  j[2]->setTargetRotation(legs.upperLeft);
  j[3]->setTargetRotation(legs.lowerLeft);
  // Each push is an impulse of FeetMountForce over one step, straight down.
  Vec3 push = Vec3(0, -1, 0) * FeetMountForce * dt;
  if (p.right > 0)
    if (RigidBody* b = bodies_[kRightFoot].get()) b->addForce(push * float(p.right), ForceMode::Impulse);
  if (p.left > 0)
    if (RigidBody* b = bodies_[kLeftFoot].get()) b->addForce(push * float(p.left), ForceMode::Impulse);
}

void RagdollController::Posing() {
  ragdoll::PoseWrites w = ragdoll::posing(*this);
  for (int i = 0; i < kPartCount; ++i)
    if (w.has(i))
      if (DrivenJoint* j = joints_[i].get()) j->setTargetRotation(w.target[i]);
}

void RagdollController::Jump2() {
  if (!ragdoll::beginJump(*this)) return;
  GrabbedRight = nullptr;
  GrabbedLeft = nullptr;
  if (!sounds.empty())
    if (AudioSource* s = sounds[0].get()) s->play();
  setDrive(partsJoint.get(), DriveOff);
  invoke("TimerOff", 0.1f);
  if (RigidBody* hips = rb.get()) {
    Vec3 v = hips->velocity();
    for (auto& b : bodies_)
      if (RigidBody* body = b.get()) body->setVelocity(Vec3(v.x, 16.0f, v.z));
  }
}

void RagdollController::TimerOff() { Timer = false; }

void RagdollController::PunchRight() {
  using ragdoll::q;
  if (auto* j = joints_[kBody].get()) j->setTargetRotation(q(-0.15f, -0.15f, 0, 1));
  if (auto* j = joints_[kUpperRightArm].get()) j->setTargetRotation(q(-0.25f, -0.7f, 0.3f, 1));
  if (auto* j = joints_[kLowerRightArm].get()) j->setTargetRotation(q(1.5f, 0, 0, 1));
  startRoutine(rightPunch());
}

Routine RagdollController::rightPunch() {
  using ragdoll::q;
  co_await seconds(0.5);
  if (auto* j = joints_[kBody].get()) j->setTargetRotation(q(-0.15f, 0.15f, 0, 1));
  if (auto* j = joints_[kUpperRightArm].get()) j->setTargetRotation(q(0.12f, -0.8f, 0, 1));
  if (auto* j = joints_[kLowerRightArm].get()) j->setTargetRotation(q(0.15f, 0, 0, 1));
  Vec3 strike = (Root ? Root->forward() : Vec3(0, 0, 1)) * PunchForce;
  if (RigidBody* hand = RightHand.get()) hand->addForce(strike, ForceMode::Impulse);
  if (RigidBody* torso = bodies_[kBody].get()) torso->addForce(strike, ForceMode::Impulse);
  co_await seconds(0.3);
  if (auto* j = joints_[kUpperRightArm].get()) j->setTargetRotation(UpperRightArmTarget);
}

void RagdollController::PunchLeft() {
  using ragdoll::q;
  if (auto* j = joints_[kBody].get()) j->setTargetRotation(q(-0.15f, 0.15f, 0, 1));
  if (auto* j = joints_[kUpperLeftArm].get()) j->setTargetRotation(q(0.25f, -0.7f, -0.3f, 1));
  if (auto* j = joints_[kLowerLeftArm].get()) j->setTargetRotation(q(-1.5f, 0, 0, 1));
  startRoutine(leftPunch());
}

Routine RagdollController::leftPunch() {
  using ragdoll::q;
  co_await seconds(0.5);
  if (auto* j = joints_[kBody].get()) j->setTargetRotation(q(-0.15f, -0.15f, 0, 1));
  if (auto* j = joints_[kUpperLeftArm].get()) j->setTargetRotation(q(-0.12f, 0.8f, 0, 1));
  if (auto* j = joints_[kLowerLeftArm].get()) j->setTargetRotation(q(-0.15f, 0, 0, 1));
  Vec3 strike = (Root ? Root->forward() : Vec3(0, 0, 1)) * PunchForce;
  if (RigidBody* hand = LeftHand.get()) hand->addForce(strike, ForceMode::Impulse);
  if (RigidBody* torso = bodies_[kBody].get()) torso->addForce(strike, ForceMode::Impulse);
  co_await seconds(0.3);
  if (auto* j = joints_[kUpperLeftArm].get()) j->setTargetRotation(UpperLeftArmTarget);
}

void RagdollController::DontHoldFuckingson() {
  for (HandController* hand : {GrabLeft.get(), GrabRight.get()}) {
    if (hand == nullptr || !hand->hasJoint) continue;
    hand->dropJoint();
  }
  invoke("WaitForTake", 1.0f);
}

void RagdollController::WaitForTake() {
  if (HandController* h = GrabRight.get()) h->hasWaitedAfterThrow = true;
  if (HandController* h = GrabLeft.get()) h->hasWaitedAfterThrow = true;
}

void RagdollController::onDebugDraw(DebugDraw& draw) {
  if (!editorDebugMode) return;
  if (GameObject* hips = Root.get())
    draw.line(hips->position(), hips->position() - hips->up() * balanceHeight, Vec4(0, 1, 0, 1));
  if (GameObject* com = COMP.get()) draw.wireSphere(com->position(), 0.3f, Vec4(1, 0.92f, 0.016f, 1));
}

HEIST_REGISTER(RagdollController) {
  return std::move(describe<RagdollController>("RagdollController")
      .field("useControls", &RagdollController::useControls)
      .field("balanceHeight", &RagdollController::balanceHeight)
      .field("StepDuration", &RagdollController::StepDuration)
      .field("StepHeight", &RagdollController::StepHeight)
      .field("PunchForce", &RagdollController::PunchForce)
      .field("ThrowForce", &RagdollController::ThrowForce)
      .field("FeetMountForce", &RagdollController::FeetMountForce)
      .field("Root", &RagdollController::Root, Need::Required)
      .field("Body", &RagdollController::Body, Need::Required)
      .field("Head", &RagdollController::Head, Need::Required)
      .field("UpperRightArm", &RagdollController::UpperRightArm, Need::Required)
      .field("LowerRightArm", &RagdollController::LowerRightArm, Need::Required)
      .field("UpperLeftArm", &RagdollController::UpperLeftArm, Need::Required)
      .field("LowerLeftArm", &RagdollController::LowerLeftArm, Need::Required)
      .field("UpperRightLeg", &RagdollController::UpperRightLeg, Need::Required)
      .field("LowerRightLeg", &RagdollController::LowerRightLeg, Need::Required)
      .field("UpperLeftLeg", &RagdollController::UpperLeftLeg, Need::Required)
      .field("LowerLeftLeg", &RagdollController::LowerLeftLeg, Need::Required)
      .field("RightFoot", &RagdollController::RightFoot, Need::Required)
      .field("LeftFoot", &RagdollController::LeftFoot, Need::Required)
      .field("RightHand", &RagdollController::RightHand, Need::Required)
      .field("LeftHand", &RagdollController::LeftHand, Need::Required)
      .field("COMP", &RagdollController::COMP, Need::Required)
      .field("GrabRight", &RagdollController::GrabRight)
      .field("GrabLeft", &RagdollController::GrabLeft)
      .field("handle", &RagdollController::handle)
      .field("editorDebugMode", &RagdollController::editorDebugMode)
      .field("sounds", &RagdollController::sounds)
      .field("vibrocross", &RagdollController::vibrocross)
      .field("incar", &RagdollController::incar)
      .operation("SwitchVibrate", &RagdollController::SwitchVibrate)
      .operation("ActivateRagdoll", &RagdollController::ActivateRagdoll)
      .operation("DeactivateRagdoll", &RagdollController::DeactivateRagdoll)
      .operation("Jump2", &RagdollController::Jump2)
      .operation("TimerOff", &RagdollController::TimerOff)
      .operation("DontHoldFuckingson", &RagdollController::DontHoldFuckingson)
      .operation("WaitForTake", &RagdollController::WaitForTake)
      .operation("PunchRight", &RagdollController::PunchRight)
      .operation("PunchLeft", &RagdollController::PunchLeft));
}

}  // namespace heist
