/*
 * Turns a recording into JSON text and back, and rebuilds the full state at a given hash from the
 * differences the hashes hold. Writing goes through toJson, whose result text lays out. Reading
 * goes from readFile to parse, which takes the frame lengths before the events and hashes, because
 * the number of frames bounds the frame numbers in both. The two directions spell the keys
 * separately, so a change to the format must be made in each. A LoadContext goes down through the
 * readers and is entered key by key, so a failure can name its place.
 */
#include "app/recording.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>

#include "app/state_dump.h"
#include "platform/scene/load_context.h"
#include "platform/scene/scene_file.h"

namespace heist {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

struct KindName {
  RecordedEvent::Kind kind;
  const char* key;  // the event's action key
};
// readEvent searches an object for these keys to find its kind, while eventJson writes the same
// keys as literals of its own. A new kind needs an entry here, a case in both functions and its
// key in readEvent's message.
constexpr KindName kKinds[] = {
    {RecordedEvent::Kind::Pointer, "pointer"}, {RecordedEvent::Kind::Knob, "knob"},
    {RecordedEvent::Kind::Tap, "tap"},         {RecordedEvent::Kind::Click, "click"},
    {RecordedEvent::Kind::CloseAd, "ad"},      {RecordedEvent::Kind::Screen, "screen"},
    {RecordedEvent::Kind::Key, "key"},         {RecordedEvent::Kind::DeleteSave, "tools"},
};

OrderedJson pairJson(Vec2 v) { return OrderedJson::array({floatJson(v.x), floatJson(v.y)}); }

// Each kind writes only the fields it uses, next to "t" and "frame". readEvent refuses keys that
// do not belong to the kind, so a field added to a case here must also join the onlyKeys list
// there.
OrderedJson eventJson(const RecordedEvent& e) {
  OrderedJson j;
  j["t"] = e.t;
  j["frame"] = e.frame;
  switch (e.kind) {
    case RecordedEvent::Kind::Pointer:
      j["pointer"] = e.down ? "down" : "up";
      j["at"] = pairJson(e.at);
      break;
    case RecordedEvent::Kind::Knob:
      j["knob"] = pairJson(e.knob);
      break;
    case RecordedEvent::Kind::Tap:
      j["tap"] = e.target;
      break;
    case RecordedEvent::Kind::Click:
      j["click"] = e.target;
      break;
    case RecordedEvent::Kind::CloseAd:
      j["ad"] = "close";
      break;
    case RecordedEvent::Kind::Screen:
      j["screen"] = pairJson(e.at);
      break;
    case RecordedEvent::Kind::Key:
      j["key"] = e.target;
      j["pressed"] = e.down;
      break;
    case RecordedEvent::Kind::DeleteSave:
      j["tools"] = "delete-save";
      break;
  }
  return j;
}

// Active comes first as 1 or 0, followed by the values in their stored order. readHash expects 14
// items in all and takes values[i] from place i + 1.
OrderedJson objectValues(const ObjectState& o) {
  OrderedJson a = OrderedJson::array();
  a.push_back(o.active ? 1 : 0);
  for (float v : o.values) a.push_back(floatJson(v));
  return a;
}

OrderedJson saveJson(const SaveEntries& save) {
  // Starts as an object rather than null, so empty progress is written as {}, which readSave
  // accepts; it refuses null.
  OrderedJson j = OrderedJson::object();
  for (const auto& [k, v] : save) j[k] = v;
  return j;
}

// --- Reading. ---

const Json& need(const Json& obj, const char* key, LoadContext& ctx, const char* what) {
  // The readers count on fail not returning. Here the lookup below would be undefined for a
  // missing key, since operator[] on a const nlohmann::json cannot add one. The reference returned
  // points into obj and must not outlive it.
  if (!obj.contains(key)) ctx.fail(std::string("missing \"") + key + "\": " + what);
  return obj[key];
}

// A misspelt optional key would otherwise be passed over and its default used without a word.
// "comment" is accepted in every object checked here, so each of them can carry a note.
void onlyKeys(const Json& obj, std::initializer_list<const char*> keys, LoadContext& ctx, const char* what) {
  for (auto& [key, value] : obj.items()) {
    bool known = key == "comment";
    for (const char* k : keys) known = known || key == k;
    if (!known) {
      auto g = ctx.enter(key);
      ctx.fail("unknown key \"" + key + "\" in " + what);
    }
  }
}

// The JSON parser stores whole numbers from 0 up as unsigned and negative ones as signed; the
// second test admits a signed value of 0 or more, such as one set from code. So 5 passes, while -5
// and 5.0 are refused.
uint64_t readCount(const Json& v, LoadContext& ctx, const char* what) {
  if (!v.is_number_unsigned() && !(v.is_number_integer() && v.get<int64_t>() >= 0))
    ctx.fail(std::string("expected ") + what + " (a whole number, 0 or more)");
  return v.get<uint64_t>();
}

std::string readText(const Json& v, LoadContext& ctx, const char* what) {
  if (!v.is_string()) ctx.fail(std::string("expected ") + what + " (a text)");
  return v.get<std::string>();
}

// A key the object must have, read where it stands: `what` says what it holds, for the message when it is
// missing; `expected` what its value must be.
uint64_t needCount(const Json& obj, const char* key, LoadContext& ctx, const char* what, const char* expected) {
  const Json& v = need(obj, key, ctx, what);
  auto g = ctx.enter(key);
  return readCount(v, ctx, expected);
}

std::string needText(const Json& obj, const char* key, LoadContext& ctx, const char* what, const char* expected) {
  const Json& v = need(obj, key, ctx, what);
  auto g = ctx.enter(key);
  return readText(v, ctx, expected);
}

// A text the object may leave out; with `nullIsAbsent` a null stands for left out too.
std::optional<std::string> optionalText(const Json& obj, const char* key, LoadContext& ctx, const char* expected,
                                        bool nullIsAbsent = false) {
  if (!obj.contains(key) || (nullIsAbsent && obj[key].is_null())) return std::nullopt;
  auto g = ctx.enter(key);
  return readText(obj[key], ctx, expected);
}

// JSON numbers cannot hold NaN or the infinities, so these stand as null, "inf" and "-inf". Object
// states may contain them; the callers that need an ordinary number test isfinite on the result.
float readFloat(const Json& v, LoadContext& ctx) {
  if (v.is_null()) return NAN;
  if (v.is_string() && v.get<std::string>() == "inf") return INFINITY;
  if (v.is_string() && v.get<std::string>() == "-inf") return -INFINITY;
  if (!v.is_number()) ctx.fail("expected a number");
  return static_cast<float>(v.get<double>());
}

Vec2 readPair(const Json& v, LoadContext& ctx, const char* what) {
  if (!v.is_array() || v.size() != 2) ctx.fail(std::string("expected ") + what + " [x, y]");
  Vec2 out;
  for (size_t i = 0; i < 2; ++i) {
    auto g = ctx.enter(i);
    out[static_cast<int>(i)] = readFloat(v[i], ctx);
    // This test is needed because readFloat lets null and the infinities through: [0, null] fails
    // at place 1.
    if (!std::isfinite(out[static_cast<int>(i)])) ctx.fail("expected a finite number");
  }
  return out;
}

SaveEntries readSave(const Json& v, LoadContext& ctx) {
  if (!v.is_object()) ctx.fail("expected the saved progress: {\"key\": whole number, ...}");
  SaveEntries out;
  for (auto& [key, value] : v.items()) {
    auto g = ctx.enter(key);
    if (!value.is_number_integer() || value.get<int64_t>() < INT32_MIN || value.get<int64_t>() > INT32_MAX)
      ctx.fail("expected a 32-bit whole number");
    out.emplace_back(key, static_cast<int32_t>(value.get<int64_t>()));
  }
  std::sort(out.begin(), out.end());
  return out;
}

RecordedEvent readEvent(const Json& v, LoadContext& ctx, uint64_t frames) {
  if (!v.is_object()) ctx.fail("expected an event: {\"t\": seconds, \"frame\": n, and what happened}");
  RecordedEvent e;
  const KindName* kind = nullptr;
  // The search goes on after a match, so that two actions in one event are noticed. With both
  // "tap" and "knob" given, knob comes first in the table, and the message names knob and then
  // tap.
  for (const KindName& k : kKinds)
    if (v.contains(k.key)) {
      if (kind)
        ctx.fail(std::string("an event does one thing: \"") + kind->key + "\" and \"" + k.key + "\" are both given");
      kind = &k;
    }
  if (!kind)
    ctx.fail("an event needs one of \"pointer\", \"knob\", \"tap\", \"click\", \"ad\", \"screen\", \"key\", \"tools\"");
  e.kind = kind->kind;
  switch (e.kind) {
    case RecordedEvent::Kind::Pointer:
      onlyKeys(v, {"t", "frame", "pointer", "at"}, ctx, "a pointer event");
      break;
    case RecordedEvent::Kind::Key:
      onlyKeys(v, {"t", "frame", "key", "pressed"}, ctx, "a key event");
      break;
    default:
      onlyKeys(v, {"t", "frame", kind->key}, ctx, "an event");
      break;
  }
  {
    auto g = ctx.enter("t");
    const Json& t = need(v, "t", ctx, "the event's game time");
    if (!t.is_number() || !std::isfinite(t.get<double>()) || t.get<double>() < 0)
      ctx.fail("expected a time in game seconds, 0 or more");
    e.t = t.get<double>();
  }
  e.frame = needCount(v, "frame", ctx, "the frame the event reached", "a frame number");
  // Events count frames from 1, as frame 0 is the start. With 3 frames, 0 and 4 are refused; with
  // no frames, no event can pass.
  if (e.frame < 1 || e.frame > frames) {
    auto g = ctx.enter("frame");
    ctx.fail("the frame is outside the recording (frames 1 to " + std::to_string(frames) + ")");
  }
  // A pointer event is finished here because its position has a key of its own. Each part is
  // entered in a separate scope, so a bad "at" is not reported under "pointer". The Pointer case
  // in the switch below is never reached.
  if (e.kind == RecordedEvent::Kind::Pointer) {
    {
      auto g = ctx.enter("pointer");
      if (v["pointer"] != "down" && v["pointer"] != "up") ctx.fail("expected \"down\" or \"up\"");
      e.down = v["pointer"] == "down";
    }
    const Json& at = need(v, "at", ctx, "where the pointer was, in screen pixels");
    auto g = ctx.enter("at");
    e.at = readPair(at, ctx, "a screen position");
    return e;
  }
  auto g = ctx.enter(kind->key);
  const Json& a = v[kind->key];
  switch (e.kind) {
    case RecordedEvent::Kind::Pointer:
      break;  // above
    case RecordedEvent::Kind::Knob:
      e.knob = readPair(a, ctx, "the knob's offset");
      break;
    case RecordedEvent::Kind::Tap:
    case RecordedEvent::Kind::Click:
      e.target = readText(a, ctx, "an object's path");
      if (e.target.empty()) ctx.fail("expected an object's path");
      break;
    case RecordedEvent::Kind::CloseAd:
      if (a != "close") ctx.fail("expected \"close\"");
      break;
    case RecordedEvent::Kind::Screen:
      e.at = readPair(a, ctx, "the screen's size in pixels");
      break;
    case RecordedEvent::Kind::Key: {
      e.target = readText(a, ctx, "the key's name");
      const Json& p = need(v, "pressed", ctx, "whether the key went down (true) or up");
      if (!p.is_boolean()) ctx.fail("expected \"pressed\": true or false");
      e.down = p.get<bool>();
      break;
    }
    case RecordedEvent::Kind::DeleteSave:
      if (a != "delete-save") ctx.fail("expected \"delete-save\"");
      break;
  }
  return e;
}

RecordedHash readHash(const Json& v, LoadContext& ctx, bool first) {
  if (!v.is_object()) ctx.fail("expected a hash: {\"frame\": n, \"scene\": name, \"hash\": digits, ...}");
  onlyKeys(v, {"frame", "scene", "hash", "objects", "gone", "save"}, ctx, "a hash");
  RecordedHash h;
  h.frame = needCount(v, "frame", ctx, "the frame it was taken after", "a frame number");
  h.scene = needText(v, "scene", ctx, "the scene's name", "the scene's name");
  h.hash = needText(v, "hash", ctx, "the state hash", "sixteen hexadecimal digits");
  // Both tests are needed: the search for a wrong character finds nothing in a short text of good
  // digits. Capitals are refused, so a hash has just one spelling.
  if (h.hash.size() != 16 || h.hash.find_first_not_of("0123456789abcdef") != std::string::npos) {
    auto g = ctx.enter("hash");
    ctx.fail("expected sixteen lowercase hexadecimal digits");
  }
  if (v.contains("objects")) {
    auto g = ctx.enter("objects");
    const Json& objects = v["objects"];
    if (!objects.is_object()) ctx.fail("expected {\"path\": [active, 13 numbers], ...}");
    // nlohmann::json keeps the members of an object sorted by key, so the changed list comes back
    // in key order, not in the order it was written.
    for (auto& [key, value] : objects.items()) {
      auto g2 = ctx.enter(key);
      if (!value.is_array() || value.size() != 14 || !(value[0] == 0 || value[0] == 1))
        ctx.fail("expected [active 0 or 1, position 3, rotation 4, velocity 3, angular velocity 3]");
      ObjectState o;
      o.key = key;
      o.active = value[0] == 1;
      // The place entered counts the active flag, so a bad values[2] is reported at place 3. NaN
      // and the infinities are let through here, unlike in readPair.
      for (size_t i = 0; i < 13; ++i) {
        auto g3 = ctx.enter(i + 1);
        o.values[i] = readFloat(value[i + 1], ctx);
      }
      h.changed.push_back(std::move(o));
    }
  }
  if (v.contains("gone")) {
    auto g = ctx.enter("gone");
    const Json& gone = v["gone"];
    if (!gone.is_array()) ctx.fail("expected a list of object paths");
    for (size_t i = 0; i < gone.size(); ++i) {
      auto g2 = ctx.enter(i);
      h.gone.push_back(readText(gone[i], ctx, "an object's path"));
    }
  }
  if (v.contains("save")) {
    auto g = ctx.enter("save");
    h.save = readSave(v["save"], ctx);
  } else if (first) {
    // Later hashes leave out an unchanged save and stateAt carries the last one forward, but the
    // first hash has nothing before it to carry.
    ctx.fail("the first hash needs \"save\": the progress at its frame");
  }
  return h;
}

RecordingHeader readHeader(const Json& v, LoadContext& ctx) {
  if (!v.is_object()) ctx.fail("expected the recording's header");
  onlyKeys(v,
           {"version", "seed", "content", "scene", "sceneFile", "save", "hashEvery", "wallClockStart", "network",
            "userSettings", "source"},
           ctx, "the header");
  RecordingHeader h;
  {
    auto g = ctx.enter("version");
    const Json& ver = need(v, "version", ctx, "the recording format's version");
    if (ver != 1) ctx.fail("this game reads recordings of version 1");
  }
  h.seed = needCount(v, "seed", ctx, "the random numbers' seed", "a seed");
  h.content = needText(v, "content", ctx, "the content's digest", "the content's digest");
  h.scene = needText(v, "scene", ctx, "the scene's name", "the scene's name");
  h.sceneFile = optionalText(v, "sceneFile", ctx, "the scene file", true);
  {
    const Json& s = need(v, "save", ctx, "the starting progress: {\"digest\": digits, \"copy\": file or null}");
    auto g = ctx.enter("save");
    if (!s.is_object()) ctx.fail("expected {\"digest\": digits, \"copy\": file or null}");
    onlyKeys(s, {"digest", "copy"}, ctx, "the starting progress");
    h.save = needText(s, "digest", ctx, "the progress's digest", "the progress's digest");
    h.saveCopy = optionalText(s, "copy", ctx, "the copy's file name", true);
    if (h.saveCopy) {
      // The copy lies beside the recording: a bare file name, never a path that reaches elsewhere.
      const fs::path p(*h.saveCopy);
      // A name such as "old/run.start.db" fails because it has a parent path. "." and ".." have
      // none, so they need tests of their own.
      if (h.saveCopy->empty() || p.has_parent_path() || p.is_absolute() || *h.saveCopy == "." || *h.saveCopy == "..") {
        auto g2 = ctx.enter("copy");
        ctx.fail("expected the name of a file beside the recording");
      }
    }
  }
  h.hashEvery = needCount(v, "hashEvery", ctx, "the frames between hashes", "a number of frames");
  if (h.hashEvery == 0) {
    auto g = ctx.enter("hashEvery");
    ctx.fail("expected a number of frames, 1 or more");
  }
  if (v.contains("wallClockStart")) {
    auto g = ctx.enter("wallClockStart");
    if (!v["wallClockStart"].is_number_integer()) ctx.fail("expected milliseconds since 1970");
    h.wallClockStart = v["wallClockStart"].get<int64_t>();
  }
  h.network = optionalText(v, "network", ctx, "the network's reachability").value_or("");
  if (v.contains("userSettings")) {
    auto g = ctx.enter("userSettings");
    if (!v["userSettings"].is_boolean()) ctx.fail("expected true or false");
    h.userSettings = v["userSettings"].get<bool>();
  }
  h.source = optionalText(v, "source", ctx, "\"window\" or \"headless\"").value_or("");
  return h;
}

}  // namespace

