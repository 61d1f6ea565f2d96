// The game's settings: the four values of the ads service (the advertising SDK key, the interstitial and
// banner ad unit identifiers, the privacy-policy address), the simulated ad network and a fixed network
// reachability. Read from content/settings.json, then a user file over it; checked when read. One per
// process, owned by the program.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/ads/secret_text.h"
#include "platform/ads/simulated_ads_sdk.h"
#include "platform/web/web_opener.h"

namespace heist {

// A settings file that cannot be used: names the file, the setting and what is wrong with it. Never
// carries the advertising SDK key.
class SettingsError : public std::runtime_error {
  using runtime_error::runtime_error;
};

class Settings {
 public:
  SecretText adsSdkKey;                             // ads.sdkKey
  std::string interstitialAdUnitId;                 // ads.interstitialAdUnitId
  std::string bannerAdUnitId;                       // ads.bannerAdUnitId
  std::string privacyPolicyUrl;                     // ads.privacyPolicyUrl
  SimulatedAdNetworkConfig adNetwork;               // adNetwork.*
  std::optional<NetworkReachability> fixedNetwork;  // network: "platform" (unset) or a fixed state

  // Reads `defaults` (which must exist and hold the four ads settings), then `user` over it when that file
  // exists. Throws SettingsError.
  static Settings load(const std::filesystem::path& defaults, const std::optional<std::filesystem::path>& user);
  // Applies one file's values over these. Unknown settings are errors (a misspelt name would otherwise be
  // a silent default).
  void apply(const std::filesystem::path& file);
  void apply(const nlohmann::json& doc, const std::string& file);
  // Every ads setting present and of its form; throws naming `file` and the first one missing.
  void requireComplete(const std::string& file) const;

  // For the state dump: every value, the key masked.
  nlohmann::json describe() const;
};

// Forms of the values.
bool isSdkKeyForm(std::string_view s);      // 86 characters of letters, digits, "-" and "_"
bool isAdUnitIdForm(std::string_view s);    // 16 lowercase hexadecimal characters
bool isWebAddressForm(std::string_view s);  // http:// or https://, a host, no spaces or control characters

// The shipped defaults: content/settings.json under the source or install folder.
std::filesystem::path defaultSettingsPath();
// The user's own file, which overrides the defaults: $HEIST_SETTINGS, else settings.json in the user's
// data folder ($XDG_DATA_HOME/island-heist, else ~/.local/share/island-heist); none without a data folder.
// Need not exist.
std::optional<std::filesystem::path> userSettingsPath();

}  // namespace heist
