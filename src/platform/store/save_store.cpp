#include "platform/store/save_store.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include <sqlite3.h>

#include "platform/store/save_files.h"

namespace fs = std::filesystem;

namespace heist {

namespace {

using store_files::quoted;

// Marks the file as Island Heist's ("IsHe"), so another program's SQLite file is recognised as foreign.
constexpr int32_t kApplicationId = 0x49734865;
// The layout of the progress table. A file of another version is not ours to guess at.
constexpr int32_t kSchemaVersion = 1;
// Only one game runs against a save, so a lock is at most another copy of the game finishing a write. Two seconds
// is far longer than any write takes here, short enough that a stuck lock fails with a message, not a hang.
constexpr int kBusyTimeoutMs = 2000;

constexpr const char* kCreateSchema =
    "CREATE TABLE IF NOT EXISTS progress ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " value INTEGER NOT NULL CHECK (typeof(value) = 'integer' AND value BETWEEN -2147483648 AND 2147483647)"
    ") WITHOUT ROWID";

// An SQLite failure while opening, with its result code so that open() can tell a damaged file from a
// file system that refuses us.
struct SqliteFailure {
  int code;
  std::string message;
};

std::string describe(sqlite3* db, int rc) {
  std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  const int os = db ? sqlite3_system_errno(db) : 0;
  if (os != 0 && (rc & 0xff) != SQLITE_CORRUPT && (rc & 0xff) != SQLITE_NOTADB)
    msg += std::string(" (") + std::strerror(os) + ")";
  return msg;
}

struct StatementCloser {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;

Statement prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* s = nullptr;
  const int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
  if (rc != SQLITE_OK) throw SqliteFailure{rc, describe(db, rc)};
  return Statement(s);
}

// Runs a statement that yields one value in its first column (a pragma or a count); nullopt when no row.
std::optional<std::string> queryText(sqlite3* db, const char* sql) {
  Statement s = prepare(db, sql);
  const int rc = sqlite3_step(s.get());
  if (rc == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
    return std::string(text ? text : "");
  }
  if (rc != SQLITE_DONE) throw SqliteFailure{rc, describe(db, rc)};
  return std::nullopt;
}

int64_t queryInt(sqlite3* db, const char* sql) {
  Statement s = prepare(db, sql);
  const int rc = sqlite3_step(s.get());
  if (rc == SQLITE_ROW) return sqlite3_column_int64(s.get(), 0);
  if (rc != SQLITE_DONE) throw SqliteFailure{rc, describe(db, rc)};
  return 0;
}

void execOrThrow(sqlite3* db, const char* sql) {
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) throw SqliteFailure{rc, describe(db, rc)};
}

Db connect(const fs::path& file) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  Db db(raw);
  if (rc != SQLITE_OK) throw StoreError("cannot open the save file " + quoted(file) + ": " + describe(db.get(), rc));
  sqlite3_extended_result_codes(db.get(), 1);
  sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
  // Until the file is known to be ours, closing must not checkpoint a foreign WAL into its database: the file is
  // set aside with exactly the bytes it had.
  sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  // SQLite quietly falls back to read-only when the file is write-protected; progress would then be lost.
  if (sqlite3_db_readonly(db.get(), "main") == 1)
    throw StoreError("cannot write the save file " + quoted(file) + ": the file is read-only");
  return db;
}

// Every object of a database's schema, one line each, in name order.
std::string schemaOf(sqlite3* db) {
  Statement s = prepare(db, "SELECT type, name, tbl_name, coalesce(sql, '') FROM sqlite_schema ORDER BY type, name");
  std::string out;
  int rc;
  while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
    for (int i = 0; i < 4; ++i) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), i));
      out += text ? text : "";
      out += '\x1f';
    }
    out += '\n';
  }
  if (rc != SQLITE_DONE) throw SqliteFailure{rc, describe(db, rc)};
  return out;
}

// The schema this game makes, as SQLite keeps it: made once in memory, so no spelling of SQLite's is guessed.
const std::string& expectedSchema() {
  static const std::string schema = [] {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Db db(raw);
    execOrThrow(db.get(), kCreateSchema);
    return schemaOf(db.get());
  }();
  return schema;
}

enum class Verdict { ours, fresh, unreadable };

