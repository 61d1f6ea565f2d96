// How a field of a component is read from a scene file, written to the state dump, copied with a template
// and re-pointed in a copy: one codec per field type. describe<C>() builds a kind's TypeInfo from a list of
// (name, member) pairs, so each kind declares its fields once.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/scene/behaviour.h"
#include "platform/scene/game_object.h"
#include "platform/scene/load_context.h"
#include "platform/scene/math.h"
#include "platform/scene/ref.h"
#include "platform/scene/type_info.h"

namespace heist {

using Json = nlohmann::json;

// A number of the file as a 32-bit float: beyond the float's range (1e39) it is refused, never made infinite.
// (A file cannot hold an infinity or NaN: the parser refuses 1e400. A document built in code may, and keeps it.)
inline float readFiniteFloat(const Json& v, LoadContext& ctx) {
  const double d = v.get<double>();
  if (std::isfinite(d) && std::fabs(d) > static_cast<double>(FLT_MAX))
    ctx.fail("the number " + v.dump() + " is beyond a 32-bit number's range (about 3.4e38 either way)");
  return static_cast<float>(d);
}

// Finds the object a scene-file id names, for references. Fails with the value's path when there is none.
GameObject& resolveId(const LoadContext& ctx, const IdScope* scope, const std::string& id, const std::string& path);

template <class T, class Enable = void>
struct FieldCodec;  // specialise for each field type

template <>
struct FieldCodec<bool> {
  static std::string typeName() { return "boolean"; }
  static void read(bool& out, const Json& v, LoadContext& ctx) {
    if (!v.is_boolean()) ctx.fail("expected a boolean (true or false)");
    out = v.get<bool>();
  }
  static Json write(const bool& v) { return v; }
};

template <>
struct FieldCodec<int32_t> {
  static std::string typeName() { return "integer"; }
  static void read(int32_t& out, const Json& v, LoadContext& ctx) {
    if (!v.is_number_integer()) ctx.fail("expected a whole number");
    // Above 2^63 the parser keeps a number unsigned; read as signed it would wrap round to a small one.
    if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(INT32_MAX))
      ctx.fail("whole number out of the 32-bit range");
    auto x = v.get<int64_t>();
    if (x < INT32_MIN || x > INT32_MAX) ctx.fail("whole number out of the 32-bit range");
    out = static_cast<int32_t>(x);
  }
  static Json write(const int32_t& v) { return v; }
};

template <>
struct FieldCodec<float> {
  static std::string typeName() { return "number"; }
  static void read(float& out, const Json& v, LoadContext& ctx) {
    if (v.is_string() && (v == "inf" || v == "infinity")) {
      out = INFINITY;
      return;
    }
    if (!v.is_number()) ctx.fail("expected a number");
    out = readFiniteFloat(v, ctx);
  }
  static Json write(const float& v) {
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    if (std::isnan(v)) return nullptr;
    return v;
  }
};

template <>
struct FieldCodec<std::string> {
  static std::string typeName() { return "text"; }
  static void read(std::string& out, const Json& v, LoadContext& ctx) {
    if (!v.is_string()) ctx.fail("expected a text in double quotes");
    out = v.get<std::string>();
  }
  static Json write(const std::string& v) { return v; }
};

template <int N>
void readFloats(float* out, const Json& v, LoadContext& ctx) {
  if (!v.is_array() || v.size() != N) ctx.fail("expected a list of " + std::to_string(N) + " numbers");
  for (int i = 0; i < N; ++i) {
    if (!v[i].is_number()) {
      auto g = ctx.enter(i);
      ctx.fail("expected a number");
    }
    auto g = ctx.enter(i);
    out[i] = readFiniteFloat(v[i], ctx);
  }
}

template <>
struct FieldCodec<Vec2> {
  static std::string typeName() { return "[x, y]"; }
  static void read(Vec2& out, const Json& v, LoadContext& ctx) { readFloats<2>(&out.x, v, ctx); }
  static Json write(const Vec2& v) { return Json::array({v.x, v.y}); }
};

template <>
struct FieldCodec<Vec3> {
  static std::string typeName() { return "[x, y, z]"; }
  static void read(Vec3& out, const Json& v, LoadContext& ctx) { readFloats<3>(&out.x, v, ctx); }
  static Json write(const Vec3& v) { return Json::array({v.x, v.y, v.z}); }
};

// Colours as [r, g, b] or [r, g, b, a], each 0 to 1, or "#rrggbb".
template <>
struct FieldCodec<Vec4> {
  static std::string typeName() { return "colour"; }
  static void read(Vec4& out, const Json& v, LoadContext& ctx);
  static Json write(const Vec4& v) { return Json::array({v.x, v.y, v.z, v.w}); }
};