fs::path saveCopyPath(const fs::path& recordingFile) {
  fs::path p = recordingFile;
  // Only the last extension is replaced and the folder stays: "runs/a.b.json" gives
  // "runs/a.b.start.db", and a name without an extension gets ".start.db" added.
  p.replace_extension(".start.db");
  return p;
}

OrderedJson Recording::toJson() const {
  OrderedJson doc;
  OrderedJson h;
  h["version"] = header.version;
  h["seed"] = header.seed;
  h["content"] = header.content;
  h["scene"] = header.scene;
  h["sceneFile"] = header.sceneFile ? OrderedJson(*header.sceneFile) : OrderedJson(nullptr);
  h["save"] = {{"digest", header.save},
               {"copy", header.saveCopy ? OrderedJson(*header.saveCopy) : OrderedJson(nullptr)}};
  h["hashEvery"] = header.hashEvery;
  h["wallClockStart"] = header.wallClockStart;
  h["network"] = header.network;
  h["userSettings"] = header.userSettings;
  h["source"] = header.source;
  doc["recording"] = std::move(h);
  // Runs of equal frame lengths: [[seconds, frames], ...].
  OrderedJson runs = OrderedJson::array();
  // Frames join a run only while their lengths match byte for byte, so 0.0 and -0.0 stay apart,
  // which == would merge. Lengths 0.5, 0.5, 0.25 give i = 0, j = 2 and then i = 2, j = 3, so the
  // runs are [0.5, 2] and [0.25, 1]. The first comparison is of an element with itself, so j
  // always moves on and the loop ends.
  for (size_t i = 0; i < frameSeconds.size();) {
    size_t j = i;
    while (j < frameSeconds.size() && std::memcmp(&frameSeconds[j], &frameSeconds[i], sizeof(float)) == 0) ++j;
    runs.push_back(OrderedJson::array({floatJson(frameSeconds[i]), j - i}));
    i = j;
  }
  doc["frameSeconds"] = std::move(runs);
  OrderedJson events = OrderedJson::array();
  for (const RecordedEvent& e : this->events) events.push_back(eventJson(e));
  doc["events"] = std::move(events);
  OrderedJson hashList = OrderedJson::array();
  for (const RecordedHash& r : hashes) {
    OrderedJson j;
    j["frame"] = r.frame;
    j["scene"] = r.scene;
    j["hash"] = r.hash;
    // Empty lists and an unchanged save are left out; readHash takes a missing key as no change.
    if (!r.changed.empty()) {
      OrderedJson objects = OrderedJson::object();
      for (const ObjectState& o : r.changed) objects[o.key] = objectValues(o);
      j["objects"] = std::move(objects);
    }
    if (!r.gone.empty()) j["gone"] = r.gone;
    if (r.save) j["save"] = saveJson(*r.save);
    hashList.push_back(std::move(j));
  }
  doc["hashes"] = std::move(hashList);
  return doc;
}