struct Inspection {
  Verdict verdict;
  std::string reason;  // why the file is unreadable
};

// Decides whether the file holds our progress. Only reads; a damaged or foreign file is reported as unreadable,
// anything else that goes wrong (locks, I/O, permissions) throws StoreError, since moving a healthy save aside
// because of a passing lock would lose the player's progress.
Inspection inspect(sqlite3* db, const fs::path& file) {
  try {
    const int64_t applicationId = queryInt(db, "PRAGMA application_id");
    const int64_t version = queryInt(db, "PRAGMA user_version");
    // An empty database (a 0-byte file, or one that was created but never written) holds no progress to lose.
    if (applicationId == 0 && version == 0 && queryInt(db, "SELECT count(*) FROM sqlite_schema") == 0)
      return {Verdict::fresh, {}};
    if (applicationId != kApplicationId) {
      char id[16];
      std::snprintf(id, sizeof id, "0x%08x", static_cast<unsigned>(applicationId));
      return {Verdict::unreadable, "an SQLite database of another program, application id " + std::string(id)};
    }
    if (version != kSchemaVersion)
      return {Verdict::unreadable, "save format version " + std::to_string(version) + ", this game reads version " +
                                       std::to_string(kSchemaVersion)};
    if (queryInt(db, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'progress'") != 1)
      return {Verdict::unreadable, "the progress table is missing"};
    // Our header is not enough: a table of another layout (no primary key, no 32-bit check, a trigger or an index
    // of someone else's) would fail on the first write or hand back values cut to 32 bits.
    if (schemaOf(db) != expectedSchema())
      return {Verdict::unreadable, "the game's header over a layout of tables this game does not read"};
    prepare(db, "SELECT key, value FROM progress LIMIT 0");
    // quick_check walks every page and checks NOT NULL and CHECK constraints: a truncated file whose header still
    // reads fine is caught here and not halfway through a round. The store is a few dozen rows.
    std::string check = queryText(db, "PRAGMA quick_check").value_or("no result");
    if (check != "ok") {
      // The check lists every fault, one a line; the first says enough for the one-line report.
      check = check.substr(0, check.find('\n'));
      return {Verdict::unreadable, "damaged: " + check};
    }
    return {Verdict::ours, {}};
  } catch (const SqliteFailure& f) {
    switch (f.code & 0xff) {
      case SQLITE_NOTADB:
      case SQLITE_CORRUPT:
      case SQLITE_FORMAT:
      case SQLITE_ERROR:  // a schema our statements do not fit: not our layout
        return {Verdict::unreadable, f.message};
      default:
        throw StoreError("cannot read the save file " + quoted(file) + ": " + f.message);
    }
  }
}

// Puts a file that passed inspection into working order.
void configure(sqlite3* db, const fs::path& file, bool fresh, std::ostream& report) {
  try {
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    // WAL: a commit appends to one log file and syncs it once, a rollback journal needs several syncs; readers
    // never block the writer.
    const std::string mode = queryText(db, "PRAGMA journal_mode = WAL").value_or("");
    if (mode != "wal")
      report << "Save file " << quoted(file) << ": this file system cannot hold a write-ahead log, using journal mode "
             << mode << " (writes stay durable, only slower)" << std::endl;
    // synchronous = FULL: in WAL mode every commit fsyncs the log before it returns, so a value written by setInt
    // or a group survives a crash of the game and of the whole machine (a power cut). NORMAL would sync only at
    // checkpoints and may lose the last commits on a power cut; the game has no flush of its own to make up for it.
    execOrThrow(db, "PRAGMA synchronous = FULL");
    if (fresh) {
      execOrThrow(db, "BEGIN IMMEDIATE");
      try {
        execOrThrow(db, kCreateSchema);
        execOrThrow(db, ("PRAGMA application_id = " + std::to_string(kApplicationId)).c_str());
        execOrThrow(db, ("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
        execOrThrow(db, "COMMIT");
      } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
      }
      store_files::syncFolder(file.parent_path());
    }
  } catch (const SqliteFailure& f) {
    throw StoreError("cannot prepare the save file " + quoted(file) + " for writing: " + f.message);
  }
}

// Resets a cached statement when a call is done with it, so it never holds a read transaction open.
struct ResetOnExit {
  sqlite3_stmt* s;
  ~ResetOnExit() {
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
  }
};

void bindKey(sqlite3_stmt* s, std::string_view key) {
  // SQLITE_STATIC: the key outlives the statement's use, which ends before the calling operation returns.
  sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
}

}  // namespace

std::unique_ptr<SaveStore> SaveStore::open(const fs::path& file, std::ostream& report) {
  std::error_code ec;
  fs::path where = fs::absolute(file, ec);
  if (ec) where = file;
  store_files::ensureFolder(where.parent_path(), where);
  if (fs::is_directory(where, ec))
    throw StoreError("cannot use " + quoted(where) + " as the save file: it is a folder");

  // Before anything is read, moved or written: the save is this game's alone for the whole run.
  std::shared_ptr<store_files::SaveLock> lock = store_files::SaveLock::acquire(where);
  Db db = connect(where);
  Inspection seen = inspect(db.get(), where);
  if (seen.verdict == Verdict::unreadable) {
    db.reset();
    const fs::path aside = store_files::setAside(where);
    std::string reason = seen.reason;
    std::replace_if(
        reason.begin(), reason.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    if (reason.size() > 200) reason = reason.substr(0, 200) + "...";
    report << "Save file " << quoted(where) << " is not readable Island Heist progress (" << reason
           << "); it was moved to " << quoted(aside) << " and the game starts with fresh progress." << std::endl;
    db = connect(where);
    seen = inspect(db.get(), where);
    if (seen.verdict != Verdict::fresh)
      throw StoreError("the save file " + quoted(where) + " was moved aside but a new file cannot be started there");
  }
  configure(db.get(), where, seen.verdict == Verdict::fresh, report);
  return std::unique_ptr<SaveStore>(new SaveStore(std::move(where), db.release(), std::move(lock)));
}

SaveStore::SaveStore(fs::path file, sqlite3* db, std::shared_ptr<store_files::SaveLock> lock)
    : file_(std::move(file)), lock_(std::move(lock)), db_(db) {
  try {
    upsert_ = prepare(db_,
                      "INSERT INTO progress (key, value) VALUES (?1, ?2) "
                      "ON CONFLICT (key) DO UPDATE SET value = excluded.value")
                  .release();
    clear_ = prepare(db_, "DELETE FROM progress").release();
    // A group's writes wait here until it commits: room for a purchase's few, so one made in the middle of a
    // round takes no memory.
    pending_.reserve(16);
    // The first store of the process on this file reads every value once; later reads come from memory.
    store_files::SaveLock::Values& values = lock_->values();
    if (!values.loaded) {
      Statement all = prepare(db_, "SELECT key, value FROM progress");
      int rc;
      while ((rc = sqlite3_step(all.get())) == SQLITE_ROW) {
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(all.get(), 0));
        values.byKey[key ? key : ""] = sqlite3_column_int64(all.get(), 1);
      }
      if (rc != SQLITE_DONE) throw SqliteFailure{rc, describe(db_, rc)};
      values.loaded = true;
    }
  } catch (const SqliteFailure& f) {
    sqlite3_finalize(upsert_);
    sqlite3_finalize(clear_);
    sqlite3_close(db_);
    throw StoreError("cannot use the save file " + quoted(file_) + ": " + f.message);
  }
}

SaveStore::~SaveStore() {
  sqlite3_finalize(upsert_);
  sqlite3_finalize(clear_);
  // The last connection to close checkpoints the log into the database and removes it.
  sqlite3_close(db_);
}

void SaveStore::fail(const std::string& what) const {
  throw StoreError("save file " + quoted(file_) + ": " + what + ": " + describe(db_, sqlite3_errcode(db_)));
}

void SaveStore::forgetKeyName(std::string_view key) {
  if (auto it = keyNames_.find(key); it != keyNames_.end()) keyNames_.erase(it);
}

std::string_view SaveStore::stored(std::string_view key) const {
  auto it = keyNames_.find(key);
  return it == keyNames_.end() ? key : std::string_view(it->second);
}

const int64_t* SaveStore::lookUp(std::string_view key) const {
  for (auto it = pending_.rbegin(); it != pending_.rend(); ++it) {
    if (it->key.empty()) return nullptr;  // erased in this group
    if (it->key == key) return &it->value;
  }
  const auto& byKey = lock_->values().byKey;
  auto it = byKey.find(key);
  return it == byKey.end() ? nullptr : &it->second;
}

bool SaveStore::hasKey(std::string_view key) const { return lookUp(stored(key)) != nullptr; }

std::vector<std::pair<std::string, int32_t>> SaveStore::entries() const {
  std::vector<std::pair<std::string, int32_t>> out;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT key, value FROM progress ORDER BY key COLLATE BINARY", -1, &s, nullptr) !=
      SQLITE_OK)
    fail("cannot list the keys");
  Statement owned(s);
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    out.emplace_back(key ? key : "", sqlite3_column_int(s, 1));
  }
  if (rc != SQLITE_DONE) fail("cannot list the keys");
  return out;
}

