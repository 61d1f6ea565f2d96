// "heist delete-save": the authoring tools' Delete Save. Erases every key of the saved progress, so the next
// run starts from the first house with no money.
#include <optional>
#include <ostream>

#include "app/commands.h"
#include "app/option_table.h"
#include "app/options.h"
#include "platform/store/save_store.h"

namespace heist {

int runDeleteSave(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::optional<std::filesystem::path> save;
  bool help = false;
  std::vector<OptionSpec> table = {
      {"--save", "FILE", "the saved progress (default: $HEIST_SAVE, else the user's data folder)",
       [&](const std::string& v) { save = parseNonEmpty("--save", v, "a file name"); }},
      {"--help", "", "show this help", [&](const std::string&) { help = true; }},
  };
  parseOptions(table, args, "heist delete-save");
  if (help) {
    out << "Usage: heist delete-save [--save FILE]\n\nErases the saved progress: every key.\n\nOptions:\n";
    printOptions(table, out);
    return 0;
  }
  // A corrupt file is set aside by open() (one line on err); what is left to erase is a fresh store.
  std::unique_ptr<SaveStore> store = SaveStore::open(save ? *save : defaultSavePath(), err);
  store->deleteAll();
  out << "Deleted the saved progress in " << store->path().string() << "\n";
  return 0;
}

}  // namespace heist