// Rotations as [x, y, z, w], kept exactly as written (joint targets may be of any length), or as
// {"euler": [x, y, z]} in degrees.
template <>
struct FieldCodec<Quat> {
  static std::string typeName() { return "rotation [x, y, z, w] or {\"euler\": [x, y, z]}"; }
  static void read(Quat& out, const Json& v, LoadContext& ctx);
  static Json write(const Quat& v) { return Json::array({v.x, v.y, v.z, v.w}); }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
  // Enums declare their names with a free function `enumNames(T{})` returning pairs of value and name.
  static std::string typeName() {
    std::string s = "one of";
    for (auto& [value, name] : enumNames(T{})) s += std::string(" \"") + name + "\"";
    return s;
  }
  static void read(T& out, const Json& v, LoadContext& ctx) {
    if (v.is_string())
      for (auto& [value, name] : enumNames(T{}))
        if (v == name) {
          out = value;
          return;
        }
    ctx.fail("expected " + typeName());
  }
  static Json write(const T& v) {
    for (auto& [value, name] : enumNames(T{}))
      if (value == v) return name;
    return nullptr;
  }
};

std::string describeRef(const GameObject* object, const Component* component);

template <class T>
struct FieldCodec<Ref<T>> {
  static std::string typeName() {
    if constexpr (std::is_same_v<T, GameObject>)
      return "reference to an object (its id)";
    else
      return "reference to " + T::staticType().name + " (an object's id)";
  }
  static void read(Ref<T>& out, const Json& v, LoadContext& ctx) {
    if (v.is_null()) {
      out = nullptr;
      return;
    }
    if (!v.is_string()) ctx.fail("expected " + typeName() + " or null");
    std::string id = v.get<std::string>();
    std::string path = ctx.path();
    const IdScope* scope = ctx.scope();
    Ref<T>* target = &out;
    ctx.defer([target, id, path, scope, &ctx] {
      GameObject& object = resolveId(ctx, scope, id, path);
      if constexpr (std::is_same_v<T, GameObject>) {
        *target = &object;
      } else {
        T* c = object.get<T>();
        if (c == nullptr) ctx.failAt(path, "object \"" + id + "\" has no " + T::staticType().name);
        *target = c;
      }
    });
  }
  static Json write(const Ref<T>& v) {
    T* p = v.get();
    if (p == nullptr) return nullptr;
    if constexpr (std::is_same_v<T, GameObject>)
      return describeRef(p, nullptr);
    else
      return describeRef(&static_cast<const Component*>(p)->object(), p);
  }
  static void remap(Ref<T>& v, const RemapTable& table) {
    T* p = v.get();
    if (p == nullptr) return;
    if constexpr (std::is_same_v<T, GameObject>) {
      if (void* to = table.lookupObject(p)) v = static_cast<GameObject*>(to);
    } else {
      if (void* to = table.lookupComponent(static_cast<const Component*>(p)))
        v = static_cast<T*>(static_cast<Component*>(to));
    }
  }
};

template <class T>
concept HasRemap = requires(T& v, const RemapTable& t) {
  FieldCodec<T>::remap(v, t);
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static std::string typeName() { return "list of " + FieldCodec<T>::typeName(); }
  static void read(std::vector<T>& out, const Json& v, LoadContext& ctx) {
    if (!v.is_array()) ctx.fail("expected a list of " + FieldCodec<T>::typeName());
    // Sized first: references resolved later point into this storage.
    out.clear();
    out.resize(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
      auto g = ctx.enter(i);
      FieldCodec<T>::read(out[i], v[i], ctx);
    }
  }
  static Json write(const std::vector<T>& v) {
    Json a = Json::array();
    for (auto& x : v) a.push_back(FieldCodec<T>::write(x));
    return a;
  }
  static void remap(std::vector<T>& v, const RemapTable& t) requires HasRemap<T> {
    for (auto& x : v) FieldCodec<T>::remap(x, t);
  }
};

enum class Need { Optional, Required };

// The numbers a field holds, for its hint's check (none for fields of other kinds).
inline void fieldNumbers(const float& v, std::vector<double>& out) { out.push_back(v); }
inline void fieldNumbers(const int32_t& v, std::vector<double>& out) { out.push_back(v); }
inline void fieldNumbers(const Vec2& v, std::vector<double>& out) { out.insert(out.end(), {v.x, v.y}); }
inline void fieldNumbers(const Vec3& v, std::vector<double>& out) { out.insert(out.end(), {v.x, v.y, v.z}); }
template <class T>
void fieldNumbers(const std::vector<T>& v, std::vector<double>& out);
template <class T>
concept HasNumbers = requires(const T& v, std::vector<double>& out) {
  fieldNumbers(v, out);
};
template <class T>
void fieldNumbers(const std::vector<T>& v, std::vector<double>& out) {
  if constexpr (HasNumbers<T>)
    for (const T& x : v) fieldNumbers(x, out);
}