int32_t SaveStore::getInt(std::string_view key) const {
  key = stored(key);
  const int64_t* found = lookUp(key);
  if (found == nullptr) return 0;
  // The table's CHECK keeps values in 32 bits; a value beyond them is never cut down to fit.
  const int64_t v = *found;
  if (v < INT32_MIN || v > INT32_MAX)
    throw StoreError("save file " + quoted(file_) + ": \"" + std::string(key) + "\" holds " + std::to_string(v) +
                     ", beyond a 32-bit value");
  return static_cast<int32_t>(v);
}

void SaveStore::setInt(std::string_view key, int32_t value) {
  key = stored(key);
  {
    ResetOnExit reset{upsert_};
    bindKey(upsert_, key);
    sqlite3_bind_int(upsert_, 2, value);
    if (sqlite3_step(upsert_) != SQLITE_DONE) fail("cannot save \"" + std::string(key) + "\"");
  }
  // The file has it now (in a group: once the group commits); so does memory.
  if (groupDepth_ > 0) {
    pending_.push_back({std::string(key), value});
    return;
  }
  auto& byKey = lock_->values().byKey;
  if (auto it = byKey.find(key); it != byKey.end())
    it->second = value;
  else
    byKey.emplace(std::string(key), value);
}

void SaveStore::deleteAll() {
  {
    ResetOnExit reset{clear_};
    if (sqlite3_step(clear_) != SQLITE_DONE) fail("cannot erase the saved progress");
  }
  if (groupDepth_ > 0)
    pending_.push_back({std::string(), 0});
  else
    lock_->values().byKey.clear();
}

