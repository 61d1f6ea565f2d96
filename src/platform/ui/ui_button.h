// A control of the interface: a rectangle that, when tapped, makes its calls in order, each one an
// operation of a behaviour named by the scene (Main.NewContinueButton, Main.RestartGame, ...). On the
// button's object. The operation names are checked when the scene is read.
//
// In a scene file:
//   {"type": "UIButton", "size": [500, 160], "onClick": [
//       {"target": "main", "operation": "NewContinueButton"},
//       {"target": "player", "behaviour": "RagdollController", "operation": "SwitchVibrate"}]}
// "target" is an object's id; "behaviour" picks the kind when more than one behaviour of the target
// declares that operation (otherwise the one that declares it is called).
#pragma once

#include <string>
#include <vector>

#include "platform/scene/fields.h"
#include "platform/scene/ref.h"
#include "platform/ui/ui_rect.h"

namespace heist {

struct ButtonCall {
  Ref<GameObject> target;
  std::string behaviour;  // kind name, "" for the one behaviour of the target that declares the operation
  std::string operation;
};

class UIButton : public UIRect {
  HEIST_COMPONENT(UIButton)
 public:
  Vec4 colour{1.0f};
  std::string image;  // as UIImage::image
  bool interactable = true;
  std::vector<ButtonCall> onClick;

  // Makes the calls in order, if the button is shown, interactable and settled. A call whose target has
  // been destroyed is skipped. Returns whether the button took the click.
  bool click();
  // The button stands still where the player sees it: nothing that moves or scales it (its panel's
  // entrance clip, a fade, a menu scaling in) has changed it over the last two frames, and it is not
  // scaled to nothing. A button takes taps only then, so a panel finishes its entrance before its
  // buttons answer, for a finger as for the autoplay.
  // A button not yet seen at a frame's end (a scene just read, a copy just made) is settled unless an
  // entrance is under way.
  bool settled() const;
  // Called by UISystem at the end of each frame with the button's frame scale and whether an animation
  // of it or an ancestor is under way.
  void track(Vec2 frameScale, bool animating);
  int clicks() const { return clicks_; }  // clicks taken so far
  // A tap on the button's object by path (a scripted input or the autoplay) is a click.
  void onTapped() override { click(); }
  // The scene's UISystem keeps a list of its buttons, so a frame need not look through every object.
  void onAttach() override;
  void onDetach() override;

 private:
  int clicks_ = 0;
  int steadyFrames_ = 0;
  Vec2 lastScale_{-1.0f};
};

// {"target": id, "operation": name, "behaviour": kind (optional)}; checked when the scene has been read:
// the target must carry a behaviour that declares the operation (error at ".../operation" otherwise).
template <>
struct FieldCodec<ButtonCall> {
  static std::string typeName() { return "call {\"target\": id, \"operation\": name}"; }
  static void read(ButtonCall& out, const Json& v, LoadContext& ctx);
  static Json write(const ButtonCall& v);
  static void remap(ButtonCall& v, const RemapTable& table) { FieldCodec<Ref<GameObject>>::remap(v.target, table); }
};

}  // namespace heist
