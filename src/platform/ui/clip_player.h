// An animation clip player: named clips, each with a length and what it animates, played one at a time.
// On the animated object (the finish and lose panels with "FinishOpen" and "FinishClose", an alarm's
// blinking light). Clips are timed in game time and applied by the scene's UISystem at the end of every
// frame, also while the object is inactive (a clip may be what shows it).
//
// In a scene file:
//   {"type": "ClipPlayer", "clips": [
//     {"name": "FinishOpen",  "length": 0.4, "visible": true,  "scale": {"from": [0, 0, 0], "to": [1, 1, 1]}},
//     {"name": "FinishClose", "length": 0.3, "visible": false, "scale": {"from": [1, 1, 1], "to": [0, 0, 0]}},
//     {"name": "Blink", "length": 1, "loop": true, "autoPlay": true,
//      "position": {"from": [0, 2, 0], "to": [0, 2.2, 0]}}]}
// What a clip animates, each optional:
//   "scale":    the object's local scale, from -> to over the clip;
//   "position": the object's local position, from -> to over the clip;
//   "visible":  true shows the object (sets it active) when the clip starts; false hides it when the
//               clip ends.
// "loop" repeats the clip until stopped or replaced; "autoPlay" (at most one clip) plays it as the scene
// starts or the object is copied.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/fields.h"

namespace heist {

struct AnimClip {
  std::string name;
  float length = 1.0f;  // game seconds; above 0
  bool loop = false;
  bool autoPlay = false;
  struct Track {
    Vec3 from{0.0f}, to{0.0f};
  };
  std::optional<Track> scale;
  std::optional<Track> position;
  std::optional<bool> visible;
};

// The list of clips: names must be unique and at most one clip plays automatically.
struct AnimClipList {
  std::vector<AnimClip> clips;
};

template <>
struct FieldCodec<AnimClipList> {
  static std::string typeName() { return "list of clips {\"name\", \"length\", ...}"; }
  static void read(AnimClipList& out, const Json& v, LoadContext& ctx);
  static Json write(const AnimClipList& v);
};

class ClipPlayer : public Component {
  HEIST_COMPONENT(ClipPlayer)
 public:
  // Starts the clip from its beginning, replacing whatever plays. A name the player has no clip of is a
  // programmer error thrown here (std::logic_error naming the object and its clips), never ignored.
  void play(std::string_view clip);
  // Stops at once; what the clip animated keeps the values it had reached.
  void stop();
  // A clip is under way: started, not stopped, and (unless it loops) its length has not yet passed.
  bool isPlaying() const;
  bool isPlaying(std::string_view clip) const;
  // The clip last started ("" before any); it stays named after it ends or is stopped.
  const std::string& currentClip() const { return current_ ? current_->name : kNone; }
  // Game seconds into the current clip (wrapped for a loop; at most its length once it ended).
  float clipTime() const;
  bool hasClip(std::string_view clip) const { return find(clip) != nullptr; }
  const AnimClip* find(std::string_view clip) const;
  const std::vector<AnimClip>& clips() const { return clips_.clips; }
  void setClips(std::vector<AnimClip> clips);
  uint32_t plays() const { return plays_; }

  // Called by UISystem at the end of each frame: applies the clip at the current game time and ends it
  // when its length has passed (hiding the object for "visible": false).
  void advance(double now);

  void onAttach() override;
  void onDetach() override;
  static TypeInfo describeType();

 private:
  void apply(const AnimClip& clip, float t);
  double now() const;

  AnimClipList clips_;
  const AnimClip* current_ = nullptr;
  bool playing_ = false;
  double start_ = 0.0;
  double stoppedAt_ = 0.0;
  uint32_t plays_ = 0;
  static const std::string kNone;
};

}  // namespace heist
