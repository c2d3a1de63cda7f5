// Bundles and stored files made to hurt the app, run through the real program: each run ends
// with the ordinary configuration error (status 2) or shows its page and exits after the
// screenshot (status 0), well within its time bound; never a crash or a hang.
#include "common/ScratchFolder.h"
#include "support/Files.h"
#include "support/LocalHttpServer.h"
#include "support/Png.h"
#include "support/ProgramRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Json = nlohmann::json;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Builds depth opening brackets and then as many closing ones, so deepArrays(3) gives "[[[]]]":
// one array nested inside another depth times, 2 * depth characters in all.
std::string deepArrays(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// One damaging input: a case name, a step that spoils the prepared program root or the
// configuration, and how the run must end.
struct BadBundleCase {
    const char* name;
    // Writes what the case breaks; `config` is the working configuration to start from.
    void (*prepare)(const fs::path& root, Json& config);
    int status; // 0: the page showed; 2: the configuration error
    const char* logged; // a line the run must write to standard error, or null
};

// Lets gtest print a case by its name when a parameterised test fails, instead of dumping the
// struct's bytes.
void PrintTo(const BadBundleCase& c, std::ostream* out) { *out << c.name; }

// Each entry starts from the same working configuration. An entry that writes config.json itself
// keeps it, because the test writes the configuration only when nothing is at that path.
const BadBundleCase badBundles[] = {
    { "ConfigNestedDeep", [](const fs::path& root, Json&) {
         // The top level is still an object; the 100000 nested arrays sit inside its one value,
         // 200000 bracket characters in all.
         writeFile(root / "bundle" / "config.json", "{\"qqAppId\": " + deepArrays(100000) + "}");
     },
        2, "holds no JSON object, packed or plain" },
    { "InfoPlistNestedDeep", [](const fs::path& root, Json&) {
         // The tags are never closed, so the file is both deeply nested and cut short. The case
         // still expects the page, with only a log line about Info.plist.
         std::string plist = "<plist>";
         for (int i = 0; i < 100000; ++i)
             plist += "<array>";
         writeFile(root / "bundle" / "Info.plist", plist);
     },
        0, "Bundle: Info.plist is not a property list" },
    { "DefaultsNestedDeep", [](const fs::path& root, Json&) {
         // The nesting is in the stored defaults file, not in the bundle; the expected line says
         // the file is ignored and the page still shows.
         writeFile(root / "config" / "siteshell" / "com.example.siteshell.demo.json", "{\"KXRealURL\": " + deepArrays(100000) + "}");
     },
        0, "UserDefaults: ignoring unreadable file" },
    { "HugeGuideCount", [](const fs::path&, Json& config) { config["guide"] = 2147483647; }, 0, "KXConfig: guide 2147483647 is above the most pages shown, 100" },
    { "HugeStringsInEveryKey", [](const fs::path&, Json& config) {
         // Six values of 1 << 20 bytes (1 MiB) each make the configuration about 6 MiB, above the
         // 4194304-byte cap, so the run ends with status 2. The next case keeps one such value
         // under the cap and must show the page.
         for (const char* key : { "name", "shareText", "shareUrl", "umengId", "jPushId", "wxAppId" })
             config[key] = std::string(1 << 20, 'x');
     },
        2, "is larger than 4194304 bytes" },
    { "LongStringsWithinTheCap", [](const fs::path&, Json& config) { config["shareText"] = std::string(1 << 20, 'x'); }, 0, nullptr },
    { "HugeBarIcon", [](const fs::path& root, Json& config) {
         // The menu item below names the icon by its stem, "huge"; the expected line reports its
         // 30000 x 30000 pixels, and the page is still shown.
         writeFile(root / "bundle" / "AssetsBundle.bundle" / "huge.png", testsupport::bilevelPng(30000, 30000));
         // Turns on the tool bar, whose one menu item asks for the icon.
         config["supportNavigator"] = true;
         config["menu"] = Json::array({ { { "action", "@home" }, { "icon", "huge" } } });
     },
        0, "image refused: 30000 x 30000 pixels is above the size limit" },
    { "ConfigIsAFolder", [](const fs::path& root, Json&) { fs::create_directories(root / "bundle" / "config.json"); }, 2, "config.json is a directory" },
    { "ConfigIsAFifo", [](const fs::path& root, Json&) { ::mkfifo((root / "bundle" / "config.json").c_str(), 0600); }, 2, "config.json is a FIFO, not a file" },
};

class BadBundle : public testing::TestWithParam<BadBundleCase> { };

TEST_P(BadBundle, EndsWithItsErrorOrShowsThePage)
{
    // Without DISPLAY each case is skipped rather than failed.
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs a display (ctest runs under xvfb-run)";
    testsupport::LocalHttpServer server;
    server.setResponse("/index.html", testsupport::HttpResponse("<html><body>page</body></html>"));
    testsupport::ScratchFolder scratch("bad-bundle");
    const fs::path& root = scratch.path();
    testsupport::prepareProgramRoot(root);
    Json config = { { "url", server.url("/index.html") }, { "name", "bad bundle" } };
    // The case either edits the in-memory config or writes files itself.
    GetParam().prepare(root, config);
    // symlink_status does not follow links, so a folder, a FIFO, a link or a file the case wrote
    // stays as the case left it.
    if (!fs::exists(fs::symlink_status(root / "bundle" / "config.json")))
        writeFile(root / "bundle" / "config.json", config.dump());

    // 60 is the time bound given to the run; standard error goes to a file that is read back
    // below.
    int status = testsupport::runProgramWithScreenshot(root, 60, root / "stderr.txt");
    std::string errors = readFile(root / "stderr.txt");
    EXPECT_EQ(status, GetParam().status) << errors.substr(0, 2000);
    // shot.png must exist exactly when the page was expected, so a status-2 case must leave no
    // screenshot.
    EXPECT_EQ(fs::exists(root / "shot.png"), GetParam().status == 0);
    if (GetParam().logged) {
        // Only a substring of standard error is matched; failure output is cut to 2000 characters.
        EXPECT_NE(errors.find(GetParam().logged), std::string::npos) << errors.substr(0, 2000);
    }
    // Stops the server explicitly, before either local is destroyed at the end of the scope.
    server.stop();
}

// Instances are named after each case, so case names must stay unique and usable as gtest names.
INSTANTIATE_TEST_SUITE_P(Bundles, BadBundle, testing::ValuesIn(badBundles), [](const auto& info) { return std::string(info.param.name); });

} // namespace
