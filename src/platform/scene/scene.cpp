#include "platform/scene/scene.h"

#include <algorithm>
#include <cassert>

#include "platform/scene/behaviour.h"
#include "platform/scene/load_context.h"
#include "platform/scene/type_info.h"

namespace heist {

std::vector<SceneSystemFactory>& sceneSystemFactories() {
  static std::vector<SceneSystemFactory> factories;
  return factories;
}

std::vector<const SceneSystemFactory*> sceneSystemFactoriesInOrder() {
  std::vector<const SceneSystemFactory*> sorted;
  for (const SceneSystemFactory& f : sceneSystemFactories()) sorted.push_back(&f);
  std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->name < b->name; });
  return sorted;
}

Scene::Scene(Services& services, std::string name)
    : services_(services), name_(std::move(name)), scheduler_(*services.time) {
  spareObjects_.reserve(kSpareObjects);  // so keeping a destroyed object for reuse takes no memory
  // Room for a busy frame's removals (effects finishing, loot delivered, a house's props), in the queues and
  // in the spare lists they trade places with while they are emptied.
  constexpr size_t kRemovalsRoom = 64;
  destroyQueue_.reserve(kRemovalsRoom);
  spareHandles_.reserve(kRemovalsRoom);
  componentQueue_.reserve(kRemovalsRoom);
  spareComponents_.reserve(kRemovalsRoom);
  for (const SceneSystemFactory* f : sceneSystemFactoriesInOrder()) {
    systems_.push_back(f->make(*this));
    for (FramePhase phase : f->phases) byPhase_[static_cast<size_t>(phase)].push_back(systems_.back().get());
  }
}

void Scene::runPhase(FramePhase phase, float seconds) {
  for (SceneSystem* s : byPhase_[static_cast<size_t>(phase)]) s->run(phase, seconds);
}

Scene::~Scene() {
  // Every behaviour ends with the scene: routines stop, behaviours hear onDestroy, then every component
  // is detached.
  for (Component* b : behaviours_) scheduler_.stopAllOf(b->handle());
  std::vector<Component*> ending = behaviours_;
  for (Component* b : ending)
    if (b->created_) {
      b->destroyed_ = true;
      b->onDestroy();
    }
  for (auto& o : objects_)
    for (auto& c : o->components_) {
      c->onDetach();
      componentSlots().remove(c->handle_);
    }
  for (auto& o : objects_) o->children_.clear();
  objects_.clear();
  systems_.clear();
}

GameObject& Scene::create(std::string name, GameObject* parent) { return createNamed(name, parent); }

GameObject& Scene::createNamed(const std::string& name, GameObject* parent) {
  if (spareObjects_.empty()) {
    objects_.push_back(std::unique_ptr<GameObject>(new GameObject(*this, name)));
  } else {
    // An object freed earlier, made new again: a fresh handle, every property as a new object has, and
    // the room its name and lists had.
    std::unique_ptr<GameObject> reused = std::move(spareObjects_.back());
    spareObjects_.pop_back();
    GameObject& o = *reused;
    o.handle_ = objectSlots().add(&o);
    o.name_.assign(name);
    o.tag_.assign("Untagged");
    o.layer_ = 0;
    o.activeSelf_ = true;
    o.activeInHierarchy_ = true;
    o.destroyed_ = false;
    o.template_ = false;
    o.localPosition_ = Vec3(0.0f);
    o.localRotation_ = kIdentity;
    o.localScale_ = Vec3(1.0f);
    o.parent_ = nullptr;
    o.known_ = 0;
    objects_.push_back(std::move(reused));
  }
  GameObject& o = *objects_.back();
  if (parent) {
    o.parent_ = parent;
    parent->children_.push_back(&o);
    o.activeInHierarchy_ = parent->activeInHierarchy_;
  }
  return o;
}

