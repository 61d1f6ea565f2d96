#include "platform/scene/scene_file.h"

#include <fstream>
#include <map>
#include <sstream>

#include "platform/scene/fields.h"

namespace heist {

namespace fs = std::filesystem;

Json readJsonFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw LoadError(file.string() + ": cannot open the file");
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::string text = buffer.str();
  try {
    return Json::parse(text);
  } catch (const Json::parse_error& e) {
    TextPosition at = positionInText(text, e.byte);
    std::string what = e.what();
    if (auto p = what.find("syntax error"); p != std::string::npos) what = what.substr(p);
    throw LoadError(file.string() + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": " + what);
  }
}

namespace {

const char* kObjectKeys[] = {"id", "name", "tag", "layer", "active", "position", "rotation", "scale",
                             "components", "children", "prefab", "overrides"};

class Loader {
 public:
  Loader(Scene& scene, const fs::path& file) : scene_(scene) { files_.push_back(file); }

  void load(const Json& doc) {
    LoadContext& ctx = context();
    if (!doc.is_object()) ctx.fail("a scene file holds one JSON object with \"objects\"");
    for (auto& [key, value] : doc.items()) {
      if (key == "name" || key == "objects" || key == "templates" || key == "prefabs" || key == "comment") continue;
      if (!isSystemSection(key)) {
        auto g = ctx.enter(key);
        ctx.fail("unknown section \"" + key + "\" (expected name, prefabs, objects, templates or a system's settings)");
      }
    }
    if (doc.contains("prefabs")) readPrefabTable(doc["prefabs"], ctx);
    configureSystems(doc, ctx);
    if (!doc.contains("objects")) ctx.fail("missing \"objects\": the list of the scene's objects");
    rootScope_ = std::make_shared<IdScope>();
    ctx.setScope(rootScope_.get());
    {
      auto g = ctx.enter("objects");
      readObjectList(doc["objects"], nullptr, *rootScope_, ctx);
    }
    if (doc.contains("templates")) {
      // Templates live under one inactive holder: present for copying, never in play.
      GameObject& holder = scene_.create("Templates");
      holder.setActive(false);
      auto g = ctx.enter("templates");
      readObjectList(doc["templates"], &holder, *rootScope_, ctx);
      scene_.markTemplate(holder);
    }
    // Every object exists now: references can be resolved.
    for (auto& c : contexts_) c->resolveDeferred();
  }

 private:
  LoadContext& context() {
    if (contexts_.empty()) {
      contexts_.push_back(std::make_unique<LoadContext>(files_.front().string()));
      contexts_.front()->setScene(&scene_);
    }
    return *contexts_.front();
  }

  bool isSystemSection(const std::string& key) const {
    for (auto& f : sceneSystemFactories())
      if (!f.section.empty() && f.section == key) return true;
    return false;
  }

  void configureSystems(const Json& doc, LoadContext& ctx) {
    // The scene made its systems in this order; hand each its section.
    const std::vector<const SceneSystemFactory*> sorted = sceneSystemFactoriesInOrder();
    for (size_t i = 0; i < sorted.size() && i < scene_.systems().size(); ++i) {
      const std::string& section = sorted[i]->section;
      if (section.empty() || !doc.contains(section)) continue;
      auto g = ctx.enter(section);
      scene_.systems()[i]->configure(doc[section], ctx);
    }
  }

  void readPrefabTable(const Json& table, LoadContext& ctx) {
    auto g = ctx.enter("prefabs");
    if (!table.is_object()) ctx.fail("expected an object of prefab names and file paths");
    for (auto& [name, path] : table.items()) {
      auto g2 = ctx.enter(name);
      if (!path.is_string()) ctx.fail("expected the prefab's file path, relative to this file");
      prefabPaths_[name] = files_.back().parent_path() / path.get<std::string>();
    }
  }

  const Json& prefab(const std::string& name, const fs::path& relativeTo, LoadContext& ctx) {
    fs::path path;
    if (auto it = prefabPaths_.find(name); it != prefabPaths_.end()) {
      path = it->second;
    } else if (name.ends_with(".json")) {
      path = relativeTo.parent_path() / name;
    } else {
      ctx.fail("no prefab named \"" + name + "\" (list it under \"prefabs\", or give a path ending in .json)");
    }
    auto key = fs::weakly_canonical(path).string();
    auto it = prefabCache_.find(key);
    if (it == prefabCache_.end()) {
      if (!fs::exists(path)) ctx.fail("prefab file " + path.string() + " does not exist");
      Json doc = readJsonFile(path);
      it = prefabCache_.emplace(key, std::make_pair(path, std::move(doc))).first;
    }
    return it->second.second;
  }

  void readObjectList(const Json& list, GameObject* parent, IdScope& scope, LoadContext& ctx) {
    if (!list.is_array()) ctx.fail("expected a list of objects");
    for (size_t i = 0; i < list.size(); ++i) {
      auto g = ctx.enter(i);
      readObject(list[i], parent, scope, ctx);
    }
  }

