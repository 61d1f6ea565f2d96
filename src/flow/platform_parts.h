// The platform parts the game's rounds call: labels, 3D text, animators, clip players, materials and
// renderers, rigid bodies, colliders and the advertising SDK. Gathered in one header so that the behaviours
// of flow/, houses/ and police/ name them in one way.
//
// Until the presentation, physics and ads modules of the platform are in the tree, this header holds small
// stand-ins with the same names and calls (they record what was asked of them, which the tests read).
// When a module lands, its stand-in here gives way to an include of the real header.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/behaviour.h"
#include "platform/scene/component.h"
#include "platform/scene/math.h"
#include "platform/scene/ref.h"

namespace heist {

// A text label of the user interface.
class UIText : public Component {
  HEIST_COMPONENT(UIText)
 public:
  std::string text;
  void setText(std::string t) { text = std::move(t); }
};

// Text drawn in the 3D world (price labels on houses and gates).
class TextMesh : public Component {
  HEIST_COMPONENT(TextMesh)
 public:
  std::string text;
  void setText(std::string t) { text = std::move(t); }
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
  void setTrigger(std::string_view name) { ++triggers_[std::string(name)]; }
  int triggerCount(std::string_view name) const {
    auto it = triggers_.find(std::string(name));
    return it == triggers_.end() ? 0 : it->second;
  }

 private:
  std::map<std::string, bool> bools_;
  std::map<std::string, int> triggers_;
};

// Plays named clips ("FinishOpen", "FinishClose") on a panel or a prop.
class ClipPlayer : public Component {
  HEIST_COMPONENT(ClipPlayer)
 public:
  std::vector<std::string> played;  // every clip asked for, in order
  bool playing = true;              // a looping clip plays as authored until stopped
  void play(std::string_view clip) {
    played.emplace_back(clip);
    playing = true;
  }
  void stop() { playing = false; }
};

// A material of the scene: an object carrying this component, referenced by id.
class Material : public Component {
  HEIST_COMPONENT(Material)
 public:
  Vec4 color{1.0f};
};

// Draws its object's mesh with one material per slot.
class MeshRenderer : public Component {
  HEIST_COMPONENT(MeshRenderer)
 public:
  std::vector<Ref<Material>> materials;
  bool lightProbes = true, reflectionProbes = true, castShadows = true, receiveShadows = true;
  // The renderer's own copy of its first material, made at the first call: changing it leaves every other
  // renderer of that material as it is.
  Vec4& ownColor();
  bool hasOwnCopy() const { return ownCopy_; }
  void setMaterial(Ref<Material> m) {
    if (materials.empty()) materials.resize(1);
    materials[0] = m;
    ownCopy_ = false;
  }

 private:
  bool ownCopy_ = false;
  Vec4 ownColor_{1.0f};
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
