// The hands' and impacts' rules that decide from flags alone: whether a touch may grab, whether an item
// may be taken, what a frame does to a holding hand, and which sound an impact plays. HandController,
// HandHelper and ImpactDetect read the world and call these.
#pragma once

namespace heist::hands {

// What CheckTrigger finds on the touched object.
struct TouchedItem {
  bool tagObject1 = false;
  bool hasInfo = false;  // carries ObjectsInfo
  bool isUsable = true, isInteractable = false;
};
// Whether the touched object may be taken. An ObjectsInfo decides alone; without one the tag does.
inline bool checkTrigger(const TouchedItem& t) {
  if (t.hasInfo) return t.isUsable && t.isInteractable;
  return t.tagObject1;
}
// A contact grab needs, in this order: input accepted, the hand re-armed, the player reaching, a free
// hand, and an item that may be taken (checked last: it marks the item as tried).
inline bool contactGrabGate(bool useControls, bool hasWaitedAfterThrow, bool reaching, bool hasJoint) {
  return useControls && hasWaitedAfterThrow && reaching && !hasJoint;
}
// Whether an item with a HandHelper pulls a hand in.
inline bool proximityGrab(bool itemHasInfo, bool isUsable, bool isInteractable, bool itemTagObject1, bool otherTagHand,
                          bool handHasController, bool handHasJoint) {
  if (itemHasInfo && (!isUsable || !isInteractable)) return false;
  return otherTagHand && itemTagObject1 && handHasController && !handHasJoint;
}

// A holding hand's frame.
enum class HandFrame { Nothing, LetGo, JointGone };
inline HandFrame handFrame(bool useControls, bool hasJoint, bool pointerReleased, bool jointPresent) {
  if (!useControls || !hasJoint) return HandFrame::Nothing;
  if (pointerReleased) return HandFrame::LetGo;
  if (!jointPresent) return HandFrame::JointGone;
  return HandFrame::Nothing;
}

// Which sound an impact plays through a source that is or is not already playing.
enum class ImpactSound { None, Hit, Impact };
inline ImpactSound impactSound(float speed, float impactForce, float knockoutForce, bool playing, bool haveHits,
                               bool haveImpacts) {
  if (playing) return ImpactSound::None;
  if (speed > knockoutForce && haveHits) return ImpactSound::Hit;
  if (speed > impactForce && haveImpacts) return ImpactSound::Impact;
  return ImpactSound::None;
}

}  // namespace heist::hands