// Lays out what toJson built with the header on one line and each item of the three lists on its
// own. The names in the loop must be keys that toJson sets, since doc is const and a lookup cannot
// add them. An empty list closes on the same line, as in "events": [].
std::string Recording::text() const {
  const OrderedJson doc = toJson();
  std::string out = "{\n \"recording\": " + doc["recording"].dump();
  for (const char* list : {"frameSeconds", "events", "hashes"}) {
    out += ",\n \"" + std::string(list) + "\": [";
    const OrderedJson& items = doc[list];
    for (size_t i = 0; i < items.size(); ++i) out += (i ? ",\n  " : "\n  ") + items[i].dump();
    out += items.empty() ? "]" : "\n ]";
  }
  return out + "\n}\n";
}

Recording Recording::parse(const Json& doc, const std::string& file) {
  LoadContext ctx(file);
  if (!doc.is_object() || !doc.contains("recording"))
    ctx.fail("not a recording: it holds {\"recording\": header, \"frameSeconds\", \"events\", \"hashes\"}");
  onlyKeys(doc, {"recording", "frameSeconds", "events", "hashes"}, ctx, "a recording");
  Recording r;
  {
    auto g = ctx.enter("recording");
    r.header = readHeader(doc["recording"], ctx);
  }
  {
    const Json& runs = need(doc, "frameSeconds", ctx, "the length of every frame");
    auto g = ctx.enter("frameSeconds");
    if (!runs.is_array()) ctx.fail("expected [[seconds, frames], ...]");
    for (size_t i = 0; i < runs.size(); ++i) {
      auto g2 = ctx.enter(i);
      const Json& run = runs[i];
      if (!run.is_array() || run.size() != 2) ctx.fail("expected [seconds, frames]");
      float seconds;
      {
        auto g3 = ctx.enter(0);
        seconds = readFloat(run[0], ctx);
        if (!std::isfinite(seconds) || seconds < 0) ctx.fail("expected a frame's length in seconds, 0 or more");
      }
      auto g3 = ctx.enter(1);
      // The count is held against the limit by itself before it is added to the frames so far, so
      // a huge number cannot wrap the sum around and pass. Zero is refused as well; toJson never
      // writes an empty run.
      const uint64_t n = readCount(run[1], ctx, "a number of frames");
      // Ten million frames: nine hours of a window at 300 frames a second.
      if (n == 0 || n > 10'000'000 || r.frameSeconds.size() + n > 10'000'000)
        ctx.fail("expected at most 10000000 frames in all");
      // Undoes the runs of toJson: [0.5, 2] becomes two entries of 0.5. Since frames count from 1,
      // the length of frame n is at index n - 1.
      r.frameSeconds.insert(r.frameSeconds.end(), n, seconds);
    }
  }
  const uint64_t frames = r.frameSeconds.size();
  {
    const Json& list = need(doc, "events", ctx, "what the player did");
    auto g = ctx.enter("events");
    if (!list.is_array()) ctx.fail("expected a list of events");
    for (size_t i = 0; i < list.size(); ++i) {
      auto g2 = ctx.enter(i);
      RecordedEvent e = readEvent(list[i], ctx, frames);
      // Several events may share a frame and keep their order in the file; only a step back is
      // refused. Their times are not compared.
      if (!r.events.empty() && e.frame < r.events.back().frame) {
        auto g3 = ctx.enter("frame");
        ctx.fail("frames must not go backwards (the event before is at frame " + std::to_string(r.events.back().frame) +
                 ")");
      }
      r.events.push_back(std::move(e));
    }
  }
  {
    const Json& list = need(doc, "hashes", ctx, "the state hashes");
    auto g = ctx.enter("hashes");
    if (!list.is_array()) ctx.fail("expected a list of hashes");
    for (size_t i = 0; i < list.size(); ++i) {
      auto g2 = ctx.enter(i);
      RecordedHash h = readHash(list[i], ctx, i == 0);
      // A hash is taken after its frame, so unlike an event it may stand at frame 0, before any
      // frame has run.
      if (h.frame > frames) {
        auto g3 = ctx.enter("frame");
        ctx.fail("the frame is outside the recording (frames 0 to " + std::to_string(frames) + ")");
      }
      if (!r.hashes.empty() && h.frame <= r.hashes.back().frame) {
        auto g3 = ctx.enter("frame");
        ctx.fail("hashes go forward in frames (the one before is at frame " + std::to_string(r.hashes.back().frame) +
                 ")");
      }
      r.hashes.push_back(std::move(h));
    }
    // Nothing to compare is no replay: the recorder always keeps the state it started from.
    if (r.hashes.empty() || r.hashes.front().frame != 0) ctx.fail("the first hash is that of frame 0, the start");
  }
  return r;
}

