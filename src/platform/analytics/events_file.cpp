#include "platform/analytics/events_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/scene/data_folder.h"
#include "platform/time/wall_clock.h"

namespace heist {

void AnalyticsParams::put(std::string key, AnalyticsValue value) {
  for (auto& [k, v] : entries_)
    if (k == key) {
      v = std::move(value);
      return;
    }
  entries_.emplace_back(std::move(key), std::move(value));
}

const AnalyticsValue* AnalyticsParams::find(std::string_view key) const {
  for (auto& [k, v] : entries_)
    if (k == key) return &v;
  return nullptr;
}

namespace {

// "2023-11-14T22:13:20.123Z" into `text` (room for 64), its length returned.
int isoTime(std::chrono::system_clock::time_point t, char* text) {
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count();
  std::time_t secs = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
  int rest = static_cast<int>(ms - static_cast<long long>(secs) * 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  return std::snprintf(text, 64, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                       tm.tm_hour, tm.tm_min, tm.tm_sec, rest);
}

// A JSON string in quotes. The game's own texts are plain ASCII and are copied as they are; anything else
// (quotes, control characters, other scripts, broken UTF-8) goes through the JSON library's escaping, which
// also replaces broken UTF-8 with U+FFFD.
void appendJsonString(std::string& out, std::string_view text) {
  bool plain = true;
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e || c == '"' || c == '\\') {
      plain = false;
      break;
    }
  if (plain) {
    out += '"';
    out += text;
    out += '"';
    return;
  }
  out += nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void appendJsonValue(std::string& out, const AnalyticsValue& value) {
  if (const std::string* text = std::get_if<std::string>(&value)) {
    appendJsonString(out, *text);
  } else if (const int32_t* number = std::get_if<int32_t>(&value)) {
    char digits[16];
    int n = std::snprintf(digits, sizeof digits, "%d", *number);
    out.append(digits, static_cast<size_t>(n));
  } else {
    out += std::get<bool>(value) ? "true" : "false";
  }
}

}  // namespace

void appendAnalyticsEventLine(std::string& out, std::string_view name, const AnalyticsParams& params,
                              std::chrono::system_clock::time_point time) {
  // Written by hand, field by field, into the caller's buffer: no document is built, so a report made in
  // the middle of play takes no memory once the buffer has grown to a line's size.
  char when[64];
  int n = isoTime(time, when);
  out += "{\"time\":";
  appendJsonString(out, std::string_view(when, static_cast<size_t>(n)));
  out += ",\"name\":";
  appendJsonString(out, name);
  out += ",\"params\":{";
  bool first = true;
  // A key put twice is kept once by the map, so each key appears once, in the order it was first put.
  for (auto& [key, value] : params.entries()) {
    if (!first) out += ',';
    first = false;
    appendJsonString(out, key);
    out += ':';
    appendJsonValue(out, value);
  }
  out += "}}";
}

std::string analyticsEventLine(std::string_view name, const AnalyticsParams& params,
                               std::chrono::system_clock::time_point time) {
  std::string line;
  appendAnalyticsEventLine(line, name, params, time);
  return line;
}

EventsFileAnalytics::EventsFileAnalytics(std::filesystem::path file, const WallClock& clock, std::ostream& report)
    : file_(std::move(file)), clock_(clock), report_(report) {
  std::error_code ec;
  if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
  out_.open(file_, std::ios::app | std::ios::binary);
  if (!out_)
    throw AnalyticsFileError("analytics events file " + file_.string() + ": cannot open for writing (" +
                             std::strerror(errno) + ")");
}

EventsFileAnalytics::~EventsFileAnalytics() { sendBufferedEvents(); }

void EventsFileAnalytics::reportEvent(std::string_view name, const AnalyticsParams& params) {
  if (lines_ >= kMaxBuffered) {
    // The oldest waiting line makes room.
    size_t end = pending_.find('\n');
    pending_.erase(0, end == std::string::npos ? pending_.size() : end + 1);
    --lines_;
  }
  appendAnalyticsEventLine(pending_, name, params, clock_.now());
  pending_ += '\n';
  ++lines_;
}

void EventsFileAnalytics::sendBufferedEvents() {
  if (lines_ == 0) return;
  out_.clear();
  out_.write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
  out_.flush();
  if (!out_) {
    if (!failing_)
      report_ << "analytics events file " << file_.string() << ": write failed (" << std::strerror(errno)
              << "); events are kept and written at the next send\n";
    failing_ = true;
    return;
  }
  failing_ = false;
  pending_.clear();  // keeps its room for the next lines
  lines_ = 0;
}

std::filesystem::path defaultEventsPath() {
  if (const char* p = std::getenv("HEIST_EVENTS"); p && *p) return p;
  std::optional<std::filesystem::path> folder = userDataFolder();
  if (!folder) throw AnalyticsFileError(noDataFolderMessage("the analytics events file", "HEIST_EVENTS"));
  return *folder / "events.jsonl";
}

}  // namespace heist