// Lists a pass works through, lent from a spare kept by the scene so the pass allocates none once the
// spare has grown to the scene's needs; a pass inside a pass gets a list of its own.
template <class T>
static std::vector<T> borrowList(std::vector<T>& spare) {
  std::vector<T> list = std::move(spare);
  list.clear();
  return list;
}
template <class T>
static void returnList(std::vector<T>& spare, std::vector<T>& list) {
  list.clear();
  if (list.capacity() > spare.capacity()) spare.swap(list);
}

// A component whose class is not the one its kind describes (a subclass that describes none of its own)
// may have hooks its kind does not know of: it is visited by every pass.
static bool hasHook(const Component& c, bool TypeInfo::*hook) {
  const TypeInfo& type = c.typeInfo();
  return type.*hook || type.cppType == nullptr || *type.cppType != typeid(c);
}

void Scene::componentAdded(Component& c) {
  if (c.typeInfo().isBehaviour) {
    behaviours_.push_back(&c);
    if (hasHook(c, &TypeInfo::hasFrameHook)) frameHooked_.push_back(&c);
    if (hasHook(c, &TypeInfo::hasPhysicsStepHook)) stepHooked_.push_back(&c);
  }
  if (loading_) return;
  c.onAttach();
  if (c.typeInfo().isBehaviour && c.isActive()) createBehaviour(c);
}

void Scene::createBehaviour(Component& c) {
  if (c.created_) return;
  c.created_ = true;
  c.onCreate();
  pendingStart_.push_back(&c);
}

void Scene::activityChanged(GameObject& object) {
  if (loading_) return;
  // Behaviours that were inactive until now are created at once and started before their first frame.
  std::vector<Component*> list = borrowList(spareComponents_);
  for (auto& c : object.components_)
    if (c->typeInfo().isBehaviour && !c->created_ && c->isActive()) list.push_back(c.get());
  for (Component* c : list) createBehaviour(*c);
  returnList(spareComponents_, list);
}

void Scene::start() {
  loading_ = false;
  // Platform components first (bodies, joints), in creation order, so behaviours find them ready.
  std::vector<Component*> all;
  for (auto& o : objects_)
    for (auto& c : o->components_) all.push_back(c.get());
  for (Component* c : all) c->onAttach();
  for (Component* c : all)
    if (c->typeInfo().isBehaviour && c->isActive() && !c->created_) {
      c->created_ = true;
      c->onCreate();
    }
  for (Component* c : all)
    if (c->typeInfo().isBehaviour && c->created_ && !c->started_ && !c->destroyed() && c->isActive()) {
      c->started_ = true;
      c->onStart();
    }
}

void Scene::runStarts() {
  while (!pendingStart_.empty()) {
    std::vector<Component*> list = borrowList(spareComponents_);
    list.swap(pendingStart_);
    for (Component* c : list)
      if (!c->started_ && !c->destroyed()) {
        c->started_ = true;
        c->onStart();
      }
    returnList(spareComponents_, list);
  }
}

// Every entry of these lists is a behaviour: active is its object's flag and its own.
static bool behaviourActive(const Component* c) {
  return c->object().activeInHierarchy() && static_cast<const Behaviour*>(c)->enabled();
}

void Scene::runPhysicsStepHooks() {
  pass_.assign(stepHooked_.begin(), stepHooked_.end());
  for (Component* c : pass_)
    if (c->started_ && !c->destroyed() && behaviourActive(c)) c->onPhysicsStep();
}

void Scene::runFrameHooks() {
  pass_.assign(frameHooked_.begin(), frameHooked_.end());
  for (Component* c : pass_)
    if (c->started_ && !c->destroyed() && behaviourActive(c)) c->onFrame();
}

GameObject* Scene::find(std::string_view name) const {
  for (auto& o : objects_)
    if (o->name() == name && !o->destroyed() && !o->template_) return o.get();
  return nullptr;
}

