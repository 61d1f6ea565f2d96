// The ads service's settings: the shipped file, a user file over it, and a clear message naming the file and
// the setting for every value of the wrong form. The SDK key is never in a message.
#include "platform/settings/settings.h"

#include <filesystem>
#include <fstream>
#include <stdlib.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ads_fixture.h"

namespace heist::test {
namespace {

namespace fs = std::filesystem;

// Runs Settings::load against real files in a temporary directory made anew for each test, and
// runs the form checks on plain strings. Most tests start from the document valid() returns, write
// it with write(), load it and look at the result. The cases of bad values change one thing in
// that document and pass it to errorOf(), which turns the SettingsError into text to search. What
// the messages must leave out is tested as closely as what they must say.
class SettingsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "heist-settings-XXXXXX").string();
    // mkdtemp replaces the X's in the buffer itself, so the string must be writable, and `pattern`
    // holds the real directory name only after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    // The overload with an error code does not throw, so a failed clean-up cannot fail a test that
    // passed.
    fs::remove_all(dir, ec);
  }
  // Gives back the full path, ready to hand to Settings::load. A file of the same name is
  // overwritten.
  fs::path write(const std::string& name, const std::string& text) {
    fs::path p = dir / name;
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // file is complete before a test loads it. Binary mode keeps line breaks as written, which
    // matters where a test counts lines.
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  // A fresh document on each call, so a test may spoil its copy. It has only the "ads" section; a
  // test that sets something under "adNetwork" creates that section by assigning to it.
  static nlohmann::json valid() {
    return {{"ads",
             {{"sdkKey", testSdkKey()},
              {"interstitialAdUnitId", "0123456789abcdef"},
              {"bannerAdUnitId", "fedcba9876543210"},
              {"privacyPolicyUrl", "https://example.org/privacy"}}}};
  }
  // The message of loading `doc` as the defaults file; empty when it loads.
  std::string errorOf(const nlohmann::json& doc) {
    fs::path p = write("settings.json", doc.dump(2));
    try {
      // Only SettingsError is caught. An exception of another type leaves this method and fails
      // the test, so a bad value has to surface as a SettingsError.
      Settings::load(p, std::nullopt);
    } catch (const SettingsError& e) {
      return e.what();
    }
    return "";
  }
  fs::path dir;
};

TEST_F(SettingsFiles, TheShippedFileIsValid) {
  Settings s = Settings::load(fs::path(HEIST_SOURCE_DIR) / "content" / "settings.json", std::nullopt);
  EXPECT_TRUE(isSdkKeyForm(s.adsSdkKey.reveal()));
  EXPECT_TRUE(isAdUnitIdForm(s.interstitialAdUnitId));
  EXPECT_TRUE(isAdUnitIdForm(s.bannerAdUnitId));
  EXPECT_TRUE(isWebAddressForm(s.privacyPolicyUrl));
  // Two equal ids would pass the form checks above, so a copy-and-paste slip in the shipped file
  // shows only here.
  EXPECT_NE(s.interstitialAdUnitId, s.bannerAdUnitId);
}

TEST_F(SettingsFiles, AUserFileOverridesWhatItNames) {
  fs::path defaults = write("defaults.json", valid().dump());
  // Names one of the ad settings and two sections that the defaults lack, so one load covers both
  // replacing a value and adding one.
  fs::path user = write("user.json", R"({"ads": {"bannerAdUnitId": "00000000000000ff"}, "network": "not_reachable",
    "adNetwork": {"seed": 42, "loadPattern": ["fail", "fill"], "consentDialog": "applies"}})");
  Settings s = Settings::load(defaults, user);
  EXPECT_EQ(s.bannerAdUnitId, "00000000000000ff");
  // The user file has an "ads" section without this id. The default survives, so the files are
  // merged setting by setting and not section by section.
  EXPECT_EQ(s.interstitialAdUnitId, "0123456789abcdef");
  EXPECT_EQ(s.fixedNetwork, NetworkReachability::NotReachable);
  EXPECT_EQ(s.adNetwork.seed, 42u);
  // "fail" reads as false and "fill" as true, in the order of the file.
  EXPECT_EQ(s.adNetwork.loadPattern, (std::vector<bool>{false, true}));
  EXPECT_EQ(s.adNetwork.consentDialog, ConsentDialogState::Applies);
}

TEST_F(SettingsFiles, AMissingUserFileIsNoError) {
  fs::path defaults = write("defaults.json", valid().dump());
  // The user file is optional even when a path is given for it. The defaults file is not:
  // AMissingDefaultsFileNamesIt expects an error there.
  EXPECT_NO_THROW(Settings::load(defaults, dir / "absent.json"));
}