template <class C>
class Describe {
 public:
  explicit Describe(std::string name) {
    info_.name = std::move(name);
    info_.isBehaviour = std::is_base_of_v<Behaviour, C>;
    info_.cppType = &typeid(C);
    if constexpr (std::is_base_of_v<Behaviour, C>) {
      // &C::onFrame names Component's own (empty) hook unless C or a kind between overrides it.
      info_.hasFrameHook = !std::is_same_v<decltype(&C::onFrame), void (Component::*)()>;
      info_.hasPhysicsStepHook = !std::is_same_v<decltype(&C::onPhysicsStep), void (Component::*)()>;
    }
    if constexpr (!std::is_abstract_v<C>) info_.create = [] { return std::unique_ptr<Component>(new C()); };
  }
  // Fields and operations of a base kind that declares its own (a collider's centre and trigger flag).
  template <class B>
  Describe& base() {
    static_assert(std::is_base_of_v<B, C>);
    info_.base = &B::staticType();
    return *this;
  }
  template <class M, class Owner>
  Describe& field(std::string name, M Owner::*member, Need need = Need::Optional) {
    static_assert(std::is_base_of_v<Owner, C>);
    FieldInfo f;
    f.name = std::move(name);
    f.typeName = &FieldCodec<M>::typeName;
    f.required = need == Need::Required;
    f.read = [member](Component& c, const Json& v, LoadContext& ctx) {
      FieldCodec<M>::read(static_cast<C&>(c).*member, v, ctx);
    };
    f.write = [member](const Component& c) { return FieldCodec<M>::write(static_cast<const C&>(c).*member); };
    f.copy = [member](Component& to, const Component& from) {
      static_cast<C&>(to).*member = static_cast<const C&>(from).*member;
    };
    if constexpr (HasRemap<M>)
      f.remap = [member](Component& c, const RemapTable& t) { FieldCodec<M>::remap(static_cast<C&>(c).*member, t); };
    if constexpr (HasNumbers<M>)
      f.numbers = [member](const Component& c, std::vector<double>& out) {
        fieldNumbers(static_cast<const C&>(c).*member, out);
      };
    info_.fields.push_back(std::move(f));
    return *this;
  }
  // Hints on the field declared last (see FieldHint): its range, checked by the loader, and its unit.
  //   .field("mass", &RigidBody::mass).atLeast(0).unit("kg")
  Describe& atLeast(double min) {
    return hint([&](FieldHint& h) { h.min = min; });
  }
  Describe& above(double min) {
    return hint([&](FieldHint& h) { h.min = min, h.aboveMin = true; });
  }
  Describe& atMost(double max) {
    return hint([&](FieldHint& h) { h.max = max; });
  }
  Describe& range(double min, double max) {
    return hint([&](FieldHint& h) { h.min = min, h.max = max; });
  }
  Describe& orInfinite() {
    return hint([](FieldHint& h) { h.infiniteAllowed = true; });
  }
  Describe& unit(std::string unit) {
    return hint([&](FieldHint& h) { h.unit = std::move(unit); });
  }
  template <class Owner>
  Describe& operation(std::string name, void (Owner::*fn)()) {
    static_assert(std::is_base_of_v<Owner, C>);
    info_.operations.push_back({std::move(name), [fn](Behaviour& b) { (static_cast<C&>(b).*fn)(); }});
    return *this;
  }
  // Ends a chain of field() calls (which return an lvalue), so not restricted to rvalues.
  operator TypeInfo() { return std::move(info_); }

 private:
  template <class F>
  Describe& hint(F&& change) {
    if (info_.fields.empty()) throw std::logic_error(info_.name + ": a hint follows the field it is for");
    change(info_.fields.back().hint);
    return *this;
  }
  TypeInfo info_;
};

template <class C>
Describe<C> describe(std::string name) {
  return Describe<C>(std::move(name));
}

struct TypeRegistrar {
  explicit TypeRegistrar(const TypeInfo& (*get)()) { TypeRegistry::instance().add(get()); }
};

// Defines Class::staticType() from the description that follows, and registers the kind by name:
//   HEIST_REGISTER(Main) { return describe<Main>("Main").field("lvl", &Main::lvl); }
#define HEIST_REGISTER(Class)                                                     \
  static ::heist::TypeInfo heistDescribe_##Class();                               \
  const ::heist::TypeInfo& Class::staticType() {                                  \
    static const ::heist::TypeInfo type = heistDescribe_##Class();                \
    return type;                                                                  \
  }                                                                               \
  static const ::heist::TypeRegistrar heistRegistrar_##Class{&Class::staticType}; \
  static ::heist::TypeInfo heistDescribe_##Class()

}  // namespace heist