GameObject* Scene::findPath(std::string_view path) const {
  auto slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  for (auto& o : objects_) {
    if (o->parent() || o->destroyed() || o->template_ || o->name() != first) continue;
    if (slash == std::string_view::npos) return o.get();
    if (GameObject* found = o->findPath(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

std::vector<GameObject*> Scene::roots() const {
  std::vector<GameObject*> out;
  for (auto& o : objects_)
    if (!o->parent() && !o->destroyed() && !o->template_) out.push_back(o.get());
  return out;
}

void Scene::markDestroyed(GameObject& o) {
  o.destroyed_ = true;
  for (auto& c : o.components_) c->destroyed_ = true;
  for (GameObject* child : o.children_) markDestroyed(*child);
}

void Scene::destroy(GameObject& object) {
  if (object.destroyed_) return;
  markDestroyed(object);
  destroyQueue_.push_back(object.handle());
}

void Scene::destroy(Component& component) {
  if (component.destroyed_) return;
  component.destroyed_ = true;
  componentQueue_.push_back(&component);
}

void Scene::destroyComponentNow(GameObject& owner, Component& c) {
  if (c.typeInfo().isBehaviour) {
    if (c.created_) c.onDestroy();
    scheduler_.stopAllOf(c.handle());
    std::erase(behaviours_, &c);
    std::erase(frameHooked_, &c);
    std::erase(stepHooked_, &c);
    std::erase(pendingStart_, &c);
  }
  c.onDetach();
  componentSlots().remove(c.handle_);
  auto it = std::find_if(owner.components_.begin(), owner.components_.end(), [&](auto& p) { return p.get() == &c; });
  if (it != owner.components_.end()) owner.components_.erase(it);
  ++owner.componentEdits_;
}

void Scene::destroyNow(GameObject& object) {
  // Children first, so a parent's components outlive those that hang on them.
  while (!object.children_.empty()) destroyNow(*object.children_.back());
  while (!object.components_.empty()) destroyComponentNow(object, *object.components_.back());
  if (object.parent_) std::erase(object.parent_->children_, &object);
  auto it = std::find_if(objects_.begin(), objects_.end(), [&](auto& p) { return p.get() == &object; });
  if (it == objects_.end()) return;
  // Gone for everyone (its handle reads as none from now on); the object itself is kept for the next
  // one made, so copies made and destroyed during play reuse it.
  std::unique_ptr<GameObject> gone = std::move(*it);
  objects_.erase(it);
  objectSlots().remove(gone->handle_);
  gone->handle_ = Handle{};
  gone->parent_ = nullptr;
  gone->children_.clear();
  gone->components_.clear();
  ++gone->componentEdits_;
  if (spareObjects_.size() < kSpareObjects) spareObjects_.push_back(std::move(gone));
}

void Scene::flushDestroyed() {
  while (!componentQueue_.empty()) {
    std::vector<Component*> list = borrowList(spareComponents_);
    list.swap(componentQueue_);
    for (Component* c : list)
      if (componentSlots().get(c->handle())) destroyComponentNow(c->object(), *c);
    returnList(spareComponents_, list);
  }
  while (!destroyQueue_.empty()) {
    std::vector<Handle> list = borrowList(spareHandles_);
    list.swap(destroyQueue_);
    for (Handle h : list)
      if (auto* o = static_cast<GameObject*>(objectSlots().get(h))) destroyNow(*o);
    returnList(spareHandles_, list);
  }
}

// Every field of the kind, the base kinds' first (as TypeInfo::allFields lists them), without making a list.
template <class F>
static void forEachField(const TypeInfo& type, F&& visit) {
  if (type.base) forEachField(*type.base, visit);
  for (const FieldInfo& f : type.fields) visit(f);
}

void Scene::copyTree(const GameObject& from, GameObject* parent,
                     std::vector<std::pair<const GameObject*, GameObject*>>& objects,
                     std::vector<std::pair<const Component*, Component*>>& components) {
  GameObject& to = createNamed(from.name(), parent);
  to.tag_ = from.tag_;
  to.layer_ = from.layer_;
  to.activeSelf_ = from.activeSelf_;
  to.template_ = parent ? parent->template_ : false;
  to.activeInHierarchy_ = (parent ? parent->activeInHierarchy_ : true) && from.activeSelf_;
  to.localPosition_ = from.localPosition_;
  to.localRotation_ = from.localRotation_;
  to.localScale_ = from.localScale_;
  to.known_ = 0;
  objects.push_back({&from, &to});
  for (auto& c : from.components_) {
    if (c->destroyed()) continue;
    Component& copy = to.add(c->typeInfo());
    forEachField(c->typeInfo(), [&](const FieldInfo& f) { f.copy(copy, *c); });
    if (c->typeInfo().isBehaviour)
      static_cast<Behaviour&>(copy).setEnabled(static_cast<const Behaviour&>(*c).enabled());
    components.push_back({c.get(), &copy});
  }
  for (GameObject* child : from.children_)
    if (!child->destroyed()) copyTree(*child, &to, objects, components);
}

struct Scene::CopyScratch {
  std::vector<std::pair<const GameObject*, GameObject*>> objects;
  std::vector<std::pair<const Component*, Component*>> components;
  RemapTable table;
  std::vector<Component*> all;
  std::vector<GameObject*> stack;
};

// Lends the scratch lists of the current level of copying for the span of one instantiate.
class Scene::CopyScratchLease {
 public:
  explicit CopyScratchLease(Scene& scene) : scene_(scene) {
    if (scene.copyScratch_.size() <= scene.copyDepth_) scene.copyScratch_.push_back(std::make_unique<CopyScratch>());
    lists = scene.copyScratch_[scene.copyDepth_++].get();
    lists->objects.clear();
    lists->components.clear();
    lists->table.objects.clear();
    lists->table.components.clear();
    lists->all.clear();
    lists->stack.clear();
  }
  ~CopyScratchLease() { --scene_.copyDepth_; }
  CopyScratchLease(const CopyScratchLease&) = delete;
  CopyScratchLease& operator=(const CopyScratchLease&) = delete;
  CopyScratch* lists;

 private:
  Scene& scene_;
};

GameObject& Scene::instantiate(const GameObject& original, GameObject* parent) {
  bool wasLoading = loading_;
  loading_ = true;  // hooks wait until every field of the copy is set
  CopyScratchLease lease(*this);
  auto& objects = lease.lists->objects;
  auto& components = lease.lists->components;
  RemapTable& table = lease.lists->table;
  copyTree(original, parent, objects, components);
  for (auto& [from, to] : objects) table.objects.push_back({from, to});
  for (auto& [from, to] : components) table.components.push_back({from, to});
  for (auto& [from, to] : components)
    forEachField(to->typeInfo(), [&, to = to](const FieldInfo& f) {
      if (f.remap) f.remap(*to, table);
    });
  loading_ = wasLoading;
  GameObject& root = *objects.front().second;
  if (!loading_) {
    for (auto& [from, to] : components) to->onAttach();
    for (auto& [from, to] : components)
      if (to->typeInfo().isBehaviour && to->isActive()) createBehaviour(*to);
  }
  return root;
}

GameObject& Scene::instantiate(const GameObject& original, const Vec3& position, const Quat& rotation,
                               GameObject* parent) {
  bool wasLoading = loading_;
  loading_ = true;
  GameObject& root = instantiate(original, parent);
  root.setPositionAndRotation(position, rotation);
  loading_ = wasLoading;
  if (!loading_) {
    CopyScratchLease lease(*this);
    std::vector<Component*>& all = lease.lists->all;
    std::vector<GameObject*>& stack = lease.lists->stack;
    stack.push_back(&root);
    while (!stack.empty()) {
      GameObject* o = stack.back();
      stack.pop_back();
      for (auto& c : o->components_) all.push_back(c.get());
      for (GameObject* ch : o->children_) stack.push_back(ch);
    }
    for (Component* c : all) c->onAttach();
    for (Component* c : all)
      if (c->typeInfo().isBehaviour && c->isActive()) createBehaviour(*c);
  }
  return root;
}

}  // namespace heist

namespace heist {
void Scene::markTemplate(GameObject& root) {
  root.template_ = true;
  for (GameObject* c : root.children_) markTemplate(*c);
}
}  // namespace heist
