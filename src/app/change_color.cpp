// "heist change-color SCENE HOUSE...": the authoring tools' ChangeColor. Paints the three looks of each named
// house of a scene file with the materials of the house's colour scheme and writes the scene file back,
// every other part of it as it was. The scene must lie in the content folder; nothing else is written.
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>

#include <nlohmann/json.hpp>

#include "app/commands.h"
#include "app/option_table.h"
#include "app/options.h"
#include "houses/HousePrefab.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_file.h"
#include "platform/time/game_time.h"

namespace heist {

namespace fs = std::filesystem;
using OrderedJson = nlohmann::ordered_json;

namespace {

// The renderers ChangeColor paints, by their path below the house, with the names of their materials.
std::vector<std::pair<std::string, OrderedJson>> paintedRenderers(HousePrefab& house) {
  std::vector<std::pair<std::string, OrderedJson>> out;
  const std::string root = house.object().path() + "/";
  std::function<void(GameObject&)> walk = [&](GameObject& o) {
    if (!o.activeInHierarchy()) return;
    for (MeshRenderer* r : o.getAll<MeshRenderer>()) {
      OrderedJson names = OrderedJson::array();
      for (const MaterialRef& m : r->materials()) names.push_back(m ? OrderedJson(m->name) : OrderedJson(nullptr));
      out.emplace_back(o.path().substr(root.size()), names);
    }
    for (GameObject* c : o.children()) walk(*c);
  };
  for (const Ref<GameObject>* look : {&house.playable, &house.showcase, &house.done})
    if (GameObject* l = look->get())
      for (size_t i = 0; i < 2; ++i)
        if (GameObject* c = l->child(i)) walk(*c);
  return out;
}

OrderedJson* findObjectNode(OrderedJson& list, const std::string& name) {
  if (!list.is_array()) return nullptr;
  for (OrderedJson& node : list) {
    if (!node.is_object()) continue;
    if (node.contains("name") && node["name"] == name) return &node;
    if (node.contains("children"))
      if (OrderedJson* found = findObjectNode(node["children"], name)) return found;
  }
  return nullptr;
}

// Writes the materials into the house's node: as overrides on a prefab instance, or into the renderer's
// own entry for a house written out in full.
bool writeMaterials(OrderedJson& houseNode, const std::string& path, const OrderedJson& names) {
  if (houseNode.contains("prefab")) {
    houseNode["overrides"][path]["MeshRenderer"]["materials"] = names;
    return true;
  }
  OrderedJson* node = &houseNode;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    OrderedJson* next = nullptr;
    if (node->contains("children"))
      for (OrderedJson& c : (*node)["children"])
        if (c.is_object() && c.contains("name") && c["name"] == part) next = &c;
    if (next == nullptr) return false;
    node = next;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (!node->contains("components")) return false;
  for (OrderedJson& c : (*node)["components"])
    if (c.is_object() && c.value("type", "") == "MeshRenderer") {
      c["materials"] = names;
      return true;
    }
  return false;
}

}  // namespace

int runChangeColor(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::optional<fs::path> contentDir;
  bool help = false;
  std::vector<OptionSpec> table = {
      {"--content", "DIR", "the content folder the scene lies in (default: the source tree's content/)",
       [&](const std::string& v) { contentDir = parseNonEmpty("--content", v, "a folder"); }},
      {"--help", "", "show this help", [&](const std::string&) { help = true; }},
  };
  std::vector<std::string> options, words;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i].rfind("--", 0) == 0) {
      options.push_back(args[i]);
      if (args[i] == "--content" && i + 1 < args.size()) options.push_back(args[++i]);
    } else {
      words.push_back(args[i]);
    }
  }
  parseOptions(table, options, "heist change-color");
  if (help) {
    out << "Usage: heist change-color SCENE HOUSE [HOUSE...] [--content DIR]\n\n"
           "Paints each named house of the scene file (a path in the content folder) with its colour scheme\n"
           "and writes the scene file back.\n\nOptions:\n";
    printOptions(table, out);
    return 0;
  }
  if (words.size() < 2) throw UsageError("heist change-color needs a scene file and at least one house name");

  const fs::path content = fs::weakly_canonical(contentDir ? *contentDir : fs::path(HEIST_SOURCE_DIR) / "content");
  fs::path file = fs::path(words[0]);
  if (file.is_relative()) file = content / file;
  file = fs::weakly_canonical(file);
  fs::path inside = file.lexically_relative(content);
  if (inside.empty() || *inside.begin() == ".." || file.extension() != ".json")
    throw UsageError(words[0] + " is not a scene file (.json) in the content folder " + content.string());
  if (!fs::is_regular_file(file)) throw UsageError("the scene file " + file.string() + " does not exist");

  // The live scene, to paint as the game would; no behaviour is started, so nothing is saved.
  GameTime time;
  Services services;
  services.time = &time;
  std::unique_ptr<Scene> scene;
  try {
    scene = loadSceneFile(file, services);
  } catch (const LoadError& e) {
    err << "heist change-color: " << e.what() << "\n";
    return 1;
  }
  OrderedJson doc;
  {
    std::ifstream in(file, std::ios::binary);
    doc = OrderedJson::parse(in);
  }
  int total = 0;
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string& name = words[i];
    GameObject* o = scene->find(name);
    HousePrefab* house = o ? o->get<HousePrefab>() : nullptr;
    OrderedJson* node = findObjectNode(doc["objects"], name);
    if (house == nullptr || node == nullptr) {
      err << "heist change-color: " << file.string() << " has no house named \"" << name << "\"; nothing written\n";
      return 2;
    }
    try {
      total += house->ChangeColor();
    } catch (const std::exception& e) {
      err << "heist change-color: " << file.string() << ": " << e.what() << "; nothing written\n";
      return 1;
    }
    for (auto& [path, names] : paintedRenderers(*house))
      if (!writeMaterials(*node, path, names)) {
        err << "heist change-color: " << file.string() << ": cannot find the renderer " << name << "/" << path
            << " in the file; nothing written\n";
        return 1;
      }
  }
  // Written beside the file and moved over it: a failed write leaves the scene as it was.
  fs::path temp = file;
  temp += ".writing";
  {
    std::ofstream outFile(temp, std::ios::binary | std::ios::trunc);
    outFile << doc.dump(1) << "\n";
    if (!outFile) {
      err << "heist change-color: cannot write " << temp.string() << "\n";
      return 1;
    }
  }
  fs::rename(temp, file);
  out << "Painted " << total << " renderers in " << file.string() << "\n";
  return 0;
}

}  // namespace heist
