// The command line: every option takes its good values and refuses a bad or missing one (the
// real program's refusals are among the integration tests).
#include "app/CommandLine.h"
#include "common/CaseName.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using commandline::LaunchOptions;
using commandline::Outcome;

namespace {

// The resources folder of the source tree is a bundle that exists, so --bundle accepts it.
const std::string sourceBundle = std::string(SITESHELL_SOURCE_DIR) + "/resources";

// One option's case: a value it must take, a check that the value reached the right field, and a
// value it must refuse.
struct OptionCase {
    const char* name;
    const char* option;
    std::string good;
    // Reads the parsed options to confirm that the good value landed in this option's own field.
    std::function<bool(const LaunchOptions&)> tookGood;
    // Each bad value breaks that option's own rule: a missing path, an unknown idiom, a version
    // that is not a number, the wrong separator, a negative inset, an address without a scheme, or
    // a file that is not a push.
    std::string bad;
};

const OptionCase optionCases[] = {
    { "Bundle", "--bundle", sourceBundle,
        [](const LaunchOptions& o) { return o.bundle == sourceBundle; }, "/no/such/bundle" },
    { "Screenshot", "--screenshot", "/tmp/siteshell-shot.png",
        [](const LaunchOptions& o) { return o.screenshotPath == "/tmp/siteshell-shot.png"; }, "/no/such/folder/shot.png" },
    { "Idiom", "--idiom", "pad",
        [](const LaunchOptions& o) { return o.profile.idiom == ui::UserInterfaceIdiom::Pad; }, "tablet" },
    { "Ios", "--ios", "9.3",
        [](const LaunchOptions& o) { return o.profile.systemMajor == 9 && o.profile.systemMinor == 3; }, "nine" },
    { "Screen", "--screen", "375x812",
        [](const LaunchOptions& o) { return o.profile.screenSize.width == 375 && o.profile.screenSize.height == 812; }, "375by812" },
    { "SafeAreaBottom", "--safe-area-bottom", "34",
        [](const LaunchOptions& o) { return o.profile.bottomSafeAreaInset == 34; }, "-3" },
    { "OpenUrl", "--open-url", "wx123://pay?ret=0",
        [](const LaunchOptions& o) { return o.incomingURLs == std::vector<std::string> { "wx123://pay?ret=0" }; }, "no scheme here" },
    { "Push", "--push", std::string(SITESHELL_SOURCE_DIR) + "/tests/unit/app/push-opened.json",
        [](const LaunchOptions& o) { return o.pushes.size() == 1 && o.pushes[0].opened && o.pushes[0].notification.request.content.userInfo["aps"]["alert"] == "A"; },
        std::string(SITESHELL_SOURCE_DIR) + "/resources/Info.plist" },
};

// The vector holds only options and values; the strings' pointers stay valid for the call because
// words outlives it.
commandline::Result parse(std::vector<std::string> words, LaunchOptions& options)
{
    std::vector<const char*> arguments;
    for (const auto& word : words)
        arguments.push_back(word.c_str());
    return commandline::parse(arguments, options);
}

class CommandLineOption : public testing::TestWithParam<OptionCase> { };

} // namespace

TEST_P(CommandLineOption, TakesAGoodValueInBothSpellings)
{
    const auto& c = GetParam();
    // "--opt value" and "--opt=value" must both parse to the same result.
    for (auto words : { std::vector<std::string> { c.option, c.good }, std::vector<std::string> { std::string(c.option) + "=" + c.good } }) {
        LaunchOptions options;
        auto result = parse(words, options);
        EXPECT_EQ(result.outcome, Outcome::Run) << result.error;
        EXPECT_TRUE(c.tookGood(options)) << words[0];
    }
}

TEST_P(CommandLineOption, RefusesABadValueNamingOptionAndValue)
{
    const auto& c = GetParam();
    LaunchOptions options;
    auto result = parse({ c.option, c.bad }, options);
    EXPECT_EQ(result.outcome, Outcome::Refused);
    // The error must start with the option's name, quote the bad value and fit on one line.
    EXPECT_EQ(result.error.rfind(c.option, 0), 0u) << result.error;
    EXPECT_NE(result.error.find("\"" + c.bad + "\""), std::string::npos) << result.error;
    EXPECT_EQ(result.error.find('\n'), std::string::npos) << result.error;
}

TEST_P(CommandLineOption, RefusesAMissingValue)
{
    const auto& c = GetParam();
    // At the end of the line, and before another option (which is not taken as the value).
    for (auto words : { std::vector<std::string> { c.option }, std::vector<std::string> { c.option, "--idiom", "pad" } }) {
        LaunchOptions options;
        auto result = parse(words, options);
        EXPECT_EQ(result.outcome, Outcome::Refused) << words.size();
        // The message must start with "<option> needs a value".
        EXPECT_EQ(result.error.rfind(std::string(c.option) + " needs a value", 0), 0u) << result.error;
    }
}

INSTANTIATE_TEST_SUITE_P(Options, CommandLineOption, testing::ValuesIn(optionCases), testsupport::CaseName());

TEST(CommandLine, EveryOptionHasACaseAndAUsageLine)
{
    auto usage = commandline::usage();
    for (const auto& option : commandline::options()) {
        // Options with no value name take no value, so they need no case here.
        bool covered = std::any_of(std::begin(optionCases), std::end(optionCases), [&](const OptionCase& c) { return option.name == c.option; });
        EXPECT_TRUE(covered || option.valueName.empty()) << option.name << " has no case in this test";
        // An option is listed when a line has two spaces, its name and a space; this must happen
        // exactly when it has help text.
        bool listed = usage.find("  " + std::string(option.name) + " ") != std::string::npos;
        EXPECT_EQ(listed, !option.help.empty()) << option.name;
    }
    EXPECT_NE(usage.find("  --help "), std::string::npos);
    EXPECT_NE(usage.find("  --version "), std::string::npos);
}

TEST(CommandLine, LaterOptionsSeeTheirOwnValuesAndOpenURLsKeepTheirOrder)
{
    LaunchOptions options;
    // Two --open-url occurrences in different spellings are both kept in order. Options between
    // and after them keep their own values.
    auto result = parse({ "--open-url", "wx1://a", "--screen", "320x480", "--open-url=tencent1://b", "--ios", "8.4" }, options);
    ASSERT_EQ(result.outcome, Outcome::Run) << result.error;
    EXPECT_EQ(options.incomingURLs, (std::vector<std::string> { "wx1://a", "tencent1://b" }));
    EXPECT_EQ(options.profile.screenSize.width, 320);
    EXPECT_EQ(options.profile.systemMajor, 8);
}
