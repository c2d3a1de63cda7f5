// A newcomer's mistakes in a bundle, run through the real program: each says what it is in one
// line of the log (and the run ends as it would anyway: the configuration error with status 2,
// any other mistake with the page shown and status 0).
#include "common/CaseName.h"
#include "support/Files.h"
#include "support/LocalHttpServer.h"
#include "support/ProgramFixture.h"
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One mistake in a bundle: the config.json to write (null writes none), whether Info.plist stays,
// the expected status, and texts that must appear on exactly one log line or nowhere.
struct MistakeCase {
    const char* name;
    // The bundle's config.json; "@HOME@" stands for the address of a page the local server shows,
    // "@GONE@" for one of a server that has stopped.
    const char* config;
    // When false, the test removes Info.plist from the prepared bundle before the run.
    bool withInfoPlist;
    int status;
    // The line the run writes once (after "@GONE@" is filled in); null for none of these.
    const char* line;
    // A text no line may hold.
    const char* absent;
};

const MistakeCase mistakes[] = {
    { "ConfigurationIsNoJSON", "{\n  \"url\": \"@HOME@\",\n  \"name\": \"Shop\" \"title\"\n}", true, 2,
        "holds no JSON object, packed or plain (as JSON: line 3, column 24: unexpected string literal; expected '}')", nullptr },
    { "ConfigurationEndsEarly", "{\n  \"url\": \"@HOME@\",\n", true, 2, "(as JSON: line 3, column 1: unexpected end of input", nullptr },
    { "ConfigurationIsAnArray", "[ { \"url\": \"@HOME@\" } ]", true, 2, "(as JSON: the top level is array, not an object)", nullptr },
    { "HomeIsNoAbsoluteAddress", "{ \"url\": \"www.example.test/shop\" }", true, 0,
        "home address \"www.example.test/shop\" is not an absolute http or https address", nullptr },
    { "NoHomeAddress", "{ \"name\": \"Shop\" }", true, 0, "no home address: the configuration has no \"url\" text", nullptr },
    { "HomeFailsToLoad", "{ \"url\": \"@GONE@\" }", true, 0, "web view: @GONE@ did not load: ", nullptr },
    { "HomeFailsToLoadInTheLegacyPage", "{ \"url\": \"@GONE@\", \"webViewType\": 2 }", true, 0, "web view: @GONE@ did not load: ", nullptr },
    { "HomeOnTheLeftBar", "{ \"url\": \"@HOME@\", \"supportActionBar\": true, \"leftActionBarIcons\": [ { \"action\": \"@home\" }, { \"action\": \"@back\" } ] }", true, 0,
        "left navigation bar: the action \"@home\" is not one this bar takes; no item", nullptr },
    { "BackOnTheRightBar", "{ \"url\": \"@HOME@\", \"supportActionBar\": true, \"rightActionBarIcons\": [ { \"action\": \"@back\" } ] }", true, 0,
        "right navigation bar: the action \"@back\" is not one this bar takes; no item", nullptr },
    { "SideBarOnTheToolBar", "{ \"url\": \"@HOME@\", \"supportNavigator\": true, \"menu\": [ { \"action\": \"@sideBar\", \"text\": \"menu\" } ] }", true, 0,
        "tool bar: the action \"@sideBar\" is not one this bar takes; the button loads it as an address", nullptr },
    { "IconWithoutImage", "{ \"url\": \"@HOME@\", \"supportActionBar\": true, \"rightActionBarIcons\": [ { \"action\": \"@refresh\", \"icon\": \"nosuch\" } ] }", true, 0,
        "right navigation bar: the icon \"nosuch\" has no image AssetsBundle.bundle/nosuch in the bundle; the item shows none", nullptr },
    { "ToolBarIconWithoutImage", "{ \"url\": \"@HOME@\", \"supportNavigator\": true, \"menu\": [ { \"action\": \"@home\", \"text\": \"home\", \"icon\": \"gone\" } ] }", true, 0,
        "tool bar: the icon \"gone\" has no image AssetsBundle.bundle/gone in the bundle; the item shows none", nullptr },
    { "NoInfoPlistNoConfiguration", nullptr, false, 2, "no configuration file config.json", "crash reporter" },
    { "NoInfoPlistBrokenConfiguration", "{ \"url\": ", false, 2, "holds no JSON object", "crash reporter" },
    { "NoInfoPlist", "{ \"url\": \"@HOME@\" }", false, 0, "crash reporter not started: the bundle has no Info.plist", "in Info.plist" },
    { "ColourByName", "{ \"url\": \"@HOME@\", \"supportActionBar\": true, \"actionBarColor\": \"purple\" }", true, 0,
        "KXConfig: actionBarColor \"purple\" is no hexadecimal colour #RRGGBB; read as #000000", nullptr },
    { "ColourOfThreeDigits", "{ \"url\": \"@HOME@\", \"supportActionBar\": true, \"titleColor\": \"#fa0\" }", true, 0,
        "KXConfig: titleColor \"#fa0\" is no hexadecimal colour #RRGGBB; read as #000FA0", nullptr },
    { "ColoursOfSixDigits", "{ \"url\": \"@HOME@\", \"supportActionBar\": true, \"actionBarColor\": \"#1E88E5\", \"titleColor\": \"#ffffff\" }", true, 0,
        nullptr, "hexadecimal colour" },
    { "GoodBundle", "{ \"url\": \"@HOME@\", \"supportActionBar\": true, \"rightActionBarIcons\": [ { \"action\": \"@home\" } ] }", true, 0, nullptr, "did not load" },
};