Recording Recording::readFile(const fs::path& file) { return parse(readJsonFile(file), file.string()); }

// Applies the differences from the first hash up to hashIndex, so a later index costs more work.
// An index past the end applies every hash and leaves the scene as a new StateSnapshot has it.
StateSnapshot Recording::stateAt(size_t hashIndex) const {
  // Objects keep the order they first appeared in; a key gone and back again goes to the end, as a new object.
  std::vector<ObjectState> order;
  std::map<std::string, size_t> where;
  SaveEntries save;
  for (size_t i = 0; i <= hashIndex && i < hashes.size(); ++i) {
    const RecordedHash& h = hashes[i];
    for (const std::string& key : h.gone)
      if (auto it = where.find(key); it != where.end()) {
        // The slot is blanked, not erased, so the places kept in where stay right. With A, B and C
        // in order and B gone, C stays at 2; if B returns it gets place 3, and the result is A, C,
        // B.
        order[it->second].key.clear();
        where.erase(it);
      }
    for (const ObjectState& o : h.changed) {
      if (auto it = where.find(o.key); it != where.end())
        order[it->second] = o;
      else {
        where[o.key] = order.size();
        order.push_back(o);
      }
    }
    if (h.save) save = *h.save;
  }
  StateSnapshot s;
  if (hashIndex < hashes.size()) s.scene = hashes[hashIndex].scene;
  for (ObjectState& o : order)
    if (!o.key.empty()) s.objects.push_back(std::move(o));
  s.save = std::move(save);
  return s;
}

}  // namespace heist
