// SaveStore in the browser: the table lives in IndexedDB (database "island-heist", record "progress"),
// which the page reads before the game starts (web/page.js); every write is first put in localStorage,
// synchronously, so it outlives a tab closed before IndexedDB commits, and is cleared from there once the
// database holds it. A copy that cannot be read is kept under its own name in the "aside" store and reported.
// The browser build only (the web preset); empty in the desktop build.
// The JavaScript in EM_JS and EM_ASM is not C++, and the formatter would break it (`!==`), so it stays as written.
// clang-format off
#ifdef __EMSCRIPTEN__

#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>

#include "platform/store/browser_progress.h"
#include "platform/store/save_store.h"

namespace fs = std::filesystem;

// What the page read at its start: which 0 = the database's record, 1 = the journal. A copy of the text the
// caller frees, or null when there is none.
EM_JS(char*, heist_store_read_copy, (int which), {
  var boot = Module.heistStore || {};
  var text = null;
  if (which == 0) text = boot.database;
  else {
    try { text = window.localStorage.getItem("island-heist/progress/journal"); } catch (e) { text = null; }
  }
  if (text === null || text === undefined) return 0;
  var size = lengthBytesUTF8(text) + 1;
  var out = _malloc(size);
  stringToUTF8(text, out, size);
  return out;
});

// Another tab of the game holds the profile's progress.
EM_JS(int, heist_store_held_elsewhere, (), { return (Module.heistStore || {}).heldElsewhere ? 1 : 0; });

// Why the database could not be opened at the page's start ("" when it was).
EM_JS(char*, heist_store_database_problem, (), {
  var boot = Module.heistStore || {};
  var text = boot.problem || (boot.db ? "" : "the page did not open its database");
  var size = lengthBytesUTF8(text) + 1;
  var out = _malloc(size);
  stringToUTF8(text, out, size);
  return out;
});

// Writes the journal copy now; "" on success, else the browser's reason.
EM_JS(char*, heist_store_write_journal, (const char* text), {
  var problem = "";
  try { window.localStorage.setItem("island-heist/progress/journal", UTF8ToString(text)); }
  catch (e) { problem = String(e && e.name ? e.name + ": " + e.message : e); }
  var size = lengthBytesUTF8(problem) + 1;
  var out = _malloc(size);
  stringToUTF8(problem, out, size);
  return out;
});

// Puts the record in the database; once committed, clears the journal if it still holds this write.
EM_JS(void, heist_store_write_database, (const char* text, double sequence), {
  var record = UTF8ToString(text);
  var db = (Module.heistStore || {}).db;
  if (!db) return;
  try {
    var tx = db.transaction(["progress"], "readwrite", {durability: "strict"});
    tx.objectStore("progress").put(record, "progress");
    tx.oncomplete = function() {
      try {
        var journal = window.localStorage.getItem("island-heist/progress/journal");
        if (journal !== null && JSON.parse(journal).sequence === sequence)
          window.localStorage.removeItem("island-heist/progress/journal");
      } catch (e) {}
    };
    tx.onerror = tx.onabort = function() {
      // The journal keeps the write; the next start puts it in the database again.
      if (!Module.heistStoreFailed) console.error("Saved progress: the browser's database refused a write (" +
                                                  (tx.error ? tx.error.name : "aborted") + "); it is kept in localStorage");
      Module.heistStoreFailed = true;
    };
  } catch (e) {
    console.error("Saved progress: cannot write the browser's database (" + e.name + "); it is kept in localStorage");
  }
});

// Keeps an unreadable copy under `name` in the database's "aside" store, and drops the journal's if it was one.
EM_JS(void, heist_store_set_aside, (const char* name, const char* text, int journal), {
  var db = (Module.heistStore || {}).db;
  var key = UTF8ToString(name), value = UTF8ToString(text);
  if (db) {
    try { db.transaction(["aside"], "readwrite", {durability: "strict"}).objectStore("aside").put(value, key); } catch (e) {}
  } else {
    try { window.localStorage.setItem("island-heist/aside/" + key, value); } catch (e) {}
  }
  if (journal) { try { window.localStorage.removeItem("island-heist/progress/journal"); } catch (e) {} }
});

namespace heist {

namespace {

std::string takeText(char* text) {
  if (text == nullptr) return {};
  std::string s(text);
  std::free(text);
  return s;
}

std::optional<std::string> takeCopy(int which) {
  char* text = heist_store_read_copy(which);
  if (text == nullptr) return std::nullopt;
  return takeText(text);
}

std::string asideName(const std::string& where) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  return "progress." + where + ".corrupt-" + stamp;
}

}  // namespace

