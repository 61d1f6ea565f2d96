// The platform parts the game's rounds call: labels, 3D text, animators, clip players, materials and
// renderers, rigid bodies, colliders and the advertising SDK. Gathered in one header so that the behaviours
// of flow/, houses/ and police/ name them in one way.
//
// Until the presentation, physics and ads modules of the platform are in the tree, this header holds small
// stand-ins with the same names and calls (they record what was asked of them, which the tests read).
// When a module lands, its stand-in here gives way to an include of the real header.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/behaviour.h"
#include "platform/scene/fields.h"
#include "platform/scene/component.h"
#include "platform/scene/math.h"
#include "platform/scene/ref.h"

namespace heist {

// A text label of the user interface.
class UIText : public Component {
  HEIST_COMPONENT(UIText)
 public:
  const std::string& text() const { return text_; }
  void setText(std::string_view t) { text_ = std::string(t); }

 private:
  std::string text_;
};

// Text drawn in the 3D world (price labels on houses and gates).
class TextMesh : public Component {
  HEIST_COMPONENT(TextMesh)
 public:
  const std::string& text() const { return text_; }
  void setText(std::string_view t) { text_ = std::string(t); }

 private:
  std::string text_;
};

// An animation controller with boolean and trigger parameters.
class Animator : public Component {
  HEIST_COMPONENT(Animator)
 public:
  void setBool(std::string_view name, bool value) { bools_[std::string(name)] = value; }
  bool getBool(std::string_view name) const {
    auto it = bools_.find(std::string(name));
    return it != bools_.end() && it->second;
  }
  void setTrigger(std::string_view name) {
    ++pulseCount_;
    lastPulse_ = std::string(name);
  }
  uint32_t pulseCount() const { return pulseCount_; }
  const std::string& lastPulse() const { return lastPulse_; }

 private:
  std::map<std::string, bool> bools_;
  uint32_t pulseCount_ = 0;
  std::string lastPulse_;
};

// Plays named clips ("FinishOpen", "FinishClose") on a panel or a prop.
class ClipPlayer : public Component {
  HEIST_COMPONENT(ClipPlayer)
 public:
  void play(std::string_view clip) {
    current_ = std::string(clip);
    playing_ = true;
    ++plays_;
  }
  void stop() { playing_ = false; }
  bool isPlaying() const { return playing_; }
  const std::string& currentClip() const { return current_; }
  uint32_t plays() const { return plays_; }

 private:
  std::string current_;
  bool playing_ = true;  // a looping clip plays as authored until stopped
  uint32_t plays_ = 0;
};

// A material: named in the scene, shared by every renderer that names it.
class Material;
using MaterialRef = std::shared_ptr<Material>;
class Material {
 public:
  std::string name;
  Vec4 colour{1.0f};
  std::string copiedFrom;
  static MaterialRef make(std::string name, Vec4 colour = Vec4(1.0f)) {
    auto m = std::make_shared<Material>();
    m->name = std::move(name);
    m->colour = colour;
    return m;
  }
  MaterialRef copy() const {
    auto m = std::make_shared<Material>(*this);
    m->copiedFrom = name;
    return m;
  }
  bool isCopy() const { return !copiedFrom.empty(); }
};

// Draws its object's mesh with one material per slot.
class MeshRenderer : public Component {
  HEIST_COMPONENT(MeshRenderer)
 public:
  bool castShadows = true, receiveShadows = true, useLightProbes = true, useReflectionProbes = true;
  const std::vector<MaterialRef>& materials() const { return materials_; }
  size_t materialCount() const { return materials_.size(); }
  void setMaterials(std::vector<MaterialRef> m) {
    materials_ = std::move(m);
    ownCopy_ = nullptr;
  }
  MaterialRef material() const { return materials_.empty() ? nullptr : materials_[0]; }
  void setMaterial(MaterialRef m) {
    if (materials_.empty()) materials_.resize(1);
    materials_[0] = std::move(m);
    ownCopy_ = nullptr;
  }
  // This renderer's own copy of slot 0: changing it leaves every other renderer of that material alone.
  Material& ownMaterial() {
    if (!ownsMaterial()) {
      if (materials_.empty()) materials_.resize(1);
      ownCopy_ = materials_[0] ? materials_[0]->copy() : Material::make("white")->copy();
      materials_[0] = ownCopy_;
    }
    return *ownCopy_;
  }
  bool ownsMaterial() const { return ownCopy_ != nullptr && !materials_.empty() && materials_[0] == ownCopy_; }
  std::vector<MaterialRef> materials_;  // read from the scene file

 private:
  MaterialRef ownCopy_;
};

// Materials by name, as the scene file names them; one shared material per name.
template <>
struct FieldCodec<MaterialRef> {
  static std::string typeName() { return "material (a name)"; }
  static void read(MaterialRef& out, const Json& v, LoadContext& ctx) {
    if (v.is_null()) {
      out = nullptr;
      return;
    }
    if (!v.is_string()) ctx.fail("expected a material's name");
    static std::map<std::string, MaterialRef> table;  // one material per name, per process
    MaterialRef& m = table[v.get<std::string>()];
    if (!m) m = Material::make(v.get<std::string>());
    out = m;
  }
  static Json write(const MaterialRef& v) { return v ? Json(v->name) : Json(nullptr); }
};

class RigidBody : public Component {
  HEIST_COMPONENT(RigidBody)
 public:
  bool isKinematic = false;
  Vec3 velocity{0.0f};
  void setKinematic(bool k) { isKinematic = k; }
  void setVelocity(const Vec3& v) { velocity = v; }
};

class Collider : public Component {
  HEIST_COMPONENT(Collider)
 public:
  bool isTrigger = false;
};

// The advertising mediation SDK, as the game calls it for interstitials.
class AdsSdk {
 public:
  virtual ~AdsSdk() = default;
  virtual bool isInterstitialReady(const std::string& adUnitId) = 0;
  virtual void showInterstitial(const std::string& adUnitId) = 0;
};

}  // namespace heist
