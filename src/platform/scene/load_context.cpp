/*
 * Turns ids and JSON values of a scene file into objects and field values, and any failure into a
 * LoadError naming the file and the place. Values are read first, with the context's segments
 * tracking the current JSON path. References wait in the deferred list until resolveDeferred runs
 * them, by which time that path has moved on, so resolveId takes the path to report as an
 * argument.
 */
#include "platform/scene/load_context.h"

#include "platform/scene/fields.h"
#include "platform/scene/game_object.h"

namespace heist {

// The nearest scope wins, then its parents. With a slash, the first scope outward that knows the
// instance settles the search. For "a/b/c", instance "a" is asked for "b/c", which is no plain id
// there, so find splits it again at "b".
GameObject* IdScope::find(std::string_view id) const {
  // "instance/inner" reaches into a prefab instance's own ids.
  if (auto slash = id.find('/'); slash != std::string_view::npos) {
    for (const IdScope* s = this; s; s = s->parent) {
      auto it = s->instances.find(id.substr(0, slash));
      if (it != s->instances.end()) {
        auto inner = it->second->ids.find(id.substr(slash + 1));
        if (inner != it->second->ids.end()) return inner->second;
        return it->second->find(id.substr(slash + 1));
      }
    }
    return nullptr;
  }
  for (const IdScope* s = this; s; s = s->parent) {
    auto it = s->ids.find(id);
    if (it != s->ids.end()) return it->second;
  }
  return nullptr;
}

TextPosition positionInText(std::string_view text, size_t byteOffset) {
  // The parser's offset counts the byte it stopped at from 1.
  size_t at = byteOffset == 0 ? 0 : byteOffset - 1;
  if (at > text.size()) at = text.size();
  TextPosition pos;
  for (size_t i = 0; i < at; ++i) {
    if (text[i] == '\n') {
      ++pos.line;
      pos.column = 1;
    } else {
      ++pos.column;
    }
  }
  return pos;
}

std::string LoadContext::path() const {
  if (segments_.empty()) return "/";
  // Asked for every component a load builds (its checks run later, and name where it was): built in one go.
  size_t length = 0;
  for (const std::string& s : segments_) length += 1 + s.size();
  std::string p;
  p.reserve(length);
  for (const std::string& s : segments_) p.append(1, '/').append(s);
  return p;
}

void LoadContext::fail(const std::string& reason) const { failAt(path(), reason); }

void LoadContext::failAt(const std::string& where, const std::string& reason) const {
  throw LoadError(file_ + ": at " + where + ": " + reason);
}

void LoadContext::resolveDeferred() {
  // A resolver must not call defer, since growing the list would invalidate this loop. If one
  // throws, the list stays uncleared.
  for (auto& f : deferred_) f();
  deferred_.clear();
}

void* RemapTable::lookupObject(const void* original) const {
  for (auto& [from, to] : objects)
    if (from == original) return to;
  return nullptr;
}

void* RemapTable::lookupComponent(const void* original) const {
  for (auto& [from, to] : components)
    if (from == original) return to;
  return nullptr;
}

GameObject& resolveId(const LoadContext& ctx, const IdScope* scope, const std::string& id, const std::string& path) {
  GameObject* o = scope ? scope->find(id) : nullptr;
  // failAt always throws, so the dereference below never sees null.
  if (o == nullptr) ctx.failAt(path, "no object has the id \"" + id + "\"");
  return *o;
}

std::string describeRef(const GameObject* object, const Component* component) {
  std::string s = object->path();
  if (component) s += "#" + component->typeInfo().name;
  return s;
}

void FieldCodec<Vec4>::read(Vec4& out, const Json& v, LoadContext& ctx) {
  if (v.is_string()) {
    std::string s = v.get<std::string>();
    // Call only once ok holds: stoi would throw its own exception on a non-hex pair, without file
    // or path. "80" gives 128 / 255, about 0.502.
    auto hex = [&](size_t i) -> float { return static_cast<float>(std::stoi(s.substr(i, 2), nullptr, 16)) / 255.0f; };
    bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
              s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
    if (!ok) ctx.fail("expected a colour \"#rrggbb\", \"#rrggbbaa\" or [r, g, b(, a)]");
    out = Vec4(hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f);
    return;
  }
  if (v.is_array() && v.size() == 3) {
    readFloats<3>(&out.x, v, ctx);
    out.w = 1.0f;
    return;
  }
  if (v.is_array() && v.size() == 4) {
    readFloats<4>(&out.x, v, ctx);
    return;
  }
  ctx.fail("expected a colour \"#rrggbb\", \"#rrggbbaa\" or [r, g, b(, a)]");
}

void FieldCodec<Quat>::read(Quat& out, const Json& v, LoadContext& ctx) {
  if (v.is_object() && v.size() == 1 && v.contains("euler")) {
    auto g = ctx.enter("euler");
    Vec3 e;
    readFloats<3>(&e.x, v["euler"], ctx);
    out = eulerDegrees(e);
    return;
  }
  if (!v.is_array() || v.size() != 4) ctx.fail("expected " + typeName());
  float q[4];
  readFloats<4>(q, v, ctx);
  // The file lists x, y, z, w, but the constructor takes w first.
  out = Quat(q[3], q[0], q[1], q[2]);  // kept exactly as written, of any length
}

}  // namespace heist