std::unique_ptr<SaveStore> SaveStore::open(const fs::path& file, std::ostream& report) {
  if (heist_store_held_elsewhere())
    throw StoreError("the saved progress is in use by another tab of Island Heist: close that tab and reload this one");
  const std::string dbProblem = takeText(heist_store_database_problem());
  const bool haveDatabase = dbProblem.empty();
  StoredCopies copies;
  if (haveDatabase) copies.database = takeCopy(0);
  copies.journal = takeCopy(1);
  // Without a database the journal alone must hold the progress; without either nothing can be kept.
  if (!haveDatabase) {
    const std::string probe = takeText(heist_store_write_journal(copies.journal ? copies.journal->c_str() : "{}"));
    if (!copies.journal) {
      // The probe wrote a placeholder; an unreadable journal is not to be left behind.
      EM_ASM({ try { window.localStorage.removeItem("island-heist/progress/journal"); } catch (e) {} });
    }
    if (!probe.empty())
      throw StoreError("cannot keep saved progress in this browser: no IndexedDB (" + dbProblem +
                       ") and no localStorage (" + probe + ")");
    report << "Saved progress: the browser's IndexedDB is not available (" << dbProblem
           << "); progress is kept in localStorage only" << std::endl;
  }

  StartingProgress start = chooseStartingProgress(copies);
  for (const DamagedCopy& d : start.damaged) {
    const std::string name = asideName(d.where);
    heist_store_set_aside(name.c_str(), d.text.c_str(), d.where == "journal");
    std::string problem = d.problem.size() > 200 ? d.problem.substr(0, 200) + "..." : d.problem;
    report << "Saved progress in this browser (" << d.where << " copy) is not readable Island Heist progress ("
           << problem << "); it was kept aside as \"" << name << "\" and the game starts with "
           << (start.record.sequence > 0 ? "the other copy" : "fresh progress") << "." << std::endl;
  }

  // A readable journal no newer than the database is a write the database already holds, left by a tab that
  // closed between the database's commit and the journal's clearing. Nothing else would clear it before the
  // next write, so it goes now.
  const bool journalDamaged = std::any_of(start.damaged.begin(), start.damaged.end(),
                                          [](const DamagedCopy& d) { return d.where == "journal"; });
  if (haveDatabase && copies.journal && !start.journalNewer && !journalDamaged)
    EM_ASM({ try { window.localStorage.removeItem("island-heist/progress/journal"); } catch (e) {} });

  auto persist = [haveDatabase](const ProgressRecord& record) {
    const std::string text = encodeProgress(record);
    const std::string problem = takeText(heist_store_write_journal(text.c_str()));
    if (!problem.empty() && !haveDatabase)
      throw StoreError("cannot save progress in this browser's localStorage: " + problem);
    if (!problem.empty()) {
      // The database alone: the write is safe once it commits, a moment from now. Said once.
      static bool said = false;
      if (!said) EM_ASM({ console.error("Saved progress: localStorage refused a write; progress goes to IndexedDB only"); });
      said = true;
    }
    if (haveDatabase) heist_store_write_database(text.c_str(), static_cast<double>(record.sequence));
  };

  const bool rewrite = start.journalNewer || !start.damaged.empty();
  auto store = std::unique_ptr<SaveStore>(new SaveStore(file, nullptr, nullptr));
  store->browser_ = std::make_unique<BrowserProgress>(std::move(start.record), persist);
  if (rewrite) {
    // The newest copy goes to the database (and over a damaged one) now, not at the next write.
    ProgressRecord again = store->browser_->record();
    ++again.sequence;
    persist(again);
    store->browser_ = std::make_unique<BrowserProgress>(std::move(again), persist);
  }
  return store;
}

SaveStore::SaveStore(fs::path file, sqlite3* db, std::shared_ptr<store_files::SaveLock> lock)
    : file_(std::move(file)), lock_(std::move(lock)), db_(db) {}
SaveStore::~SaveStore() = default;

void SaveStore::fail(const std::string& what) const { throw StoreError("saved progress: " + what); }
void SaveStore::exec(const char*) {}

void SaveStore::forgetKeyName(std::string_view key) {
  if (auto it = keyNames_.find(key); it != keyNames_.end()) keyNames_.erase(it);
}

std::string_view SaveStore::stored(std::string_view key) const {
  auto it = keyNames_.find(key);
  return it == keyNames_.end() ? key : std::string_view(it->second);
}

bool SaveStore::hasKey(std::string_view key) const { return browser_->hasKey(stored(key)); }
int32_t SaveStore::getInt(std::string_view key) const { return browser_->getInt(stored(key)); }
std::vector<std::pair<std::string, int32_t>> SaveStore::entries() const {
  // Stored names, in byte order as the desktop's store lists them (the table is a std::map).
  return {browser_->record().values.begin(), browser_->record().values.end()};
}
void SaveStore::setInt(std::string_view key, int32_t value) { browser_->setInt(stored(key), value); }
void SaveStore::deleteAll() { browser_->deleteAll(); }
void SaveStore::group(const std::function<void()>& writes) { browser_->group(writes); }
const fs::path& SaveStore::path() const { return file_; }

}  // namespace heist

#endif  // __EMSCRIPTEN__