  void addId(const Json& v, GameObject& o, IdScope& scope, LoadContext& ctx) {
    auto g = ctx.enter("id");
    if (!v.is_string() || v.get<std::string>().empty()) ctx.fail("expected a non-empty text id");
    std::string id = v.get<std::string>();
    if (id.find('/') != std::string::npos) ctx.fail("an id may not contain \"/\"");
    if (!scope.ids.emplace(id, &o).second) ctx.fail("the id \"" + id + "\" is used twice");
  }

  void readObjectProperties(const Json& v, GameObject& o, LoadContext& ctx) {
    for (auto& [key, value] : v.items()) {
      auto g = ctx.enter(key);
      if (key == "name") {
        std::string s;
        FieldCodec<std::string>::read(s, value, ctx);
        o.setName(s);
      } else if (key == "tag") {
        std::string s;
        FieldCodec<std::string>::read(s, value, ctx);
        o.setTag(s);
      } else if (key == "layer") {
        int32_t layer;
        FieldCodec<int32_t>::read(layer, value, ctx);
        if (layer < 0 || layer > 31) ctx.fail("a layer is a number from 0 to 31");
        o.setLayer(layer);
      } else if (key == "active") {
        bool a;
        FieldCodec<bool>::read(a, value, ctx);
        o.setActive(a);
      } else if (key == "position") {
        Vec3 p;
        FieldCodec<Vec3>::read(p, value, ctx);
        o.setLocalPosition(p);
      } else if (key == "rotation") {
        Quat q;
        FieldCodec<Quat>::read(q, value, ctx);
        o.setLocalRotation(normalisedOrIdentity(q));
      } else if (key == "scale") {
        Vec3 s;
        FieldCodec<Vec3>::read(s, value, ctx);
        o.setLocalScale(s);
      }
    }
  }

  void readComponentFields(const Json& v, Component& c, LoadContext& ctx, bool checkRequired) {
    const TypeInfo& type = c.typeInfo();
    for (auto& [key, value] : v.items()) {
      if (key == "type" || key == "comment") continue;
      auto g = ctx.enter(key);
      const FieldInfo* f = type.findField(key);
      if (f == nullptr) ctx.fail(type.name + " has no field \"" + key + "\"");
      f->read(c, value, ctx);
    }
    if (checkRequired)
      for (const FieldInfo* f : type.allFields())
        if (f->required && !v.contains(f->name))
          ctx.fail(type.name + " needs the field \"" + f->name + "\" (" + f->typeName() + ")");
  }

  // The component's own check of its values runs once references are resolved (deferred after them).
  static void deferCheck(Component& c, LoadContext& ctx) {
    struct Problems final : FieldProblems {
      const LoadContext* ctx;
      std::string where;
      [[noreturn]] void fail(const std::string& field, const std::string& reason) const override {
        ctx->failAt(where + "/" + field, reason);
      }
    };
    ctx.defer([&c, &ctx, where = ctx.path()] {
      Problems p;
      p.ctx = &ctx;
      p.where = where;
      c.checkFields(p);
    });
  }

  void readComponents(const Json& list, GameObject& o, LoadContext& ctx) {
    auto g = ctx.enter("components");
    if (!list.is_array()) ctx.fail("expected a list of components");
    for (size_t i = 0; i < list.size(); ++i) {
      auto g2 = ctx.enter(i);
      const Json& v = list[i];
      if (!v.is_object()) ctx.fail("expected a component: an object with \"type\" and its fields");
      if (!v.contains("type") || !v["type"].is_string()) ctx.fail("a component needs \"type\": the kind's name");
      std::string typeName = v["type"].get<std::string>();
      const TypeInfo* type = TypeRegistry::instance().find(typeName);
      if (type == nullptr || !type->create) {
        auto g3 = ctx.enter("type");
        ctx.fail("unknown kind of component \"" + typeName + "\"");
      }
      Component& c = o.add(*type);
      readComponentFields(v, c, ctx, true);
      deferCheck(c, ctx);
    }
  }

  GameObject& readObject(const Json& v, GameObject* parent, IdScope& scope, LoadContext& ctx) {
    if (!v.is_object()) ctx.fail("expected an object");
    for (auto& [key, value] : v.items()) {
      bool known = key == "comment";
      for (const char* k : kObjectKeys) known = known || key == k;
      if (!known) {
        auto g = ctx.enter(key);
        ctx.fail("unknown key \"" + key + "\" on an object");
      }
    }
    if (v.contains("prefab")) return readInstance(v, parent, scope, ctx);
    if (v.contains("overrides")) {
      auto g = ctx.enter("overrides");
      ctx.fail("\"overrides\" belong to prefab instances (objects with \"prefab\")");
    }
    GameObject& o = scene_.create("Object", parent);
    if (v.contains("id")) addId(v["id"], o, scope, ctx);
    readObjectProperties(v, o, ctx);
    if (v.contains("components")) readComponents(v["components"], o, ctx);
    if (v.contains("children")) {
      auto g = ctx.enter("children");
      readObjectList(v["children"], &o, scope, ctx);
    }
    return o;
  }

