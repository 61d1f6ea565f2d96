/*
 * Registers the item's flags and tag text as named scene fields.
 */
#include "hands/ObjectsInfo.h"

#include "platform/scene/fields.h"

namespace heist {

// Being a member function, this can name the private tagObject, which the registration below then
// reaches through it.
TypeInfo ObjectsInfo::describeType() {
  return std::move(describe<ObjectsInfo>("ObjectsInfo")
                       .field("isInHand", &ObjectsInfo::isInHand)
                       .field("isInteractable", &ObjectsInfo::isInteractable)
                       .field("isUsable", &ObjectsInfo::isUsable)
                       .field("tagObject", &ObjectsInfo::tagObject)
                       .field("Destroy", &ObjectsInfo::Destroy));
}

HEIST_REGISTER(ObjectsInfo) { return ObjectsInfo::describeType(); }

}  // namespace heist
