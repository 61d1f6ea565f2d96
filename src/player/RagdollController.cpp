/*
 * Moves a jointed body by writing target rotations and drive strengths to its joints, and
 * velocities and forces to its rigid bodies. Most decisions are left to the ragdoll functions,
 * which work on this object's own flags and timers, while the code here fetches their inputs and
 * applies their answers. onCreate caches the joints, bodies and starting targets and onStart
 * records the standing pose; StandAt depends on both. Frames steer, check the ground and pose,
 * while the legs step in the physics step from state the frames share. Jumps, punches and dropped
 * grips finish later through delayed calls and routines.
 */
#include "player/RagdollController.h"

#include <algorithm>

#include "flow/Main.h"
#include "hands/HandController.h"
#include "platform/audio/audio_source.h"
#include "platform/input/input.h"
#include "platform/physics/joint.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/debug_draw.h"
#include "platform/scene/fields.h"
#include "platform/scene/scene.h"
#include "platform/ui/ui_rect.h"
#include "player/RagdollRules.h"

namespace heist {

bool RagdollController::disablevibrate = false;

// The part array in the state dump: a list of thirteen references, read back only at its full length.
template <class T, size_t N>
struct FieldCodec<std::array<T, N>> {
  // Built from N, so a change in the number of parts changes the expected type shown in load
  // errors too.
  static std::string typeName() { return "list of " + std::to_string(N) + " " + FieldCodec<T>::typeName(); }
  static void read(std::array<T, N>& out, const Json& v, LoadContext& ctx) {
    // A shorter or longer list is refused, because a part's position in the list is its meaning.
    if (!v.is_array() || v.size() != N) ctx.fail("expected " + typeName());
    for (size_t i = 0; i < N; ++i) {
      auto g = ctx.enter(i);
      FieldCodec<T>::read(out[i], v[i], ctx);
    }
  }
  static Json write(const std::array<T, N>& v) {
    Json a = Json::array();
    for (auto& x : v) a.push_back(FieldCodec<T>::write(x));
    return a;
  }
  static void remap(std::array<T, N>& v, const RemapTable& t) {
    for (auto& x : v) FieldCodec<T>::remap(x, t);
  }
};

namespace {

// Copies the numbers the rules hold for a drive into the type the joints take, so the tuning stays
// in one place.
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

// Gives the same drive to the twist (X) and swing (YZ) axes. A null joint is ignored, so callers
// can pass a cached joint without testing it.
void RagdollController::setDrive(DrivenJoint* joint, const DriveSettings& d) {
  if (joint == nullptr) return;
  joint->setXDrive(d);
  joint->setYZDrive(d);
}

void RagdollController::onCreate() {
  // The cross shows the vibration switch as it survives scene reloads.
  if (GameObject* cross = vibrocross.get()) cross->setActive(disablevibrate);
  // The three drives are taken from the rules here, replacing whatever a scene wrote into these
  // fields.
  BalanceOn = toSettings(RagdollDrive::BalanceOn);
  PoseOn = toSettings(RagdollDrive::PoseOn);
  DriveOff = toSettings(RagdollDrive::DriveOff);
  // The order must match the part indices (kRoot, kBody and so on) and the rest table in StandAt,
  // since joints_ and bodies_ are filled by the same index.
  RagdollParts = {Root,          Body,          Head,         UpperRightArm, LowerRightArm, UpperLeftArm, LowerLeftArm,
                  UpperRightLeg, LowerRightLeg, UpperLeftLeg, LowerLeftLeg,  RightFoot,     LeftFoot};
  for (int i = 0; i < kPartCount; ++i) {
    // A missing part, or one without a joint or body, leaves an empty entry; code that uses the
    // caches tests for that.
    GameObject* part = RagdollParts[i].get();
    joints_[i] = part ? part->get<DrivenJoint>() : nullptr;
    bodies_[i] = part ? part->get<RigidBody>() : nullptr;
  }
  partsJoint = joints_[kRoot];
  // Takes the targets the joints start with, before any pose, step or punch changes them. StandAt
  // and the end of a punch return to these; a part without a joint gets the identity.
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
  // The hips' body, which steering moves and whose velocity a jump starts from.
  rb = bodies_[kRoot];
}

void RagdollController::onStart() {
  // The game controller, for the lost-round flag: found by its object's name, as every behaviour may.
  if (GameObject* m = scene().find("Main")) main_ = m->get<Main>();
  // The starting position becomes the place PutBack returns to, replacing a value loaded from the
  // scene.
  respawnAt = object().position();
  // Cleared first so that a second start would not record each part twice.
  stance_.clear();
  // Direct children with a rigid body are recorded, with poses relative to this object, so the
  // whole stance can be set down anywhere by moving the object alone.
  for (GameObject* child : object().children())
    if (child->get<RigidBody>() != nullptr) stance_.push_back({child, child->localPosition(), child->localRotation()});
}

// Clears linear and angular velocity, so that a moved body does not carry its old fall or spin
// into the new place.
void RagdollController::StopMoving() {
  auto stop = [](RigidBody* b) {
    if (b == nullptr) return;
    b->setVelocity(Vec3(0.0f));
    b->setAngularVelocity(Vec3(0.0f));
  };
  for (auto& b : bodies_) stop(b.get());
  // The hands are not among the thirteen parts, so they are stopped separately.
  stop(RightHand.get());
  stop(LeftHand.get());
}

void RagdollController::PutBack() {
  GameObject* hips = Root.get();
  if (hips == nullptr) return;
  // Let go of everything: the hands' grab joints (re-armed a second later), and bodies held for a throw.
  DontHoldFuckingson();
  // With a break force of zero the physics lets the fixed joint go; this covers bodies remembered
  // for a throw, beyond what the hands dropped themselves.
  auto breakFixed = [](const Ref<HandController>& hand) {
    if (HandController* h = hand.get())
      if (auto* fixed = h->object().get<FixedJoint>()) fixed->setBreakForce(0.0f);
  };
  // The references are tested before they are cleared below; in the other order no joint would be
  // broken.
  if (GrabbedRight.live()) breakFixed(GrabRight);
  if (GrabbedLeft.live()) breakFixed(GrabLeft);
  GrabbedRight = nullptr;
  GrabbedLeft = nullptr;
  // Without this the throw stage of InputControls would go on looking for held bodies after the
  // robber is put back.
  PickedUp = false;
  StandAt(respawnAt);
}

// Sets the object down at a point and restores the recorded pose around it. Places come first,
// then velocities, then joint targets, so the drives pull toward the pose the parts already have
// and the body does not jerk.
void RagdollController::StandAt(Vec3 ground) {
  object().setPosition(ground);
  for (const Stance& s : stance_)
    if (GameObject* part = s.part.get()) {
      part->setLocalPosition(s.position);
      part->setLocalRotation(s.rotation);
    }
  StopMoving();
  // Standing still, facing as it began, with the legs and arms at rest and no step under way.
  if (DrivenJoint* j = partsJoint.get()) j->setTargetRotation(kIdentity);
  // In part order. The identities for the hips, head and feet only hold their places: the loop
  // below skips those parts.
  const Quat rest[kPartCount] = {kIdentity,
                                 BodyTarget,
                                 kIdentity,
                                 UpperRightArmTarget,
                                 LowerRightArmTarget,
                                 UpperLeftArmTarget,
                                 LowerLeftArmTarget,
                                 UpperRightLegTarget,
                                 LowerRightLegTarget,
                                 UpperLeftLegTarget,
                                 LowerLeftLegTarget,
                                 kIdentity,
                                 kIdentity};
  // Starts at 1 because the hips' joint was reset above. The head and feet keep the targets they
  // have.
  for (int i = 1; i < kPartCount; ++i)
    if (i != kHead && i != kRightFoot && i != kLeftFoot)
      if (DrivenJoint* j = joints_[i].get()) j->setTargetRotation(rest[i]);
  ragdoll::standStill(*this);
}

// Gives null for a part without a rigid body; the index must be from 0 to kPartCount - 1, as it is
// not checked here.
RigidBody* RagdollController::bodyOf(int part) const { return bodies_[part].get(); }

void RagdollController::SwitchVibrate() {
  disablevibrate = !disablevibrate;
  // The cross is visible while vibration is off, the same rule onCreate applies to a new scene.
  if (GameObject* cross = vibrocross.get()) cross->setActive(disablevibrate);
}

// Goes limp: the state changes first, then every joint loses its drive, the hips included.
void RagdollController::ActivateRagdoll() {
  ragdoll::knockOut(*this);
  for (int i = 0; i < kPartCount; ++i) setDrive(joints_[i].get(), DriveOff);
}

void RagdollController::DeactivateRagdoll() {
  ragdoll::recover(*this);
  // The hips get the balancing drive and every other part the posing one. GroundCheck sets the
  // hips' drive again on each frame, so this value holds only until then.
  setDrive(joints_[kRoot].get(), BalanceOn);
  for (int i = 1; i < kPartCount; ++i) setDrive(joints_[i].get(), PoseOn);
}

// The frame's work, in the order the balance relies on: steering, then the ground check, then the walk
// flags from last frame's centre of mass, then this frame's centre of mass, then the poses.
void RagdollController::onFrame() {
  // A robber that fell off the world (below the scene's kill height) is put back at the round's spawn.
  if (GameObject* hips = Root.get(); hips && hips->position().y < killHeight) PutBack();
  // The jump key acts as the on-screen jump control does, before the frame's steering.
  if (Input* input = scene().services().input; useControls && input && !jumpKey.empty() && input->keyPressed(jumpKey))
    Jump2();
  // With controls off, dragging, releasing, lifting and throwing all stop, while the ground check,
  // balance and posing go on, so the robber still stands.
  if (useControls) InputControls();
  GroundCheck();
  Balance();
  CenterOfMass();
  Posing();
}

void RagdollController::onPhysicsStep() {
  // A knocked-out body takes no steps; otherwise the leg targets and foot pushes would keep
  // working on a limp ragdoll.
  if (KnockedOut) return;
  Walking();
}

// Runs the input stages in a fixed order: drag, release, lift, throw. Release comes before the
// throw so that a body let go in this frame is already forgotten when the throw looks at the
// grabbed references.
void RagdollController::InputControls() {
  Input* input = scene().services().input;
  if (input == nullptr || rb.get() == nullptr) return;
  RigidBody& hips = *rb;

  // A: the drag moves the hips, turns them toward the drag, and makes the arms reach.
  Main* m = main_.get();
  Vec2 knob = input->knob();
  // A missing Main counts as a round that is not lost.
  if (ragdoll::isDrag(input->pointerHeld(), knob, m != nullptr && m->loose)) {
    // The hips' present vertical speed is handed over with the drag, since setVelocity replaces
    // all three components and a fall or jump would otherwise be lost to the rule.
    hips.setVelocity(ragdoll::steeringVelocity(knob, incar, hips.velocity().y));
    bool turn = ragdoll::applyDrag(*this, knob);
    if (turn && partsJoint) {
      // Must follow applyDrag, which works on this object before resultx and resulty are read
      // here.
      Quat heading = ragdoll::headingFor(resultx, resulty);
      float f = ragdoll::headingFraction(scene().time().deltaTime, headingRate);
      // Turns only a fraction of the way from the current target in each frame. The fraction comes
      // from the frame time and headingRate, so the turn is eased instead of snapping to the new
      // heading.
      partsJoint->setTargetRotation(glm::slerp(partsJoint->targetRotation, heading, f));
    }
  } else {
    isKeyDown = false;
  }

  // B: lifting the finger lets go of thrown bodies, or stands a fallen body up.
  if (input->pointerReleased()) {
    // The rule is told only whether each grabbed body still exists, and answers with flags;
    // breaking joints and restoring drives is done here.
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
  // Pushes the hand, not the loot, along the hips' up direction with five times the loot's mass: a
  // held mass of 2 gives a force of 10. Hands without a fixed joint and bodies not tagged Object1
  // get no push.
  auto lift = [&](HandController* hand) {
    auto* fixed = hand->object().get<FixedJoint>();
    if (fixed == nullptr) return;
    RigidBody* held = fixed->connectedBody.get();
    if (held == nullptr || !held->object().compareTag("Object1")) return;
    if (auto* handBody = hand->object().get<RigidBody>()) handBody->addForce(up * held->mass * 5.0f, ForceMode::Force);
  };
  HandController* left = GrabLeft.get();
  HandController* right = GrabRight.get();
  // The left hand's lift does not end the stage, so a left hand holding loot can still throw in
  // the same frame.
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
    // Written only while the hand has a fixed joint. When the joint is gone the reference keeps
    // the last body, which stays a throw target until a release, a new jump or PutBack clears it.
    if (left && left->hasJoint && left->object().get<FixedJoint>()) GrabbedLeft = heldBy(left);
    if (right && right->hasJoint && right->object().get<FixedJoint>()) GrabbedRight = heldBy(right);
    Vec3 forward = Root ? Root->forward() : Vec3(0, 0, 1);
    auto throwHeld = [&](RigidBody* body) {
      if (body == nullptr) return;
      // Scaling by mass makes the change of speed the same for light and heavy bodies, because an
      // impulse is divided by the mass.
      float mf = ThrowForce * body->mass;
      // With ThrowForce 6 and mass 2, mf is 12: an Object1 gets 12 forward and 4 up, changing its
      // speed by 6 and 2. A Player body gets 60 and 42, changing its speed by 30 and 21. Other
      // tags are not thrown.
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

// Finds whether something lies under the hips and whether it is ground, lets the rule update the
// flags, then sets the hips' drive from the result.
void RagdollController::GroundCheck() {
  GameObject* hips = Root.get();
  if (hips == nullptr) return;
  bool hit = false, ground = false;
  // The ray follows the hips' own down direction, not the world's, so a leaning body reaches less
  // far down and a body lying flat looks sideways.
  if (auto h = physicsOf(scene()).raycast(hips->position(), -hips->up(), balanceHeight, kGroundRayMask)) {
    hit = true;
    // The tag is the body's object's when the collider belongs to a body.
    GameObject* tagged = h->body ? &h->body->object() : h->object;
    ground = tagged != nullptr && tagged->compareTag("Ground");
  }
  // Hitting something and hitting ground are passed separately, so the rule can tell an untagged
  // surface from empty air.
  ragdoll::applyGroundRay(*this, hit, ground);
  // Must follow applyGroundRay, which may change balanced. An unbalanced body loses the hips'
  // drive and is free to topple.
  setDrive(partsJoint.get(), balanced ? BalanceOn : DriveOff);
}

void RagdollController::Balance() {
  GameObject* com = COMP.get();
  GameObject* r = RightFoot.get();
  GameObject* l = LeftFoot.get();
  GameObject* hips = Root.get();
  // All four objects are needed for the comparison; if one is missing the walk flags stay as they
  // were.
  if (com == nullptr || r == nullptr || l == nullptr || hips == nullptr) return;
  // Ahead and behind are along the body's facing on the ground, not along a fixed world axis: a robber
  // facing the camera stands on the same rule as one facing away.
  Vec3 f = hips->forward();
  // Each position is reduced to one number along the facing, so the rule compares the centre of
  // mass with the two feet on a single line.
  ragdoll::applyBalance(*this, ragdoll::alongFacing(f, com->position()), ragdoll::alongFacing(f, r->position()),
                        ragdoll::alongFacing(f, l->position()));
}

// Places COMP at the mean of the part positions weighted by mass: a mass of 3 at height 1 and a
// mass of 1 at height 2 give (3 + 2) / 4 = 1.25. The separate hand bodies are not counted.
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
  // With no bodies found the total is zero; COMP then stays where it is instead of taking the
  // result of a division by zero.
  if (GameObject* com = COMP.get(); com && total > 0.0f) com->setPosition(sum / total);
}

// Called by FeetContact when a foot touches something. Only when the rule says so is the torso's
// target set straight; other touches leave its pose alone.
void RagdollController::OnFeetContact() {
  if (ragdoll::applyFeetContact(*this))
    if (DrivenJoint* j = joints_[kBody].get()) j->setTargetRotation(kIdentity);
}

void RagdollController::Walking() {
  DrivenJoint* j[4] = {joints_[kUpperRightLeg].get(), joints_[kLowerRightLeg].get(), joints_[kUpperLeftLeg].get(),
                       joints_[kLowerLeftLeg].get()};
  GameObject* r = RightFoot.get();
  GameObject* l = LeftFoot.get();
  // The step needs all four leg joints and both feet, so with one missing neither leg moves.
  if (!j[0] || !j[1] || !j[2] || !j[3] || !r || !l) return;
  // A copy of the current targets, which walk changes in place and the lines below write back.
  // Each step therefore continues from the last one's rotations.
  ragdoll::LegTargets legs{j[0]->targetRotation, j[1]->targetRotation, j[2]->targetRotation, j[3]->targetRotation};
  // The fixed step, not the frame time, because this runs from onPhysicsStep; step timing then
  // does not depend on the frame rate.
  float dt = scene().time().fixedDeltaTime;
  ragdoll::FootPushes p = ragdoll::walk(*this, r->position().z, l->position().z, dt, legs);
  j[0]->setTargetRotation(legs.upperRight);
  j[1]->setTargetRotation(legs.lowerRight);
  j[2]->setTargetRotation(legs.upperLeft);
  j[3]->setTargetRotation(legs.lowerLeft);
  // Each push is an impulse of FeetMountForce over one step, straight down.
  Vec3 push = Vec3(0, -1, 0) * FeetMountForce * dt;
  // The count multiplies the push: with FeetMountForce 25 and a step of 0.02 seconds one push is
  // 0.5, and a count of 2 gives 1.0.
  if (p.right > 0)
    if (RigidBody* b = bodies_[kRightFoot].get()) b->addForce(push * float(p.right), ForceMode::Impulse);
  if (p.left > 0)
    if (RigidBody* b = bodies_[kLeftFoot].get()) b->addForce(push * float(p.left), ForceMode::Impulse);
}

void RagdollController::Posing() {
  ragdoll::PoseWrites w = ragdoll::posing(*this);
  // Only the parts the rule marks are written, so the others keep targets set elsewhere, such as
  // by a drag, a step or a punch.
  for (int i = 0; i < kPartCount; ++i)
    if (w.has(i))
      if (DrivenJoint* j = joints_[i].get()) j->setTargetRotation(w.target[i]);
}

void RagdollController::Jump2() {
  // The rule decides whether a jump may start; a refused one leaves the grips, sound and
  // velocities untouched.
  if (!ragdoll::beginJump(*this)) return;
  // Forgets bodies from an earlier throw. The hands' joints stay, so the throw stage can pick up
  // again what they still hold.
  GrabbedRight = nullptr;
  GrabbedLeft = nullptr;
  if (!sounds.empty())
    if (AudioSource* s = sounds[0].get()) s->play();
  // Frees the hips from their balancing pull for the take-off; the next GroundCheck sets this
  // drive again from balanced.
  setDrive(partsJoint.get(), DriveOff);
  // The delayed call goes by name, so the text must stay the same as the name TimerOff is
  // registered under.
  invoke("TimerOff", 0.1f);
  if (RigidBody* hips = rb.get()) {
    Vec3 v = hips->velocity();
    // Every part gets the hips' horizontal speed and 16 upward, so the body leaves the ground as
    // one instead of the hips dragging the limbs by their joints. Hips moving at (3, -1, 2) give
    // all parts (3, 16, 2).
    for (auto& b : bodies_)
      if (RigidBody* body = b.get()) body->setVelocity(Vec3(v.x, 16.0f, v.z));
  }
}

void RagdollController::TimerOff() { Timer = false; }

// Sets the wind-up pose at once and leaves the strike to the routine, so the call returns straight
// away.
void RagdollController::PunchRight() {
  using ragdoll::q;
  if (auto* j = joints_[kBody].get()) j->setTargetRotation(q(-0.15f, -0.15f, 0, 1));
  if (auto* j = joints_[kUpperRightArm].get()) j->setTargetRotation(q(-0.25f, -0.7f, 0.3f, 1));
  if (auto* j = joints_[kLowerRightArm].get()) j->setTargetRotation(q(1.5f, 0, 0, 1));
  startRoutine(rightPunch());
}

// Waits half a second for the wind-up, strikes, then 0.3 seconds later lowers the upper arm.
// Joints and bodies are fetched again after each wait, because one may have gone in the meantime.
Routine RagdollController::rightPunch() {
  using ragdoll::q;
  co_await seconds(0.5);
  if (auto* j = joints_[kBody].get()) j->setTargetRotation(q(-0.15f, 0.15f, 0, 1));
  if (auto* j = joints_[kUpperRightArm].get()) j->setTargetRotation(q(0.12f, -0.8f, 0, 1));
  if (auto* j = joints_[kLowerRightArm].get()) j->setTargetRotation(q(0.15f, 0, 0, 1));
  // Read after the wait, so the blow goes where the hips face at that moment, not where they faced
  // when the punch began.
  Vec3 strike = (Root ? Root->forward() : Vec3(0, 0, 1)) * PunchForce;
  if (RigidBody* hand = RightHand.get()) hand->addForce(strike, ForceMode::Impulse);
  // The torso gets the same impulse as the hand, so the body goes with the blow and the arm does
  // not have to pull it.
  if (RigidBody* torso = bodies_[kBody].get()) torso->addForce(strike, ForceMode::Impulse);
  co_await seconds(0.3);
  // Only the upper arm returns to its stored target here; the torso and lower arm keep the
  // strike's targets until something else writes them.
  if (auto* j = joints_[kUpperRightArm].get()) j->setTargetRotation(UpperRightArmTarget);
}

// The counterpart of PunchRight: the torso twists the other way and the lower arm's target has the
// opposite sign.
void RagdollController::PunchLeft() {
  using ragdoll::q;
  if (auto* j = joints_[kBody].get()) j->setTargetRotation(q(-0.15f, 0.15f, 0, 1));
  if (auto* j = joints_[kUpperLeftArm].get()) j->setTargetRotation(q(0.25f, -0.7f, -0.3f, 1));
  if (auto* j = joints_[kLowerLeftArm].get()) j->setTargetRotation(q(-1.5f, 0, 0, 1));
  startRoutine(leftPunch());
}

// Keeps the same timing as rightPunch, with a half-second wind-up and a 0.3 second follow-through,
// so a change to one usually belongs in the other.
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
    // A hand that holds nothing is passed over, but the delayed call below is made either way.
    if (hand == nullptr || !hand->hasJoint) continue;
    hand->dropJoint();
  }
  invoke("WaitForTake", 1.0f);
}

// Runs a second after the grips were dropped and sets the flag on both hands, including one that
// held nothing.
void RagdollController::WaitForTake() {
  if (HandController* h = GrabRight.get()) h->hasWaitedAfterThrow = true;
  if (HandController* h = GrabLeft.get()) h->hasWaitedAfterThrow = true;
}

void RagdollController::onDebugDraw(DebugDraw& draw) {
  // Needs this object's own switch as well; without it nothing is drawn even when debug lines are
  // collected.
  if (!editorDebugMode) return;
  if (GameObject* hips = Root.get())
    draw.line(hips->position(), hips->position() - hips->up() * balanceHeight, Vec4(0, 1, 0, 1));
  // The sphere marks the point that Balance compares with the feet; the line above has the start,
  // direction and length of GroundCheck's ray.
  if (GameObject* com = COMP.get()) draw.wireSphere(com->position(), 0.3f, Vec4(1, 0.92f, 0.016f, 1));
}

HEIST_REGISTER(RagdollController) {
  // Every field of the record, in its order, so that the state dump shows the whole controller, flags
  // included. Those the controller computes (flags, timers, the part array, the stored targets) may be
  // written in a scene too; onCreate and the first frames overwrite what they own.
  using R = RagdollController;
  TypeInfo type = describe<R>("RagdollController")
                      .field("resultx", &R::resultx)
                      .field("resulty", &R::resulty)
                      .field("useControls", &R::useControls)
                      .field("balanceHeight", &R::balanceHeight)
                      .field("StepDuration", &R::StepDuration)
                      .field("StepHeight", &R::StepHeight)
                      .field("PunchForce", &R::PunchForce)
                      .field("ThrowForce", &R::ThrowForce)
                      .field("FeetMountForce", &R::FeetMountForce)
                      .field("Step_R_timer", &R::Step_R_timer)
                      .field("Step_L_timer", &R::Step_L_timer)
                      .field("isKeyDown", &R::isKeyDown)
                      .field("WalkForward", &R::WalkForward)
                      .field("WalkBackward", &R::WalkBackward)
                      .field("StepRight", &R::StepRight)
                      .field("StepLeft", &R::StepLeft)
                      .field("Alert_Leg_Right", &R::Alert_Leg_Right)
                      .field("Alert_Leg_Left", &R::Alert_Leg_Left)
                      .field("balanced", &R::balanced)
                      .field("GettingUp", &R::GettingUp)
                      .field("KnockedOut", &R::KnockedOut)
                      .field("inAir", &R::inAir)
                      .field("Landed", &R::Landed)
                      .field("Grounded", &R::Grounded)
                      .field("ReachingRight", &R::ReachingRight)
                      .field("ReachingLeft", &R::ReachingLeft)
                      .field("ResetPose", &R::ResetPose)
                      .field("PickedUp", &R::PickedUp)
                      .field("Root", &R::Root, Need::Required)
                      .field("Body", &R::Body, Need::Required)
                      .field("Head", &R::Head, Need::Required)
                      .field("UpperRightArm", &R::UpperRightArm, Need::Required)
                      .field("LowerRightArm", &R::LowerRightArm, Need::Required)
                      .field("UpperLeftArm", &R::UpperLeftArm, Need::Required)
                      .field("LowerLeftArm", &R::LowerLeftArm, Need::Required)
                      .field("UpperRightLeg", &R::UpperRightLeg, Need::Required)
                      .field("LowerRightLeg", &R::LowerRightLeg, Need::Required)
                      .field("UpperLeftLeg", &R::UpperLeftLeg, Need::Required)
                      .field("LowerLeftLeg", &R::LowerLeftLeg, Need::Required)
                      .field("RightFoot", &R::RightFoot, Need::Required)
                      .field("LeftFoot", &R::LeftFoot, Need::Required)
                      .field("RagdollParts", &R::RagdollParts)
                      .field("RightHand", &R::RightHand, Need::Required)
                      .field("LeftHand", &R::LeftHand, Need::Required)
                      .field("COMP", &R::COMP, Need::Required)
                      .field("GrabRight", &R::GrabRight)
                      .field("GrabLeft", &R::GrabLeft)
                      .field("GrabbedRight", &R::GrabbedRight)
                      .field("GrabbedLeft", &R::GrabbedLeft)
                      .field("rb", &R::rb)
                      .field("handle", &R::handle)
                      .field("Timer", &R::Timer)
                      .field("editorDebugMode", &R::editorDebugMode)
                      .field("sounds", &R::sounds)
                      .field("BalanceOn", &R::BalanceOn)
                      .field("PoseOn", &R::PoseOn)
                      .field("DriveOff", &R::DriveOff)
                      .field("BodyTarget", &R::BodyTarget)
                      .field("UpperRightArmTarget", &R::UpperRightArmTarget)
                      .field("LowerRightArmTarget", &R::LowerRightArmTarget)
                      .field("UpperLeftArmTarget", &R::UpperLeftArmTarget)
                      .field("LowerLeftArmTarget", &R::LowerLeftArmTarget)
                      .field("UpperRightLegTarget", &R::UpperRightLegTarget)
                      .field("LowerRightLegTarget", &R::LowerRightLegTarget)
                      .field("UpperLeftLegTarget", &R::UpperLeftLegTarget)
                      .field("LowerLeftLegTarget", &R::LowerLeftLegTarget)
                      .field("partsJoint", &R::partsJoint)
                      .field("vibrocross", &R::vibrocross)
                      .field("incar", &R::incar)
                      .field("restTolerance", &R::restTolerance)
                      .field("headingRate", &R::headingRate)
                      .field("killHeight", &R::killHeight)
                      .field("respawnAt", &R::respawnAt)
                      .field("jumpKey", &R::jumpKey)
                      .operation("SwitchVibrate", &RagdollController::SwitchVibrate)
                      .operation("ActivateRagdoll", &RagdollController::ActivateRagdoll)
                      .operation("DeactivateRagdoll", &RagdollController::DeactivateRagdoll)
                      .operation("Jump2", &RagdollController::Jump2)
                      .operation("TimerOff", &RagdollController::TimerOff)
                      .operation("DontHoldFuckingson", &RagdollController::DontHoldFuckingson)
                      .operation("WaitForTake", &RagdollController::WaitForTake)
                      .operation("PunchRight", &RagdollController::PunchRight)
                      .operation("PunchLeft", &RagdollController::PunchLeft)
                      .operation("PutBack", &RagdollController::PutBack);
  // The vibration switch is one value for the whole process, not a member: it is shown with the rest.
  FieldInfo vibrate;
  // Filled in by hand because the other fields are described by member pointers, which a static
  // value does not have.
  vibrate.name = "disablevibrate";
  vibrate.typeName = &FieldCodec<bool>::typeName;
  // The component is ignored: loading the field on one controller sets the switch for the whole
  // process.
  vibrate.read = [](Component&, const nlohmann::json& v, LoadContext& ctx) {
    FieldCodec<bool>::read(R::disablevibrate, v, ctx);
  };
  vibrate.write = [](const Component&) { return FieldCodec<bool>::write(R::disablevibrate); };
  // Copies nothing, since source and destination share the one value.
  vibrate.copy = [](Component&, const Component&) {};
  // Placed just before BalanceOn to keep the record's order; if that name were not found, the
  // position would be the end and the field would go last.
  auto at =
      std::find_if(type.fields.begin(), type.fields.end(), [](const FieldInfo& f) { return f.name == "BalanceOn"; });
  type.fields.insert(at, std::move(vibrate));
  return type;
}

}  // namespace heist
