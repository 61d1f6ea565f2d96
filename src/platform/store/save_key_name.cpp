/*
 * Redirects one save key while the component is attached: onAttach registers the pair with the
 * scene's SaveStore, and onDetach removes it, with store_ remembering between them whether there
 * is a pair to remove.
 */
#include "platform/store/save_key_name.h"

#include "platform/scene/fields.h"
#include "platform/scene/scene.h"
#include "platform/store/save_store.h"

namespace heist {

HEIST_REGISTER(SaveKeyName) {
  return std::move(
      describe<SaveKeyName>("SaveKeyName").field("key", &SaveKeyName::key).field("storedAs", &SaveKeyName::storedAs));
}

void SaveKeyName::checkFields(const FieldProblems& problems) const {
  if (key.empty()) problems.fail("key", "name the key of the saved progress that this scene keeps apart");
  if (storedAs.empty()) problems.fail("storedAs", "name the key it is kept under in this scene");
  // Two empty names are equal, so they meet this condition too.
  if (storedAs == key) problems.fail("storedAs", "the key is kept under its own name: nothing would be kept apart");
}

// Attached when the scene starts, after the scene before it has ended; detached when this scene ends.
void SaveKeyName::onAttach() {
  store_ = scene().services().store;
  if (store_ != nullptr && !key.empty() && !storedAs.empty() && !object().isTemplate())
    store_->setKeyName(key, storedAs);
  else
    store_ = nullptr;
}

void SaveKeyName::onDetach() {
  // Looks the pair up by the present value of key, so key must not change while attached.
  if (store_ != nullptr) store_->forgetKeyName(key);
  store_ = nullptr;
}

}  // namespace heist
