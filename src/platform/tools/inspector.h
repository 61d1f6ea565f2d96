// What the tools panel shows of the scene: the objects a person would look into (those that carry a
// behaviour), and for one object every component's fields as a scene file writes them, with the hints
// of their kind (unit, range). Plain values, no drawing: the panel draws them. Owned by the caller.
#pragma once

#include <string>
#include <vector>

namespace heist {

class Scene;
class GameObject;

struct InspectedField {
  std::string name;
  std::string value;  // as the scene file writes it, cut to a line
  std::string hint;   // "kg, 0 or more", or ""
};

struct InspectedComponent {
  std::string kind;
  bool behaviour = false;
  std::vector<InspectedField> fields;
};

// Paths of the objects in play that carry a behaviour, in the order they were made.
std::vector<std::string> inspectableObjects(const Scene& scene);
// The object's components (behaviours first, each group in the object's order) and their fields.
std::vector<InspectedComponent> inspect(const GameObject& object);

}  // namespace heist
