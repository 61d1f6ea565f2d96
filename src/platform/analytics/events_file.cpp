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

static std::string isoTime(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count();
  std::time_t secs = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
  int rest = static_cast<int>(ms - static_cast<long long>(secs) * 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, rest);
  return text;
}

std::string analyticsEventLine(std::string_view name, const AnalyticsParams& params,
                               std::chrono::system_clock::time_point time) {
  nlohmann::ordered_json line;
  line["time"] = isoTime(time);
  line["name"] = std::string(name);
  nlohmann::ordered_json p = nlohmann::ordered_json::object();
  // JSON keeps the three types apart: text in quotes, whole numbers, true/false.
  for (auto& [key, value] : params.entries()) std::visit([&p, &key = key](const auto& v) { p[key] = v; }, value);
  line["params"] = std::move(p);
  return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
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
  if (buffer_.size() >= kMaxBuffered) buffer_.erase(buffer_.begin());
  buffer_.push_back(analyticsEventLine(name, params, clock_.now()));
}

void EventsFileAnalytics::sendBufferedEvents() {
  if (buffer_.empty()) return;
  out_.clear();
  std::string text;
  for (const std::string& line : buffer_) text += line + '\n';
  out_.write(text.data(), static_cast<std::streamsize>(text.size()));
  out_.flush();
  if (!out_) {
    if (!failing_)
      report_ << "analytics events file " << file_.string() << ": write failed (" << std::strerror(errno)
              << "); events are kept and written at the next send\n";
    failing_ = true;
    return;
  }
  failing_ = false;
  buffer_.clear();
}

std::filesystem::path defaultEventsPath() {
  if (const char* p = std::getenv("HEIST_EVENTS"); p && *p) return p;
  std::optional<std::filesystem::path> folder = userDataFolder();
  if (!folder) throw AnalyticsFileError(noDataFolderMessage("the analytics events file", "HEIST_EVENTS"));
  return *folder / "events.jsonl";
}

}  // namespace heist
