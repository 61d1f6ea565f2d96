// The live scene: every object, the behaviours' lifecycle, template copies, deferred destruction, the
// per-scene systems (physics) and the scheduler of timed routines. Owned by the scene manager (or a test);
// it owns everything in it.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/scene/game_object.h"
#include "platform/scene/scene_system.h"
#include "platform/scene/services.h"
#include "platform/time/scheduler.h"

namespace heist {

class Scene {
 public:
  explicit Scene(Services& services, std::string name = "scene");
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  Services& services() const { return services_; }
  const GameTime& time() const { return *services_.time; }
  Scheduler& scheduler() { return scheduler_; }

  // A new empty object, at the root or under `parent`. Its components' hooks run as they are added.
  GameObject& create(std::string name, GameObject* parent = nullptr);
  // A deep copy of a template object: components with their fields, children, bodies and joints;
  // references inside the copy point at the copy. Active behaviours of the copy get onCreate at once and
  // onStart before their first frame.
  GameObject& instantiate(const GameObject& original, GameObject* parent = nullptr);
  GameObject& instantiate(const GameObject& original, const Vec3& position, const Quat& rotation,
                          GameObject* parent = nullptr);
  // Queued: the object (with its children) is removed at the end of the frame. Until then it is still
  // there, but reads as destroyed; after it, every Ref to it reads as none.
  void destroy(GameObject& object);
  void destroy(Component& component);

  // Look-ups. By name: the first object in creation order with that name, active or not.
  GameObject* find(std::string_view name) const;
  GameObject* findPath(std::string_view path) const;
  template <class T>
  T* findFirst() const {
    for (auto& o : objects_)
      if (!o->destroyed() && !o->isTemplate())
        if (T* t = o->get<T>()) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> findAll() const {
    std::vector<T*> out;
    for (auto& o : objects_)
      if (!o->destroyed() && !o->isTemplate())
        for (T* t : o->getAll<T>()) out.push_back(t);
    return out;
  }
  const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
  std::vector<GameObject*> roots() const;

  // Per-scene systems, made from the registered factories.
  template <class T>
  T* system() const {
    for (auto& s : systems_)
      if (auto* t = kindCast<T>(s.get())) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<SceneSystem>>& systems() const { return systems_; }
  // Runs the systems registered for `phase` (the loop does this; see frame_phase.h).
  void runPhase(FramePhase phase, float seconds);

  // --- Driven by the loader and the loop. ---
  // While loading, components are attached but no game hook runs; start() then runs every active
  // behaviour's onCreate, then every onStart.
  void beginLoading() { loading_ = true; }
  // The loader marks the scene file's templates (and everything under them).
  void markTemplate(GameObject& root);
  void start();
  bool loading() const { return loading_; }
  void runStarts();            // onStart of behaviours created since the last pass
  void runPhysicsStepHooks();  // every behaviour's onPhysicsStep
  void runFrameHooks();        // every behaviour's onFrame
  void flushDestroyed();       // frees what was destroyed during the frame

  // Platform-internal: the object's activity changed (hooks for newly active behaviours).
  void activityChanged(GameObject& object);
  void componentAdded(Component& c);
  // Calls `hook` on every live behaviour of `object` (used for events: contacts, zones, taps).
  template <class F>
  void forEachBehaviourOf(GameObject& object, F&& hook);

 private:
  friend class GameObject;
  GameObject& createNamed(const std::string& name, GameObject* parent);
  void createBehaviour(Component& c);
  void destroyNow(GameObject& object);
  static void markDestroyed(GameObject& object);
  void destroyComponentNow(GameObject& owner, Component& c);
  void copyTree(const GameObject& from, GameObject* parent,
                std::vector<std::pair<const GameObject*, GameObject*>>& objects,
                std::vector<std::pair<const Component*, Component*>>& components);

  // The lists a copy of a template works with, kept between copies (an effect at each delivery) so a copy
  // allocates none of them; one set per level of copies made from inside a copy's hooks.
  struct CopyScratch;
  class CopyScratchLease;
  std::vector<std::unique_ptr<CopyScratch>> copyScratch_;
  size_t copyDepth_ = 0;

  Services& services_;
  std::string name_;
  Scheduler scheduler_;
  // Destroyed objects kept for reuse (declared before objects_, so freed after them).
  static constexpr size_t kSpareObjects = 256;
  std::vector<std::unique_ptr<GameObject>> spareObjects_;
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<Component*> behaviours_;  // in creation order
  // The behaviours with an onFrame / onPhysicsStep of their own, in creation order: the passes visit
  // these alone (the rest would run an empty hook), in the order the whole list gives them.
  std::vector<Component*> frameHooked_, stepHooked_;
  std::vector<Component*> pass_;  // copy iterated by each pass, kept to avoid allocating
  std::vector<Component*> pendingStart_;
  std::vector<Handle> destroyQueue_;
  std::vector<Component*> componentQueue_;
  std::vector<Component*> spareComponents_;  // room for the passes' lists (see borrowList)
  std::vector<Handle> spareHandles_;
  std::vector<std::unique_ptr<SceneSystem>> systems_;  // made in sceneSystemFactoriesInOrder()'s order
  std::array<std::vector<SceneSystem*>, kFramePhases.size()> byPhase_;
  bool loading_ = false;
};

template <class F>
void Scene::forEachBehaviourOf(GameObject& object, F&& hook) {
  if (!object.activeInHierarchy()) return;
  // By index, over the components there were when the event came: a hook may add components (which then
  // wait for the next event), and removals are deferred to the end of the frame.
  const size_t count = object.components().size();
  for (size_t i = 0; i < count && i < object.components().size(); ++i) {
    Component* c = object.components()[i].get();
    if (c->typeInfo().isBehaviour && !c->destroyed() && c->isActive()) hook(*c);
  }
}

}  // namespace heist
