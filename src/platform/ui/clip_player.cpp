/*
 * Plays one named clip at a time on its object, blending local scale and position between two
 * values, and converts the clip list to and from JSON. play() picks a clip and records its start
 * time; advance() works out the elapsed time from that start instead of summing frame steps, then
 * poses the object or ends the clip. current_ points into the clip list, so replacing the list
 * must also reset it, as setClips() does. Once a clip has ended or been stopped, clipTime()
 * reports the time kept in stoppedAt_.
 */
#include "platform/ui/clip_player.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

#include "platform/scene/scene.h"
#include "platform/ui/ui_system.h"

namespace heist {

const std::string ClipPlayer::kNone;

namespace {

AnimClip::Track readTrack(const Json& v, LoadContext& ctx) {
  // The size check rejects any third key, even the "comment" that a clip itself accepts.
  if (!v.is_object() || !v.contains("from") || !v.contains("to") || v.size() != 2)
    ctx.fail("expected {\"from\": [x, y, z], \"to\": [x, y, z]}");
  AnimClip::Track t;
  {
    auto g = ctx.enter("from");
    FieldCodec<Vec3>::read(t.from, v["from"], ctx);
  }
  auto g = ctx.enter("to");
  FieldCodec<Vec3>::read(t.to, v["to"], ctx);
  return t;
}

Json writeTrack(const AnimClip::Track& t) {
  return Json{{"from", FieldCodec<Vec3>::write(t.from)}, {"to", FieldCodec<Vec3>::write(t.to)}};
}

}  // namespace

void FieldCodec<AnimClipList>::read(AnimClipList& out, const Json& v, LoadContext& ctx) {
  if (!v.is_array()) ctx.fail("expected " + typeName());
  out.clips.clear();
  std::set<std::string> names;
  std::string autoPlay;  // the clip that plays automatically, "" for none
  for (size_t i = 0; i < v.size(); ++i) {
    auto g = ctx.enter(i);
    const Json& c = v[i];
    if (!c.is_object()) ctx.fail("expected a clip {\"name\", \"length\", ...}");
    AnimClip clip;
    for (auto& [key, value] : c.items()) {
      auto g2 = ctx.enter(key);
      if (key == "name")
        FieldCodec<std::string>::read(clip.name, value, ctx);
      else if (key == "length")
        FieldCodec<float>::read(clip.length, value, ctx);
      else if (key == "loop")
        FieldCodec<bool>::read(clip.loop, value, ctx);
      else if (key == "autoPlay")
        FieldCodec<bool>::read(clip.autoPlay, value, ctx);
      else if (key == "scale")
        clip.scale = readTrack(value, ctx);
      else if (key == "position")
        clip.position = readTrack(value, ctx);
      else if (key == "visible") {
        bool b;
        FieldCodec<bool>::read(b, value, ctx);
        clip.visible = b;
      } else if (key != "comment") {
        ctx.fail("a clip has name, length, loop, autoPlay, scale, position and visible; not \"" + key + "\"");
      }
    }
    if (!c.contains("name") || clip.name.empty()) ctx.fail("a clip needs a \"name\"");
    // Tested by key, because the default length of 1 would otherwise hide a missing one.
    if (!c.contains("length")) ctx.fail("clip \"" + clip.name + "\" needs a \"length\" in seconds");
    // The negated comparison also rejects NaN. apply() divides by the length and loops use it in
    // fmod, so it must be positive and finite.
    if (!(clip.length > 0.0f) || !std::isfinite(clip.length)) {
      auto g2 = ctx.enter("length");
      ctx.fail("a clip's length is a number of seconds above 0");
    }
    // find() returns the first match, so a second clip of the same name could never be played.
    if (!names.insert(clip.name).second) {
      auto g2 = ctx.enter("name");
      ctx.fail("two clips are named \"" + clip.name + "\"");
    }
    if (clip.autoPlay) {
      if (!autoPlay.empty()) {
        auto g2 = ctx.enter("autoPlay");
        ctx.fail("\"" + autoPlay + "\" already plays automatically: at most one clip does");
      }
      autoPlay = clip.name;
    }
    out.clips.push_back(std::move(clip));
  }
}

Json FieldCodec<AnimClipList>::write(const AnimClipList& v) {
  Json a = Json::array();
  for (const AnimClip& c : v.clips) {
    Json j{{"name", c.name}, {"length", c.length}};
    if (c.loop) j["loop"] = true;
    if (c.autoPlay) j["autoPlay"] = true;
    if (c.scale) j["scale"] = writeTrack(*c.scale);
    if (c.position) j["position"] = writeTrack(*c.position);
    // Tests whether the option is present, not its value, so "visible": false is written too.
    if (c.visible) j["visible"] = *c.visible;
    a.push_back(std::move(j));
  }
  return a;
}

HEIST_REGISTER(ClipPlayer) { return ClipPlayer::describeType(); }

TypeInfo ClipPlayer::describeType() {
  return std::move(describe<ClipPlayer>("ClipPlayer").field("clips", &ClipPlayer::clips_));
}

double ClipPlayer::now() const { return scene().time().time; }

// The pointer leads into the clip list and does not outlive a call to setClips().
const AnimClip* ClipPlayer::find(std::string_view clip) const {
  for (const AnimClip& c : clips_.clips)
    if (c.name == clip) return &c;
  return nullptr;
}

// Forgets the current clip, since its pointer would dangle once the list is replaced. Nothing
// starts here, not even an autoPlay clip, and the checks in read() are not repeated: the caller
// must supply unique names and lengths above 0.
void ClipPlayer::setClips(std::vector<AnimClip> clips) {
  playing_ = false;
  current_ = nullptr;
  clips_.clips = std::move(clips);
}

void ClipPlayer::play(std::string_view name) {
  const AnimClip* clip = find(name);
  // Throws before any state changes, so a clip already under way carries on.
  if (clip == nullptr) {
    std::string have;
    for (const AnimClip& c : clips_.clips) have += (have.empty() ? "\"" : ", \"") + c.name + "\"";
    throw std::logic_error("ClipPlayer on \"" + object().path() + "\" has no clip \"" + std::string(name) +
                           "\" (its clips: " + (have.empty() ? "none" : have) + ")");
  }
  current_ = clip;
  playing_ = true;
  start_ = now();
  ++plays_;
  if (clip->visible && *clip->visible) object().setActive(true);
  // Takes the starting pose now rather than at the next advance(), so an object just shown does
  // not keep its old scale or position until then.
  apply(*clip, 0.0f);
}

void ClipPlayer::stop() {
  if (!playing_) return;
  // Must come before playing_ is cleared: clipTime() reads the clock only while playing.
  stoppedAt_ = clipTime();
  playing_ = false;
}

bool ClipPlayer::isPlaying() const {
  // Compares with the clock itself, so it turns false when the length has passed even if advance()
  // has not yet ended the clip.
  return playing_ && current_ && (current_->loop || now() - start_ < current_->length);
}

bool ClipPlayer::isPlaying(std::string_view clip) const { return isPlaying() && current_->name == clip; }

float ClipPlayer::clipTime() const {
  if (!current_) return 0.0f;
  if (!playing_) return stoppedAt_;
  double t = now() - start_;
  // With a length of 1, a loop started 2.3 s ago is at 0.3; without the loop it would stay at 1.
  if (current_->loop) return static_cast<float>(std::fmod(t, static_cast<double>(current_->length)));
  return static_cast<float>(std::min(t, static_cast<double>(current_->length)));
}

void ClipPlayer::apply(const AnimClip& clip, float t) {
  // At 0.1 s into a 0.4 s clip k is 0.25, so a scale from 0 to 1 stands at 0.25. A track the clip
  // lacks leaves that property alone.
  float k = std::clamp(t / clip.length, 0.0f, 1.0f);
  GameObject& o = object();
  if (clip.scale) o.setLocalScale(glm::mix(clip.scale->from, clip.scale->to, k));
  if (clip.position) o.setLocalPosition(glm::mix(clip.position->from, clip.position->to, k));
}

void ClipPlayer::advance(double time) {
  if (!playing_ || !current_) return;
  const AnimClip& clip = *current_;
  double t = time - start_;
  if (clip.loop) {
    apply(clip, static_cast<float>(std::fmod(t, static_cast<double>(clip.length))));
    return;
  }
  if (t < clip.length) {
    apply(clip, static_cast<float>(t));
    return;
  }
  // Frames seldom land on the exact end: a 0.4 s clip may be seen at 0.39 and then 0.41, so the
  // final pose is applied explicitly.
  apply(clip, clip.length);
  playing_ = false;
  stoppedAt_ = clip.length;
  // Reached only when a clip runs to its end; stop() or a replacing play() does not hide the
  // object.
  if (clip.visible && !*clip.visible) object().setActive(false);
}

void ClipPlayer::onAttach() {
  if (UISystem* ui = UISystem::of(scene())) ui->add(*this);
  // A template is still registered with the UI system, but does not start its autoPlay clip.
  if (object().isTemplate()) return;
  for (const AnimClip& c : clips_.clips)
    if (c.autoPlay) play(c.name);
}

void ClipPlayer::onDetach() {
  if (UISystem* ui = UISystem::of(scene())) ui->remove(*this);
}

}  // namespace heist