struct BadCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // characters GoogleTest accepts there.
  const char* name;
  // Edits a valid document in place, so the one change it makes is the only thing the loader can
  // object to.
  std::function<void(nlohmann::json&)> spoil;
  std::string setting;  // named in the message
  std::string reason;   // part of the message
};

class BadSetting : public SettingsFiles, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadSetting, IsAClearErrorNamingFileAndSetting) {
  nlohmann::json doc = valid();
  GetParam().spoil(doc);
  // errorOf() writes to settings.json in `dir`, the path looked for in the message below.
  std::string message = errorOf(doc);
  ASSERT_FALSE(message.empty()) << "loaded without complaint";
  EXPECT_NE(message.find((dir / "settings.json").string()), std::string::npos) << message;
  EXPECT_NE(message.find(GetParam().setting), std::string::npos) << message;
  EXPECT_NE(message.find(GetParam().reason), std::string::npos) << message;
  // Nothing of the key: not the valid one, not a spoilt one.
  EXPECT_EQ(message.find(testSdkKey().substr(0, 20)), std::string::npos) << message;
  // Two slices are needed because a spoilt key may lack one of them. KeyTooShort drops the first
  // character, so an echo of it would not match the slice from 0 but would match the one from 30.
  // KeyBadCharacter changes index 40, which breaks the slice 30 to 49 and leaves 0 to 19 whole.
  EXPECT_EQ(message.find(testSdkKey().substr(30, 20)), std::string::npos) << message;
}

