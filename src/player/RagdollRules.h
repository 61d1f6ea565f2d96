// The robber's rules that decide from flags and numbers alone: drive states, steering, the release step,
// the ground check, the walk flags, the gait, the pose pass and the jump. RagdollController reads the world,
// calls these, and writes their results back to the bodies and joints. Free functions over RagdollState.
#pragma once

#include <array>
#include <cstdint>

#include "platform/scene/math.h"
#include "player/RagdollState.h"

namespace heist::ragdoll {

// --- Drive states ---
enum class DriveState { Upright, Unbalanced, KnockedOut, KnockedOutHipsHeld };
DriveState driveState(const RagdollState& s);
// What the ground check gives the hips every frame.
RagdollDrive rootDrive(const RagdollState& s);
// The flags of a robber put down standing still: upright and grounded, no walk, no step, no reach.
// A knock-out stays as it was (only a lift of the finger ends one).
void standStill(RagdollState& s);
// The flag halves of ActivateRagdoll / DeactivateRagdoll (the drives are the controller's).
void knockOut(RagdollState& s);
void recover(RagdollState& s);

// --- Steering ---
// A drag is under way: the finger is down, the knob is off centre, and the round is not lost.
bool isDrag(bool pointerHeld, Vec2 knob, bool roundLost);
// The hips' velocity for a knob offset: world x from the knob's x, world z from its y.
Vec3 steeringVelocity(Vec2 knob, bool incar, float currentVerticalVelocity);
// The Root joint's heading target for a drag direction (the inverse of the look rotation).
Quat headingFor(float x, float y);
// How far the heading goes toward its target in one frame.
float headingFraction(float frameSeconds, float rate = 150.0f);
// Step A's flags for a drag; returns whether the body turns this frame.
bool applyDrag(RagdollState& s, Vec2 knob);

// Step B: what a lift of the finger does.
struct ReleaseAction {
  bool breakRight = false;  // set the right hand's fixed joint to break; GrabbedRight := none
  bool breakLeft = false;
  bool deactivate = false;  // call DeactivateRagdoll
  friend bool operator==(const ReleaseAction&, const ReleaseAction&) = default;
};
ReleaseAction applyRelease(RagdollState& s, bool grabbedRightLive, bool grabbedLeftLive);

// --- Ground, balance, feet ---
// rayHit: the ground ray met something; hitIsGround: that object is tagged "Ground".
void applyGroundRay(RagdollState& s, bool rayHit, bool hitIsGround);
// Where the centre of mass (placed last frame) and the feet lie along the body's facing on the ground,
// world units: ahead of both feet by more than the rest tolerance calls a forward step, behind both a
// backward one; anywhere in the band between, the steps stop.
void applyBalance(RagdollState& s, float com, float rightFoot, float leftFoot);
// A point's distance along the hips' facing on the ground (their forward with its vertical part taken
// out); a hips facing straight up or down measures along world z.
float alongFacing(Vec3 hipsForward, Vec3 point);
// A contact began on a foot. Returns whether the torso's target goes back to identity.
bool applyFeetContact(RagdollState& s);

// --- Gait ---
struct LegTargets {
  Quat upperRight = kIdentity, lowerRight = kIdentity, upperLeft = kIdentity, lowerLeft = kIdentity;
};
struct FootPushes {
  int right = 0, left = 0;  // how many times each foot gets the downward impulse this step
};
// One physics step of the gait (the step length `dt`), on the four leg targets (parts 7 to 10).
FootPushes walk(RagdollState& s, float rightFootZ, float leftFootZ, float dt, LegTargets& legs);
// Nudges a target's x component, unnormalised (the swing).
inline void swingX(Quat& q, float d) { q.x += d; }
// Normalised linear interpolation toward `to` by dt * rate (clamped to 0..1).
Quat ease(const Quat& from, const Quat& to, float dt, float rate);

// --- Poses and jump ---
// The targets the pose pass writes this frame, by part index; later writes of a pass win.
struct PoseWrites {
  std::array<Quat, kPartCount> target{};
  uint16_t mask = 0;
  void set(int part, Quat q) {
    target[part] = q;
    mask |= uint16_t(1u << part);
  }
  bool has(int part) const { return (mask >> part) & 1u; }
};
PoseWrites posing(RagdollState& s);
// The flag half of Jump2. Returns false when the jump is locked (nothing happens).
bool beginJump(RagdollState& s);

// Targets written as (x, y, z, w), kept exactly as written.
constexpr Quat q(float x, float y, float z, float w) { return Quat(w, x, y, z); }

}  // namespace heist::ragdoll