  GameObject& readInstance(const Json& v, GameObject* parent, IdScope& scope, LoadContext& ctx) {
    std::string name;
    {
      auto g = ctx.enter("prefab");
      if (!v["prefab"].is_string()) ctx.fail("expected the prefab's name");
      name = v["prefab"].get<std::string>();
    }
    fs::path here = files_.back();
    const Json* doc;
    {
      auto g = ctx.enter("prefab");
      doc = &prefab(name, here, ctx);
    }
    fs::path prefabFile;
    for (auto& [key, entry] : prefabCache_)
      if (&entry.second == doc) prefabFile = entry.first;
    if (++depth_ > 16) ctx.fail("prefabs nest more than 16 deep (a prefab that contains itself?)");

    // The prefab's own objects are read with the prefab file's name and paths in messages.
    auto inner = std::make_shared<IdScope>();
    inner->parent = &scope;
    contexts_.push_back(std::make_unique<LoadContext>(prefabFile.string()));
    LoadContext& pctx = *contexts_.back();
    pctx.setScope(inner.get());
    pctx.setScene(&scene_);
    files_.push_back(prefabFile);
    auto savedPrefabs = prefabPaths_;
    if (doc->contains("prefabs")) readPrefabTable((*doc)["prefabs"], pctx);
    if (!doc->is_object() || !doc->contains("root")) pctx.fail("a prefab file holds {\"root\": {the object}}");
    GameObject* rootPtr;
    {
      auto g = pctx.enter("root");
      rootPtr = &readObject((*doc)["root"], parent, *inner, pctx);
    }
    prefabPaths_ = savedPrefabs;
    files_.pop_back();
    GameObject& root = *rootPtr;

    // The instance's own keys, then its overrides, read at their place in this file.
    if (v.contains("id")) {
      addId(v["id"], root, scope, ctx);
      scope.instances[v["id"].get<std::string>()] = inner;
    } else {
      anonymous_.push_back(inner);
    }
    readObjectProperties(v, root, ctx);
    const IdScope* outer = ctx.scope();
    ctx.setScope(inner.get());
    if (v.contains("components")) readComponents(v["components"], root, ctx);
    if (v.contains("overrides")) readOverrides(v["overrides"], root, ctx);
    if (v.contains("children")) {
      auto g = ctx.enter("children");
      readObjectList(v["children"], &root, *inner, ctx);
    }
    ctx.setScope(outer);
    --depth_;
    return root;
  }

  // "overrides": {"": {"HousePrefab": {"houseid": 3}}, "types/Gold": {"active": false, "tag": "Object1"}}
  void readOverrides(const Json& overrides, GameObject& root, LoadContext& ctx) {
    auto g = ctx.enter("overrides");
    if (!overrides.is_object()) ctx.fail("expected an object of child paths and their changes");
    for (auto& [path, changes] : overrides.items()) {
      auto g2 = ctx.enter(path.empty() ? std::string("(root)") : path);
      GameObject* target = path.empty() ? &root : root.findPath(path);
      if (target == nullptr) ctx.fail("the prefab has no child at \"" + path + "\"");
      if (!changes.is_object()) ctx.fail("expected an object of properties and components");
      Json properties = Json::object();
      for (auto& [key, value] : changes.items()) {
        bool property = false;
        for (const char* k : {"name", "tag", "layer", "active", "position", "rotation", "scale"})
          property = property || key == k;
        if (property) {
          properties[key] = value;
          continue;
        }
        auto g3 = ctx.enter(key);
        const TypeInfo* type = TypeRegistry::instance().find(key);
        if (type == nullptr) ctx.fail("\"" + key + "\" is neither an object property nor a kind of component");
        Component* c = nullptr;
        for (auto& comp : target->components())
          if (&comp->typeInfo() == type) c = comp.get();
        if (c == nullptr) ctx.fail("the object \"" + target->name() + "\" has no " + key);
        if (!value.is_object()) ctx.fail("expected an object of field values");
        readComponentFields(value, *c, ctx, false);
        deferCheck(*c, ctx);
      }
      readObjectProperties(properties, *target, ctx);
    }
  }

  Scene& scene_;
  std::vector<fs::path> files_;
  std::vector<std::unique_ptr<LoadContext>> contexts_;
  std::map<std::string, fs::path> prefabPaths_;
  std::map<std::string, std::pair<fs::path, Json>> prefabCache_;
  std::shared_ptr<IdScope> rootScope_;
  std::vector<std::shared_ptr<IdScope>> anonymous_;
  int depth_ = 0;
};

}  // namespace

std::unique_ptr<Scene> loadScene(const Json& doc, const fs::path& file, Services& services) {
  std::string name = file.stem().string();
  if (doc.is_object() && doc.contains("name") && doc["name"].is_string()) name = doc["name"].get<std::string>();
  auto scene = std::make_unique<Scene>(services, name);
  scene->beginLoading();
  Loader loader(*scene, file);
  try {
    loader.load(doc);
  } catch (const Json::exception& e) {
    throw LoadError(file.string() + ": " + e.what());
  }
  return scene;
}

std::unique_ptr<Scene> loadSceneFile(const fs::path& file, Services& services) {
  return loadScene(readJsonFile(file), file, services);
}

}  // namespace heist
