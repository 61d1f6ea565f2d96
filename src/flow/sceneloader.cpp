#include "flow/sceneloader.h"

#include <iostream>

#include "platform/scene/fields.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_manager.h"

namespace heist {

HEIST_REGISTER(sceneloader) {
  return std::move(describe<sceneloader>("sceneloader")
                       .field("sceneName", &sceneloader::sceneName, Need::Required)
                       .operation("Load", &sceneloader::Load));
}

void sceneloader::Load() {
  SceneManager* scenes = scene().services().scenes;
  if (scenes == nullptr) return;
  // A name the scene list does not hold is the content's fault: say which, and stay in this scene.
  if (scenes->indexOf(sceneName) < 0) {
    std::cerr << "heist: " << object().path() << ": no scene named \"" << sceneName << "\" in the scene list\n";
    return;
  }
  scenes->requestLoad(sceneName);
}

}  // namespace heist