// The valid key has 86 characters, so one off the front gives 85 and one more gives 87. Names are
// matched with their case: "sdkkey" is refused as unknown although a valid "sdkKey" stands beside
// it.
INSTANTIATE_TEST_SUITE_P(
    Values, BadSetting,
    ::testing::Values(
        BadCase{"KeyTooShort", [](auto& d) { d["ads"]["sdkKey"] = testSdkKey().substr(1); }, "ads.sdkKey",
                "has 85 characters"},
        BadCase{"KeyTooLong", [](auto& d) { d["ads"]["sdkKey"] = testSdkKey() + "x"; }, "ads.sdkKey", "87"},
        BadCase{"KeyBadCharacter",
                [](auto& d) {
                  std::string k = testSdkKey();
                  // Index 40 is character 41 in the message, which counts from one. The length
                  // stays 86, so the character alone is at fault.
                  k[40] = '+';
                  d["ads"]["sdkKey"] = k;
                },
                "ads.sdkKey", "character 41"},
        BadCase{"KeyNotText", [](auto& d) { d["ads"]["sdkKey"] = 5; }, "ads.sdkKey", "text"},
        BadCase{"KeyMissing", [](auto& d) { d["ads"].erase("sdkKey"); }, "ads.sdkKey", "missing"},
        BadCase{"InterstitialUppercase", [](auto& d) { d["ads"]["interstitialAdUnitId"] = "0123456789ABCDEF"; },
                "ads.interstitialAdUnitId", "16 lowercase hexadecimal"},
        BadCase{"InterstitialShort", [](auto& d) { d["ads"]["interstitialAdUnitId"] = "0123456789abcde"; },
                "ads.interstitialAdUnitId", "16 lowercase hexadecimal"},
        BadCase{"BannerNotHex", [](auto& d) { d["ads"]["bannerAdUnitId"] = "0123456789abcdeg"; }, "ads.bannerAdUnitId",
                "16 lowercase hexadecimal"},
        BadCase{"BannerMissing", [](auto& d) { d["ads"].erase("bannerAdUnitId"); }, "ads.bannerAdUnitId", "missing"},
        BadCase{"AddressNoScheme", [](auto& d) { d["ads"]["privacyPolicyUrl"] = "example.org/privacy"; },
                "ads.privacyPolicyUrl", "web address"},
        BadCase{"AddressWithSpace", [](auto& d) { d["ads"]["privacyPolicyUrl"] = "https://example.org/a b"; },
                "ads.privacyPolicyUrl", "web address"},
        BadCase{"AddressOtherScheme", [](auto& d) { d["ads"]["privacyPolicyUrl"] = "file:///etc/passwd"; },
                "ads.privacyPolicyUrl", "web address"},
        BadCase{"UnknownAdsSetting", [](auto& d) { d["ads"]["sdkkey"] = "x"; }, "ads.sdkkey", "unknown setting"},
        BadCase{"UnknownSection", [](auto& d) { d["adverts"] = 1; }, "adverts", "unknown setting"},
        BadCase{"FillRateAboveOne", [](auto& d) { d["adNetwork"]["fillRate"] = 1.5; }, "adNetwork.fillRate",
                "from 0 to 1"},
        BadCase{"NegativeLatency", [](auto& d) { d["adNetwork"]["loadLatency"] = -1; }, "adNetwork.loadLatency",
                "from 0"},
        BadCase{"BadPatternWord",
                [](auto& d) {
                  // The first word is good and the second is not, so the message has to point at
                  // element [1]. List positions count from zero, unlike the characters of the key.
                  d["adNetwork"]["loadPattern"] = {"fill", "maybe"};
                },
                "adNetwork.loadPattern[1]", "\"fill\" or \"fail\""},
        BadCase{"BadConsentState", [](auto& d) { d["adNetwork"]["consentDialog"] = "yes"; }, "adNetwork.consentDialog",
                "does_not_apply"},
        BadCase{"NegativeSeed", [](auto& d) { d["adNetwork"]["seed"] = -3; }, "adNetwork.seed", "whole number"},
        BadCase{"BadNetwork", [](auto& d) { d["network"] = "wifi"; }, "network", "local_network"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsFiles, ASyntaxErrorNamesLineAndColumnAndNotTheTextItStoppedIn) {
  // A line break inside the key's quotes: the parser stops in the middle of the key.
  std::string key = testSdkKey();
  fs::path p = write("settings.json", "{\n  \"ads\": {\n    \"sdkKey\": \"" + key.substr(0, 40) + "\n" +
                                          key.substr(40) + "\"\n  }\n}\n");
  try {
    Settings::load(p, std::nullopt);
    FAIL() << "loaded a broken file";
  } catch (const SettingsError& e) {
    std::string m = e.what();
    EXPECT_NE(m.find(p.string() + ":3:"), std::string::npos) << m;
    EXPECT_EQ(m.find(key.substr(0, 12)), std::string::npos) << m;
    // Characters 28 to 39 are the last ones before the break, and the check above covers the first
    // twelve. An excerpt from either end of what the parser had read would be caught.
    EXPECT_EQ(m.find(key.substr(28, 12)), std::string::npos) << m;
  }
}

TEST_F(SettingsFiles, AMissingDefaultsFileNamesIt) {
  try {
    // The path lies in the fresh directory, where nothing has been written, so the file is sure to
    // be absent.
    Settings::load(dir / "nowhere.json", std::nullopt);
    FAIL();
  } catch (const SettingsError& e) {
    EXPECT_NE(std::string(e.what()).find("nowhere.json"), std::string::npos);
  }
}

TEST_F(SettingsFiles, TheKeyPrintsMaskedAndTheDumpHidesIt) {
  Settings s = Settings::load(write("settings.json", valid().dump()), std::nullopt);
  std::ostringstream printed;
  printed << s.adsSdkKey;
  // Streaming the key gives only its length; a caller that needs the text has to ask for it with
  // reveal().
  EXPECT_EQ(printed.str(), "(hidden, 86 characters)");
  const std::string dump = s.describe().dump();
  EXPECT_EQ(dump.find(testSdkKey().substr(0, 20)), std::string::npos);
  // The ad unit id is still there, so the key's absence is not just the result of an empty dump.
  EXPECT_NE(dump.find("0123456789abcdef"), std::string::npos);
}

struct FormCase {
  std::string text;
  // What each of the three form checks must answer for `text`.
  bool key, unit, address;
};

TEST(SettingForms, Table) {
  const std::vector<FormCase> cases = {
      {testSdkKey(), true, false, false},
      {std::string(86, '-'), true, false, false},
      {std::string(86, '_'), true, false, false},
      {std::string(85, 'a') + "=", false, false, false},
      {std::string(85, 'a') + "\xc3", false, false, false},
      {"0123456789abcdef", false, true, false},
      {"0123456789abcdeF", false, false, false},
      {"", false, false, false},
      {"https://a.example/p?x=1", false, false, true},
      {"http://a.example", false, false, true},
      {"https://", false, false, false},
      {"https://a.example/\n", false, false, false},
      {"javascript:alert(1)", false, false, false},
      {"https://a.example/\"; rm -rf ~", false, false, false},
  };
  for (const FormCase& c : cases) {
    EXPECT_EQ(isSdkKeyForm(c.text), c.key) << c.text;
    EXPECT_EQ(isAdUnitIdForm(c.text), c.unit) << c.text;
    EXPECT_EQ(isWebAddressForm(c.text), c.address) << c.text;
  }
}

}  // namespace
}  // namespace heist::test
