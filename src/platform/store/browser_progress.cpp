/*
 * Turns progress records into JSON text and back, picks the record a session starts from, and
 * applies changes to the table in memory. Decoding reports a problem instead of throwing, so one
 * bad copy leaves the other usable. Each change edits the table first, then goes through
 * changed(), which numbers it, hands it to the persist callback and rolls back if that throws.
 */
#include "platform/store/browser_progress.h"

#include <limits>

#include <nlohmann/json.hpp>

namespace heist {

namespace {

constexpr const char* kFormat = "island-heist-progress";
constexpr int kVersion = 1;

}  // namespace

std::string encodeProgress(const ProgressRecord& record) {
  // Starts as an object so that an empty table is written as {}; a default json value would be
  // null, which decodeProgress refuses.
  nlohmann::json values = nlohmann::json::object();
  for (const auto& [key, value] : record.values) values[key] = value;
  nlohmann::json j = {{"format", kFormat}, {"version", kVersion}, {"sequence", record.sequence}, {"values", values}};
  // Keys are the game's own, but a bad byte must never make a write fail: it is replaced.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

DecodedProgress decodeProgress(std::string_view text) {
  // With exceptions off, malformed text gives a discarded value, not a throw.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded()) return {std::nullopt, "not JSON"};
  if (!j.is_object()) return {std::nullopt, "not a JSON object"};
  auto format = j.find("format");
  if (format == j.end() || !format->is_string() || format->get<std::string>() != kFormat)
    return {std::nullopt, "not Island Heist progress (no \"format\": \"" + std::string(kFormat) + "\")"};
  auto version = j.find("version");
  if (version == j.end() || !version->is_number_integer() || version->get<int64_t>() != kVersion)
    return {std::nullopt, "save format version " + (version == j.end() ? std::string("missing") : version->dump()) +
                              ", this game reads version " + std::to_string(kVersion)};
  auto sequence = j.find("sequence");
  // The parser marks only non-negative integers as unsigned, so -1 and 1.0 are both refused.
  if (sequence == j.end() || !sequence->is_number_unsigned())
    return {std::nullopt, "\"sequence\" is not a whole number of 0 or more"};
  auto values = j.find("values");
  if (values == j.end() || !values->is_object()) return {std::nullopt, "\"values\" is not an object"};
  ProgressRecord record;
  record.sequence = sequence->get<uint64_t>();
  for (const auto& [key, value] : values->items()) {
    const bool whole = value.is_number_integer();
    const int64_t v = whole ? value.get<int64_t>() : 0;
    if (!whole || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
      return {std::nullopt, "the value of \"" + key + "\" is not a 32-bit whole number"};
    record.values.emplace(key, static_cast<int32_t>(v));
  }
  return {std::move(record), {}};
}

// With journal 8 and database 7 the journal wins and journalNewer is set; with both at 7 the
// database wins. If neither is readable, the record stays empty at sequence 0.
StartingProgress chooseStartingProgress(const StoredCopies& copies) {
  StartingProgress start;
  std::optional<ProgressRecord> database, journal;
  auto read = [&](const std::optional<std::string>& text, const char* where, std::optional<ProgressRecord>& into) {
    // An absent copy is not a damaged one, so nothing is reported.
    if (!text) return;
    DecodedProgress d = decodeProgress(*text);
    if (d.record)
      into = std::move(d.record);
    else
      start.damaged.push_back({where, *text, d.problem});
  };
  read(copies.database, "database", database);
  read(copies.journal, "journal", journal);
  // The journal is written first and cleared once the database holds the same write, so a journal copy is
  // the same as or newer than the database's.
  if (journal && (!database || journal->sequence > database->sequence)) {
    start.record = std::move(*journal);
    start.journalNewer = true;
  } else if (database) {
    start.record = std::move(*database);
  }
  return start;
}

// A missing key reads as 0, so only hasKey tells it from a stored 0.
int32_t BrowserProgress::getInt(std::string_view key) const {
  auto it = record_.values.find(key);
  return it == record_.values.end() ? 0 : it->second;
}

void BrowserProgress::changed(const ProgressRecord& before) {
  if (depth_ > 0) return;  // the group writes once, at its end
  // Numbered before persisting, so the written copy carries the new number; the rollback restores
  // the old one too.
  ++record_.sequence;
  try {
    persist_(record_);
  } catch (...) {
    record_ = before;  // not written: not made
    throw;
  }
}

void BrowserProgress::setInt(std::string_view key, int32_t value) {
  // Inside a group changed() returns before using this, so the table is not copied; group() holds
  // its own copy.
  ProgressRecord before = depth_ > 0 ? ProgressRecord{} : record_;
  auto it = record_.values.find(key);
  if (it == record_.values.end())
    record_.values.emplace(std::string(key), value);
  else
    it->second = value;
  changed(before);
}

void BrowserProgress::deleteAll() {
  ProgressRecord before = depth_ > 0 ? ProgressRecord{} : record_;
  record_.values.clear();
  changed(before);
}

void BrowserProgress::group(const std::function<void()>& writes) {
  // Each group remembers the table as it found it; the outermost one writes the result once.
  const ProgressRecord before = record_;
  ++depth_;
  try {
    writes();
  } catch (...) {
    --depth_;
    record_ = before;
    throw;
  }
  // Lowered before changed(), which would otherwise return without writing. A group whose values
  // end as they began writes nothing and uses no number.
  --depth_;
  if (depth_ == 0 && record_.values != before.values) changed(before);
}

}  // namespace heist
