/*
 * Gathers a session's frame lengths, events and state hashes in memory and puts them on disk when
 * write is called. An event told inside a frame is stamped with the current frame and time at
 * once, while one kept by beforeFrame waits in pending_ until frameInputBegins stamps it. Each
 * hash stores only what differs from the hash before, so the calls to hash must follow the order
 * of the session. The GameTime is held by reference and must outlive the recorder.
 */
#include "app/recorder.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "platform/store/save_store.h"
#include "platform/time/game_time.h"

namespace heist {

namespace fs = std::filesystem;

Recorder::Recorder(RecordingHeader header, SaveEntries start, const GameTime& time)
    : header_(std::move(header)), start_(std::move(start)), time_(time) {}

void Recorder::frameBegins(float seconds) { frameSeconds_.push_back(seconds); }

void Recorder::frameInputBegins() {
  inFrame_ = true;
  // Waiting events join the list before any that this frame adds, so events_ stays in frame order,
  // which Recording::parse demands.
  for (RecordedEvent& e : pending_) {
    e.frame = time_.frameCount;
    e.t = time_.time;
    events_.push_back(std::move(e));
  }
  pending_.clear();
}

void Recorder::beforeFrame(RecordedEvent event) { pending_.push_back(std::move(event)); }

void Recorder::add(RecordedEvent e) {
  e.frame = time_.frameCount;
  e.t = time_.time;
  events_.push_back(std::move(e));
}

void Recorder::pointerSet(bool held, Vec2 position) {
  RecordedEvent e;
  e.kind = RecordedEvent::Kind::Pointer;
  e.down = held;
  e.at = position;
  add(e);
}

void Recorder::knobSet(Vec2 offset) {
  RecordedEvent e;
  e.kind = RecordedEvent::Kind::Knob;
  e.knob = offset;
  add(e);
}

void Recorder::tapped(const std::string& objectPath) {
  RecordedEvent e;
  e.kind = RecordedEvent::Kind::Tap;
  e.target = objectPath;
  add(e);
}

void Recorder::keyPressed(const std::string& name) {
  // The window reads its keys as the next frame begins; an input script would within the frame.
  RecordedEvent e;
  e.kind = RecordedEvent::Kind::Key;
  e.target = name;
  e.down = true;
  if (inFrame_)
    add(e);
  else
    beforeFrame(e);
}

void Recorder::hash(const StateSnapshot& s, const std::string& hashText) {
  RecordedHash h;
  h.frame = time_.frameCount;
  h.scene = s.scene;
  h.hash = hashText;
  // If the last hash saw A and B, and now there are an unchanged A and a new C, then changed holds
  // C and gone holds B. At the first hash last_ is empty, so every object counts as changed.
  std::map<std::string, ObjectState> now;
  for (const ObjectState& o : s.objects) {
    auto it = last_.find(o.key);
    if (it == last_.end() || !(it->second == o)) h.changed.push_back(o);
    now.emplace(o.key, o);
  }
  for (const auto& [key, o] : last_)
    if (!now.count(key)) h.gone.push_back(key);
  if (!lastSave_ || *lastSave_ != s.save) h.save = s.save;
  last_ = std::move(now);
  lastSave_ = s.save;
  hashes_.push_back(std::move(h));
}

Recording Recorder::recording() const {
  Recording r;
  r.header = header_;
  r.frameSeconds = frameSeconds_;
  r.events = events_;
  r.hashes = hashes_;
  return r;
}

void Recorder::write(const fs::path& file) const {
  Recording r = recording();
  // The frames run so far: a frame whose length is known but which has not ended is left out, with its events.
  const uint64_t ended = time_.frameCount;
  // With 5 lengths known and 4 frames counted, the fifth length and the events of frame 5 go. Only
  // the copy r is trimmed, so the session can go on recording.
  if (r.frameSeconds.size() > ended) r.frameSeconds.resize(ended);
  std::erase_if(r.events, [&](const RecordedEvent& e) { return e.frame > ended; });
  const fs::path copy = saveCopyPath(file);
  if (!start_.empty()) {
    r.header.saveCopy = copy.filename().string();
    // A fresh save file holding the starting progress: a save any run can start from (--save).
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(copy.string() + suffix, ec);
    std::unique_ptr<SaveStore> store = SaveStore::open(copy);
    store->group([&] {
      for (const auto& [key, value] : start_) store->setInt(key, value);
    });
  } else {
    r.header.saveCopy.reset();
  }
  const fs::path temp = file.string() + ".part";
  {
    // The block closes the stream before the rename, and the flush makes a failed write show while
    // the old recording is still in place.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out)
      throw std::runtime_error("cannot write the recording " + file.string() + " (" + std::strerror(errno) + ")");
    out << r.text();
    out.flush();
    if (!out) throw std::runtime_error("cannot write the whole recording to " + file.string());
  }
  std::error_code ec;
  fs::rename(temp, file, ec);
  if (ec) {
    fs::remove(temp, ec);
    throw std::runtime_error("cannot write the recording " + file.string() + " (" + ec.message() + ")");
  }
}

}  // namespace heist
