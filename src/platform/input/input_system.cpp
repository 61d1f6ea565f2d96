// The frame's input phase (FramePhase::Input): after the devices were read, the input works out what went
// down and up this frame, then the frame's taps reach the objects they landed on. Added to every scene.
#include "platform/input/input.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/scene.h"

namespace heist {
namespace {

class InputSystem final : public SceneSystem {
 public:
  explicit InputSystem(Scene& scene) : scene_(scene) {}

  void run(FramePhase, float) override {
    Input* input = scene_.services().input;
    if (input == nullptr) return;
    input->beginFrame();
    for (const std::string& path : input->takeTaps()) deliverTap(path);
  }

 private:
  void deliverTap(const std::string& path) {
    GameObject* target = scene_.findPath(path);
    if (target == nullptr) target = scene_.find(path);
    if (target == nullptr || !target->activeInHierarchy()) return;
    // Behaviours hear the tap, and so do controls of the interface (a button's click). By index: a hook
    // may add components, which hear the next tap.
    const size_t count = target->components().size();
    for (size_t i = 0; i < count && i < target->components().size(); ++i) {
      Component* c = target->components()[i].get();
      if (!c->destroyed() && c->isActive()) c->onTapped();
    }
  }

  Scene& scene_;
};

const SceneSystemRegistrar registrar{
    {"input", "", {FramePhase::Input}, [](Scene& scene) { return std::make_unique<InputSystem>(scene); }}};

}  // namespace
}  // namespace heist