// Replaces every occurrence of what in place. An example is "@HOME@" becoming the server's page
// address.
void replaceAll(std::string& text, const std::string& what, const std::string& with)
{
    // Each search restarts just past the inserted text, so text inside a replacement is never
    // matched again.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// m_root, used below as the program root holding the bundle, comes from ProgramFixture. The case
// comes through WithParamInterface.
class BundleMistake : public testsupport::ProgramFixture, public testing::WithParamInterface<MistakeCase> { };

TEST_P(BundleMistake, SaysWhatItIsInOneLine)
{
    auto& c = GetParam();
    testsupport::LocalHttpServer server;
    server.setResponse("/home.html", testsupport::HttpResponse("<html><body>home</body></html>"));
    // The address of a server started and stopped within the block below, so that loading @GONE@
    // fails.
    std::string gone;
    {
        testsupport::LocalHttpServer stopped;
        gone = stopped.url("/home.html");
        stopped.stop();
    }
    // Fills both placeholders in a copy. It is used on the configuration and on the expected line,
    // because messages quote the address.
    auto fill = [&](std::string text) {
        replaceAll(text, "@HOME@", server.url("/home.html"));
        replaceAll(text, "@GONE@", gone);
        return text;
    };
    // fs::remove leaves things as they are if the file is already absent.
    if (!c.withInfoPlist)
        fs::remove(m_root / "bundle" / "Info.plist");
    // A null config writes no config.json, which NoInfoPlistNoConfiguration relies on.
    if (c.config)
        testsupport::writeFile(m_root / "bundle" / "config.json", fill(c.config));

    const int status = testsupport::runProgramWithScreenshot(m_root, 60, m_root / "errors.log");
    const std::string errors = testsupport::readFile(m_root / "errors.log");
    EXPECT_EQ(status, c.status) << errors;
    // The log is split into lines, so the expected text can be counted per line.
    std::vector<std::string> lines;
    std::istringstream stream(errors);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    if (c.line) {
        const std::string expected = fill(c.line);
        // Exactly one holding line is required, so a repeated message fails as surely as a missing
        // one.
        const auto holding = std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(expected) != std::string::npos; });
        EXPECT_EQ(holding, 1) << "\"" << expected << "\" in:\n" << errors;
    }
    // absent is searched in the whole log, not line by line.
    if (c.absent) {
        EXPECT_EQ(errors.find(c.absent), std::string::npos) << errors;
    }
    // Only a refused run with no Info.plist takes this check.
    if (c.status == 2 && !c.withInfoPlist) {
        // A folder that is no bundle: the configuration's line comes first, after nothing but the
        // trace of the attempt to read the packed form.
        auto fatal = std::find_if(lines.begin(), lines.end(), [](const std::string& line) { return line.rfind("siteshell: bundle ", 0) == 0; });
        // ASSERT ends the test here if no line starts with "siteshell: bundle ", since the loop
        // below needs that line.
        ASSERT_NE(fatal, lines.end()) << errors;
        // Every line before it must start with the trace prefix; any other earlier output fails.
        for (auto line = lines.begin(); line != fatal; ++line)
            EXPECT_EQ(line->rfind("------字符串=======", 0), 0u) << *line;
    }
}

// CaseName gives each instance a name for gtest.
INSTANTIATE_TEST_SUITE_P(Bundles, BundleMistake, testing::ValuesIn(mistakes), testsupport::CaseName());

} // namespace
