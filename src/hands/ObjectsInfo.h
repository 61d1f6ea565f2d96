// The grab flags of a loot item: whether a hand may take it, and whether one has tried. On the item;
// the hands read it, the delivery zone clears it.
#pragma once

#include <string>

#include "platform/scene/behaviour.h"

namespace heist {

class ObjectsInfo : public Behaviour {
  HEIST_COMPONENT(ObjectsInfo)
 public:
  // A hand has taken, or tried to take, the item.
  bool isInHand = false;
  bool isInteractable = false;
  bool isUsable = true;
  // Kept for the scene; nothing uses it.
  bool Destroy = false;
  const std::string& Tag() const { return tagObject; }
  static TypeInfo describeType();

 private:
  // A tag text of the item's own, kept in the scene data.
  std::string tagObject;
};

}  // namespace heist
