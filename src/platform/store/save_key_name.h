// A scene's own name for a key of the saved progress: while the scene lives, the game's reads and writes
// of `key` go to `storedAs` instead. The level sequence uses it so that its level counter ("lvl") never
// moves the island's house counter. On any object of the scene; one component per key.
#pragma once

#include <string>

#include "platform/scene/component.h"

namespace heist {

class SaveStore;

class SaveKeyName : public Component {
  HEIST_COMPONENT(SaveKeyName)
 public:
  std::string key;       // the key the game's code names
  std::string storedAs;  // the key it is kept under while this scene lives

  void onAttach() override;
  void onDetach() override;
  void checkFields(const FieldProblems& problems) const override;

 private:
  SaveStore* store_ = nullptr;
};

}  // namespace heist