void SaveStore::commitPending() {
  auto& byKey = lock_->values().byKey;
  for (Pending& p : pending_) {
    if (p.key.empty())
      byKey.clear();
    else
      byKey[p.key] = p.value;
  }
  pending_.clear();
}

void SaveStore::exec(const char* sql) {
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(std::string("cannot run ") + sql);
}

void SaveStore::group(const std::function<void()>& writes) {
  // The outermost group is the transaction; BEGIN IMMEDIATE takes the write lock up front so the commit cannot
  // meet a lock half-way. A nested group is a savepoint inside it: it commits only with the outer group, and when
  // its own writes throw, only its part is undone (the outer group may catch and carry on).
  const bool outer = groupDepth_ == 0;
  const size_t mark = pending_.size();
  // Only a nested group names a savepoint; the outer one (a purchase in the middle of a round) makes no text.
  const std::string savepoint = outer ? std::string() : "heist_group_" + std::to_string(groupDepth_);
  if (outer)
    exec("BEGIN IMMEDIATE");
  else
    exec(("SAVEPOINT " + savepoint).c_str());
  ++groupDepth_;
  try {
    writes();
  } catch (...) {
    --groupDepth_;
    // Errors of the undo itself are dropped: the caller's exception is the one that explains what happened, and
    // a failed rollback still leaves nothing of the group in the file.
    if (outer)
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    else
      sqlite3_exec(db_, ("ROLLBACK TO " + savepoint + "; RELEASE " + savepoint).c_str(), nullptr, nullptr, nullptr);
    pending_.resize(mark);
    throw;
  }
  --groupDepth_;
  if (outer) {
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
      const std::string why = describe(db_, sqlite3_errcode(db_));
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      pending_.clear();
      throw StoreError("save file " + quoted(file_) + ": cannot save a group of writes: " + why);
    }
    commitPending();
  } else {
    exec(("RELEASE " + savepoint).c_str());
  }
}

const fs::path& SaveStore::path() const { return file_; }

}  // namespace heist
