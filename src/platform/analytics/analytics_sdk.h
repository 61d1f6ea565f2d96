// The app analytics SDK as the game sees it: named events with a map of parameters, and a request to send
// what is buffered. One per process, owned by the program; a phone SDK's adapter or the events file stands
// behind it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace heist {

using AnalyticsValue = std::variant<std::string, int32_t, bool>;

// The parameter map: text keys, values of three types, kept in the order they were put in (the order the
// reports are written in). Putting a key again replaces its value where it stands.
class AnalyticsParams {
 public:
  void clear() { entries_.clear(); }
  // Room for n parameters, so a report of up to n put into a cleared map takes no new memory.
  void reserve(size_t n) { entries_.reserve(n); }
  void put(std::string key, AnalyticsValue value);
  void put(std::string key, const char* text) { put(std::move(key), AnalyticsValue(std::string(text))); }
  const AnalyticsValue* find(std::string_view key) const;
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const std::vector<std::pair<std::string, AnalyticsValue>>& entries() const { return entries_; }

 private:
  std::vector<std::pair<std::string, AnalyticsValue>> entries_;
};

class AnalyticsSdk {
 public:
  virtual ~AnalyticsSdk() = default;
  // Takes the parameters' content before it returns: the caller may clear and reuse its map at once.
  virtual void reportEvent(std::string_view name, const AnalyticsParams& params) = 0;
  // Sends (here: writes out) every buffered event now.
  virtual void sendBufferedEvents() = 0;
};

}  // namespace heist
