// What reading a scene file needs while it goes: the file's name, the JSON path of the value being read
// (for messages), the ids of objects seen so far, and the references to resolve once every object exists.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace heist {

class GameObject;
class Scene;

// Where a byte offset of a text falls, as a text editor counts it (both from 1): for messages about JSON
// syntax errors, which the parser reports as an offset.
struct TextPosition {
  size_t line = 1;
  size_t column = 1;
};
TextPosition positionInText(std::string_view text, size_t byteOffset);

// A scene file that cannot be used: the message names the file, where in it, and why.
class LoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Ids are scoped: a prefab instance has its own ids, reached from outside as "instance/inner".
struct IdScope {
  std::map<std::string, GameObject*, std::less<>> ids;
  std::map<std::string, std::shared_ptr<IdScope>, std::less<>> instances;
  const IdScope* parent = nullptr;
  GameObject* find(std::string_view id) const;
};

class LoadContext {
 public:
  explicit LoadContext(std::string file) : file_(std::move(file)) {}

  const std::string& file() const { return file_; }
  std::string path() const;
  [[noreturn]] void fail(const std::string& reason) const;
  [[noreturn]] void failAt(const std::string& path, const std::string& reason) const;

  // Scoped JSON path segments: `auto guard = ctx.enter("components"); ...`
  class Guard {
   public:
    Guard(LoadContext& ctx, std::string segment) : ctx_(ctx) { ctx_.segments_.push_back(std::move(segment)); }
    ~Guard() { ctx_.segments_.pop_back(); }
    Guard(const Guard&) = delete;

   private:
    LoadContext& ctx_;
  };
  Guard enter(std::string segment) { return Guard(*this, std::move(segment)); }
  Guard enter(size_t index) { return Guard(*this, std::to_string(index)); }

  // References are resolved when every object of the file exists.
  const IdScope* scope() const { return scope_; }
  void setScope(const IdScope* scope) { scope_ = scope; }
  void defer(std::function<void()> resolve) { deferred_.push_back(std::move(resolve)); }
  void resolveDeferred();

  // The scene being built, for fields that name its assets (materials, models); null outside a load.
  Scene* scene() const { return sceneBeingBuilt_; }
  void setScene(Scene* scene) { sceneBeingBuilt_ = scene; }

  // A prefab's file and its root object, for messages that point into a prefab.
  std::string file_;

 private:
  Scene* sceneBeingBuilt_ = nullptr;
  std::vector<std::string> segments_;
  const IdScope* scope_ = nullptr;
  std::vector<std::function<void()>> deferred_;
};

// Pairs of original and copy, for pointing references inside a copied template at the copy.
class RemapTable {
 public:
  std::vector<std::pair<const void*, void*>> objects;     // original GameObject* -> copy
  std::vector<std::pair<const void*, void*>> components;  // original Component* -> copy
  void* lookupObject(const void* original) const;
  void* lookupComponent(const void* original) const;
};

}  // namespace heist
