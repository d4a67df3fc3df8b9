// vorlane-trim's messages follow the locale of its environment: the first
// of LC_ALL, LC_MESSAGES and LANG that is set and not empty. C, POSIX and
// Chinese locales keep the system's own texts; any other gets English.
// The error log keeps the system's own texts in every locale.
#include "cli/CommandFixture.h"

#include <map>
#include <optional>
#include <string>

namespace cli_test {
namespace {

using Environment = std::map<std::string, std::optional<std::string>>;

struct LocaleCase {
  const char* name;
  Environment environment;
  bool english;
};
void PrintTo(const LocaleCase& value, std::ostream* out) { *out << value.name; }

class LanguageCommandTest : public CommandTest, public testing::WithParamInterface<LocaleCase> {};

constexpr const char* kChinese = "vorlane-trim: small.bmp: 裁剪区域设置不正确。 (details in ";
constexpr const char* kEnglish = "vorlane-trim: small.bmp: The crop rectangle is wrong. (details in ";

TEST_P(LanguageCommandTest, MessagesFollowTheLocaleAndTheLogDoesNot) {
  WriteImage("small.bmp", 20, 20);
  Environment environment = {{"LC_ALL", std::nullopt}, {"LC_MESSAGES", std::nullopt}, {"LANG", std::nullopt}};
  for (const auto& [name, value] : GetParam().environment) environment[name] = value;
  ChildSetup setup;
  setup.environment = environment;
  const ChildResult result = Run(WithMargins({"-k", "small.bmp", "missing.bmp"}), setup);
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_TRUE(result.standardError.starts_with(GetParam().english ? kEnglish : kChinese)) << result.standardError;
  // A user error's message is English in the system's own texts too.
  EXPECT_NE(result.standardError.find("vorlane-trim: missing.bmp: There is no image file.\n"), std::string::npos)
      << result.standardError;

  const std::vector<unsigned char> bytes = test_support::ReadFileBytes(ErrorLog());
  const std::string log(bytes.begin(), bytes.end());
  const std::u16string line = u"信息:    裁剪区域设置不正确。";
  const std::string lineBytes(reinterpret_cast<const char*>(line.data()), line.size() * 2);
  EXPECT_NE(log.find(lineBytes), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, LanguageCommandTest,
    testing::Values(LocaleCase{"NoLocale", {}, false}, LocaleCase{"C", {{"LANG", "C"}}, false},
                    LocaleCase{"CUtf8", {{"LANG", "C.UTF-8"}}, false},
                    LocaleCase{"Posix", {{"LC_ALL", "POSIX"}}, false},
                    LocaleCase{"SimplifiedChinese", {{"LANG", "zh_CN.UTF-8"}}, false},
                    LocaleCase{"TraditionalChinese", {{"LANG", "zh_TW.UTF-8"}}, false},
                    LocaleCase{"English", {{"LANG", "en_US.UTF-8"}}, true},
                    LocaleCase{"German", {{"LANG", "de_DE.UTF-8"}}, true},
                    LocaleCase{"AllBeforeLang", {{"LC_ALL", "C"}, {"LANG", "en_US.UTF-8"}}, false},
                    LocaleCase{"MessagesBeforeLang", {{"LC_MESSAGES", "en_US.UTF-8"}, {"LANG", "zh_CN.UTF-8"}}, true},
                    LocaleCase{"EmptyAllIsUnset", {{"LC_ALL", ""}, {"LANG", "en_US.UTF-8"}}, true}),
    [](const testing::TestParamInfo<LocaleCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cli_test
