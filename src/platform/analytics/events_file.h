// The analytics SDK for desktop and headless runs: each event becomes one JSON object on its own line of an
// events file in the user's data folder, {"time": ..., "name": ..., "params": {...}} with the parameters in
// the order reported. Buffered until sendBufferedEvents(). Owned by the program.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/analytics/analytics_sdk.h"

namespace heist {

class WallClock;

// The events file cannot be opened or written; the message names the file and the reason.
class AnalyticsFileError : public std::runtime_error {
  using runtime_error::runtime_error;
};

class EventsFileAnalytics final : public AnalyticsSdk {
 public:
  // Appends to `file` (made with its folder when absent). Throws AnalyticsFileError when it cannot.
  EventsFileAnalytics(std::filesystem::path file, const WallClock& clock, std::ostream& report = std::cerr);
  ~EventsFileAnalytics() override;  // writes what is still buffered

  void reportEvent(std::string_view name, const AnalyticsParams& params) override;
  // Writes every buffered event. A failed write never stops the game: it is reported in one line (once
  // until a write succeeds again) and the events stay buffered, up to kMaxBuffered, for the next try.
  void sendBufferedEvents() override;

  static constexpr size_t kMaxBuffered = 10000;
  const std::filesystem::path& path() const { return file_; }
  size_t buffered() const { return lines_; }

 private:
  std::filesystem::path file_;
  const WallClock& clock_;
  std::ostream& report_;
  std::ofstream out_;
  bool failing_ = false;
  std::string pending_;  // finished lines, each with its newline, waiting to be written
  size_t lines_ = 0;     // how many lines `pending_` holds
};

// One event as its line of the file (without the newline). Time is UTC, ISO 8601 with milliseconds.
std::string analyticsEventLine(std::string_view name, const AnalyticsParams& params,
                               std::chrono::system_clock::time_point time);
// The same line put at the end of `out`.
void appendAnalyticsEventLine(std::string& out, std::string_view name, const AnalyticsParams& params,
                              std::chrono::system_clock::time_point time);

// $HEIST_EVENTS when set, else events.jsonl next to the saved progress in the user's data folder
// ($XDG_DATA_HOME/island-heist, else ~/.local/share/island-heist). Throws AnalyticsFileError when there is
// no such folder (neither variable set): never a folder shared between users.
std::filesystem::path defaultEventsPath();

}  // namespace heist
