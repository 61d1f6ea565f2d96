// Save files: the input is the bytes of a save file. Opened as the game opens its save, then read and written
// as a round does. A damaged or foreign file must be set aside and a fresh store started, or be refused with a
// StoreError; never a crash, a sanitizer report, or a value beyond 32 bits handed to the game.
#include <cstdint>
#include <cstddef>
#include <sstream>

#include "fuzz_support.h"
#include "platform/store/save_store.h"

namespace fs = std::filesystem;
using namespace heist;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path dir = fuzz::scratch() / "save";
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir);
  const fs::path file = dir / "progress.db";
  fuzz::writeFile(file, std::string_view(reinterpret_cast<const char*>(data), size));
  std::ostringstream report;
  try {
    auto store = SaveStore::open(file, report);
    for (const char* key : {"lvl", "money", "RESmoney", "lasthouseid", "house1", "islands1", "renew", "GDPR"})
      if (store->hasKey(key)) (void)store->getInt(key);
    store->group([&] {
      store->setInt("lvl", store->getInt("lvl") + 1);
      store->setInt("money", 100);
    });
    store->deleteAll();
    store->setInt("renew", 1);
  } catch (const StoreError&) {
  }
  return 0;
}
