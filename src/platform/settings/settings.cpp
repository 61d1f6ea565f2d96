/*
 * Builds the settings from a defaults file that must be complete and an optional user file laid
 * over it. Each file is parsed whole, then apply walks its sections, checks every value through
 * Reader or a form test, and writes it straight into the members, so a later file replaces just
 * what it names. Any fault becomes a SettingsError naming the file and, where known, the setting
 * or the place in the text. describe goes the other way, to JSON with the key masked, and the two
 * path functions say where the files are looked for.
 */
#include "platform/settings/settings.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/scene/data_folder.h"
#include "platform/scene/scene_file.h"

namespace heist {

using Json = nlohmann::json;
namespace fs = std::filesystem;

// Plain range comparisons, so the result does not depend on the locale, and a byte outside ASCII
// fails whether char is signed or not.
bool isSdkKeyForm(std::string_view s) {
  if (s.size() != 86) return false;
  for (char c : s) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

bool isAdUnitIdForm(std::string_view s) {
  if (s.size() != 16) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

bool isWebAddressForm(std::string_view s) {
  std::string_view rest;
  if (s.starts_with("https://"))
    rest = s.substr(8);
  else if (s.starts_with("http://"))
    rest = s.substr(7);
  else
    return false;
  if (rest.empty() || rest.front() == '/' || rest.front() == '.') return false;
  // The unsigned type matters: as signed char, the bytes of a UTF-8 letter would be negative and
  // fall under the 0x20 test for spaces and control characters. Here they pass.
  for (unsigned char c : s)
    if (c <= 0x20 || c == 0x7f || c == '"' || c == '<' || c == '>' || c == '\\' || c == '`') return false;
  return true;
}

namespace {

// Reads the file (a regular file of at most 1 MiB); a syntax error names line and column. The parser's echo
// of the text it last read is left out: it could be part of the SDK key.
Json parseSettingsFile(const fs::path& file) {
  try {
    return parseJsonText(readRegularFile(file, 1u << 20), 64, /*comments=*/true);
  } catch (const JsonFileError& e) {
    std::string what = e.what();
    if (auto p = what.find("; last read"); p != std::string::npos) what = what.substr(0, p);
    if (e.line == 0) throw SettingsError("settings file " + file.string() + ": " + what);
    throw SettingsError("settings file " + file.string() + ":" + std::to_string(e.line) + ":" +
                        std::to_string(e.column) + ": " + what);
  }
}

// Turns JSON values into checked C++ values. `setting` is the full dotted name, such as
// "ads.sdkKey", and serves only for the message when a check fails.
class Reader {
 public:
  explicit Reader(const std::string& file) : file_(file) {}
  [[noreturn]] void fail(const std::string& setting, const std::string& reason) const {
    throw SettingsError("settings file " + file_ + ": setting " + setting + ": " + reason);
  }
  // Hands back the same object by reference: callers loop over items() of the result, which refers
  // to it and would dangle on a temporary copy.
  const Json& object(const Json& v, const std::string& setting) const {
    if (!v.is_object()) fail(setting, "expected an object of settings in braces");
    return v;
  }
  std::string text(const Json& v, const std::string& setting) const {
    if (!v.is_string()) fail(setting, "expected a text in double quotes");
    return v.get<std::string>();
  }
  double number(const Json& v, const std::string& setting, double min, double max) const {
    if (!v.is_number()) fail(setting, "expected a number");
    double x = v.get<double>();
    // Written as a negation so that NaN, for which both comparisons are false, is refused too.
    // Both ends of the range are allowed.
    if (!(x >= min && x <= max)) {
      std::ostringstream m;
      m << "expected a number from " << min << " to " << max << ", not " << x;
      fail(setting, m.str());
    }
    return x;
  }
  // Maps each word to a bool, `yes` to true: ["fill", "fail"] becomes {true, false}, and an empty
  // list gives an empty pattern. A wrong second element is reported as "adNetwork.loadPattern[1]";
  // an element that is not a text equals neither word and fails the same way.
  std::vector<bool> pattern(const Json& v, const std::string& setting, const char* yes, const char* no) const {
    if (!v.is_array()) fail(setting, std::string("expected a list of \"") + yes + "\" and \"" + no + "\"");
    std::vector<bool> out;
    for (size_t i = 0; i < v.size(); ++i) {
      if (v[i] == yes)
        out.push_back(true);
      else if (v[i] == no)
        out.push_back(false);
      else
        fail(setting + "[" + std::to_string(i) + "]", std::string("expected \"") + yes + "\" or \"" + no + "\"");
    }
    return out;
  }

 private:
  // A reference, so the string given to the constructor must outlive the Reader; in apply it is
  // the caller's `file`.
  const std::string& file_;
};

}  // namespace

// Parsing finishes before any member is touched, so a syntax error leaves the settings as they
// were.
void Settings::apply(const fs::path& file) { apply(parseSettingsFile(file), file.string()); }

// Members are assigned as their entries are read. If a later entry throws, the earlier ones have
// already taken effect, so a Settings object whose apply threw is a mix of old and new values.
void Settings::apply(const Json& doc, const std::string& file) {
  Reader r(file);
  if (!doc.is_object()) throw SettingsError("settings file " + file + ": expected an object of settings in braces");
  for (auto& [section, value] : doc.items()) {
    if (section == "ads") {
      for (auto& [name, v] : r.object(value, "ads").items()) {
        const std::string setting = "ads." + name;
        if (name == "sdkKey") {
          // Checked here and not through text(), which would return another copy of the key;
          // get_ref below reads it in place.
          if (!v.is_string()) r.fail(setting, "expected a text in double quotes");
          // The value is never repeated in a message: only its length and where it goes wrong.
          const std::string& key = v.get_ref<const std::string&>();
          // The length is settled first, so a failure of the form test below can only mean a wrong
          // character.
          if (key.size() != 86)
            r.fail(setting, "must be 86 characters of letters, digits, \"-\" and \"_\" (this one has " +
                                std::to_string(key.size()) + " characters)");
          if (!isSdkKeyForm(key)) {
            // Finds the first wrong character by testing each one behind 85 valid ones, which
            // makes a text of the right length that passes only if that character does. A space at
            // index 4 stops the loop with `at` 4 and is reported as character 5.
            size_t at = 0;
            while (at < key.size() && isSdkKeyForm(std::string(85, 'a') + key[at])) ++at;
            r.fail(setting, "must be 86 characters of letters, digits, \"-\" and \"_\" (character " +
                                std::to_string(at + 1) + " is none of these)");
          }
          adsSdkKey = SecretText(key);
        } else if (name == "interstitialAdUnitId" || name == "bannerAdUnitId") {
          std::string id = r.text(v, setting);
          if (!isAdUnitIdForm(id))
            r.fail(setting, "must be 16 lowercase hexadecimal characters (0-9, a-f), not \"" + id + "\"");
          (name == "interstitialAdUnitId" ? interstitialAdUnitId : bannerAdUnitId) = id;
        } else if (name == "privacyPolicyUrl") {
          std::string url = r.text(v, setting);
          if (!isWebAddressForm(url))
            r.fail(setting,
                   "must be a web address starting with https:// or http://, with no spaces, not \"" + url + "\"");
          privacyPolicyUrl = url;
        } else {
          r.fail(setting,
                 "unknown setting (expected sdkKey, interstitialAdUnitId, bannerAdUnitId or privacyPolicyUrl)");
        }
      }
    } else if (section == "adNetwork") {
      SimulatedAdNetworkConfig& n = adNetwork;
      for (auto& [name, v] : r.object(value, "adNetwork").items()) {
        const std::string setting = "adNetwork." + name;
        if (name == "seed") {
          // The parser stores whole numbers without a minus sign as unsigned, so 7 passes while -1
          // and 7.0 fail. A document built in code from a signed int 7 is refused as well.
          if (!v.is_number_unsigned()) r.fail(setting, "expected a whole number of 0 or more");
          // Taken as a 64-bit integer and not through number(), since a double would round seeds
          // above 2^53.
          n.seed = v.get<uint64_t>();
        } else if (name == "initialiseLatency")
          n.initialiseLatency = r.number(v, setting, 0, 3600);
        else if (name == "loadLatency")
          n.loadLatency = r.number(v, setting, 0, 3600);
        else if (name == "fillRate")
          n.fillRate = r.number(v, setting, 0, 1);
        else if (name == "loadPattern")
          n.loadPattern = r.pattern(v, setting, "fill", "fail");
        else if (name == "adDuration")
          n.adDuration = r.number(v, setting, 0, 3600);
        else if (name == "displayFailRate")
          n.displayFailRate = r.number(v, setting, 0, 1);
        else if (name == "showPattern")
          n.showPattern = r.pattern(v, setting, "shown", "display_failed");
        else if (name == "clickPattern")
          n.clickPattern = r.pattern(v, setting, "click", "watch");
        else if (name == "clickAfter")
          n.clickAfter = r.number(v, setting, 0, 3600);
        else if (name == "consentDialog") {
          std::string s = r.text(v, setting);
          if (s == "unknown")
            n.consentDialog = ConsentDialogState::Unknown;
          else if (s == "applies")
            n.consentDialog = ConsentDialogState::Applies;
          else if (s == "does_not_apply")
            n.consentDialog = ConsentDialogState::DoesNotApply;
          else
            r.fail(setting, "expected \"unknown\", \"applies\" or \"does_not_apply\", not \"" + s + "\"");
        } else {
          r.fail(setting,
                 "unknown setting (expected seed, initialiseLatency, loadLatency, fillRate, loadPattern, "
                 "adDuration, displayFailRate, showPattern, clickPattern, clickAfter or consentDialog)");
        }
      }
    } else if (section == "network") {
      // "platform" clears the override instead of setting one, so a user file can undo a "carrier"
      // fixed by the defaults.
      std::string s = r.text(value, "network");
      if (s == "platform")
        fixedNetwork.reset();
      else if (s == "not_reachable")
        fixedNetwork = NetworkReachability::NotReachable;
      else if (s == "carrier")
        fixedNetwork = NetworkReachability::Carrier;
      else if (s == "local_network")
        fixedNetwork = NetworkReachability::LocalNetwork;
      else
        r.fail("network",
               "expected \"platform\", \"not_reachable\", \"carrier\" or \"local_network\", not \"" + s + "\"");
    } else if (section.starts_with("_")) {
      // "_comment" and the like: notes for whoever edits the file.
    } else {
      // Notes starting with "_" are accepted only at the top level: "_comment" inside ads or
      // adNetwork is an unknown setting and fails.
      r.fail(section, "unknown setting (expected ads, adNetwork or network)");
    }
  }
}

// Asks only for the four ads texts; the other sections may be left out, and their members then
// keep the values they had. The first one missing throws, so one is reported at a time.
void Settings::requireComplete(const std::string& file) const {
  auto missing = [&](const char* setting) {
    throw SettingsError("settings file " + file + ": setting " + setting + " is missing");
  };
  if (adsSdkKey.empty()) missing("ads.sdkKey");
  if (interstitialAdUnitId.empty()) missing("ads.interstitialAdUnitId");
  if (bannerAdUnitId.empty()) missing("ads.bannerAdUnitId");
  if (privacyPolicyUrl.empty()) missing("ads.privacyPolicyUrl");
}

Settings Settings::load(const fs::path& defaults, const std::optional<fs::path>& user) {
  Settings s;
  s.apply(defaults);
  // Checked before the user file is applied, so that file cannot make up for a gap in the
  // defaults. Nor can it open one: an empty text fails the form test of each of the four.
  s.requireComplete(defaults.string());
  std::error_code ec;
  // symlink_status does not follow links, so a user file that is a broken link counts as present
  // and goes to apply instead of being passed over. So does one whose status cannot be read; only
  // a path that is not there is skipped.
  if (user && fs::symlink_status(*user, ec).type() != fs::file_type::not_found) s.apply(*user);
  return s;
}

// The reverse of Reader::pattern. The word pairs passed in describe must match those in apply for
// the output to use the words the file accepts.
static Json words(const std::vector<bool>& pattern, const char* yes, const char* no) {
  Json a = Json::array();
  for (bool b : pattern) a.push_back(b ? yes : no);
  return a;
}

Json Settings::describe() const {
  Json j;
  j["ads"] = {{"sdkKey", adsSdkKey.masked()},
              {"interstitialAdUnitId", interstitialAdUnitId},
              {"bannerAdUnitId", bannerAdUnitId},
              {"privacyPolicyUrl", privacyPolicyUrl}};
  const SimulatedAdNetworkConfig& n = adNetwork;
  j["adNetwork"] = {{"seed", n.seed},
                    {"initialiseLatency", n.initialiseLatency},
                    {"loadLatency", n.loadLatency},
                    {"fillRate", n.fillRate},
                    {"loadPattern", words(n.loadPattern, "fill", "fail")},
                    {"adDuration", n.adDuration},
                    {"displayFailRate", n.displayFailRate},
                    {"showPattern", words(n.showPattern, "shown", "display_failed")},
                    {"clickPattern", words(n.clickPattern, "click", "watch")},
                    {"clickAfter", n.clickAfter},
                    {"consentDialog", consentDialogStateName(n.consentDialog)}};
  // No override is written as "platform", the word that apply reads as clearing it.
  j["network"] = fixedNetwork ? networkReachabilityName(*fixedNetwork) : "platform";
  return j;
}

// The first choice is relative to the working directory, so the answer depends on where the
// program is started. The fallback in the source tree is returned without a check; if it is
// absent, load fails when it reads it.
fs::path defaultSettingsPath() {
  fs::path local = fs::path("content") / "settings.json";
  if (fs::exists(local)) return local;
  return fs::path(HEIST_SOURCE_DIR) / "content" / "settings.json";
}

std::optional<fs::path> userSettingsPath() {
  // An empty variable counts as unset. A path given here wins over the data folder and is not
  // checked; load decides whether there is a file to apply.
  if (const char* p = std::getenv("HEIST_SETTINGS"); p && *p) return fs::path(p);
  // Without a data folder of the user's there is no user file to read (never one in a shared folder).
  if (std::optional<fs::path> folder = userDataFolder()) return *folder / "settings.json";
  return std::nullopt;
}

}  // namespace heist
