// A bundle whose configuration cannot be used ends the real program before any page shows:
// failure status 2 and one line on stderr that names the bundle and the fault.
#include "config/KXTools.h"
#include "common/CaseName.h"
#include "support/ProgramFixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// One row of the parameter table: the name the instance is reported under, the function that
// shapes the bundle folder before the run, and a fragment that the program's single error line
// must contain.
struct FatalCase {
    const char* name;
    // Writes the bundle's config.json (or leaves it out).
    void (*write)(const std::filesystem::path& bundle);
    // This is searched for with find inside the error line, so it may be only part of the message
    // and not the whole text.
    const char* fault;
};

// The file is opened in binary mode, so the text's bytes are written without newline translation,
// and any existing file at the path is replaced.
void writeText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Builds the packed form of a JSON text with the program's own KXTools helpers. This lets the
// packed cases reach the reading path for packed content and not only the plain one.
std::string packed(const std::string& json)
{
    return KXTools::dealWithString(KXTools::hexStringWithData({ json.begin(), json.end() }), "z");
}

// Each row makes config.json unusable in a different way: missing, the wrong kind of file, over
// the size limit, or content that does not parse to an object. In TooLarge, 5 << 20 gives
// 5,242,880 'x' characters, above the 4,194,304 bytes named in the fault. Several rows embed
// "wx-secret-id" so the test can check that the content is not echoed.
const FatalCase fatalCases[] = {
    { "Missing", [](const std::filesystem::path&) {}, "no configuration file config.json" },
    { "Folder", [](const std::filesystem::path& b) { std::filesystem::create_directory(b / "config.json"); }, "config.json is a directory" },
    { "Fifo", [](const std::filesystem::path& b) { ::mkfifo((b / "config.json").c_str(), 0600); }, "config.json is a FIFO, not a file" },
    { "LinkLoop", [](const std::filesystem::path& b) { std::filesystem::create_symlink(b / "config.json", b / "config.json"); }, "config.json is a symbolic link loop" },
    { "TooLarge", [](const std::filesystem::path& b) { writeText(b / "config.json", "{\"wxAppId\": \"wx-secret-id\", \"name\": \"" + std::string(5 << 20, 'x') + "\"}"); }, "config.json is larger than 4194304 bytes" },
    { "NestedDeep", [](const std::filesystem::path& b) { writeText(b / "config.json", "{\"wxAppId\": \"wx-secret-id\", \"qqAppId\": " + std::string(100000, '[') + std::string(100000, ']') + "}"); }, "holds no JSON object, packed or plain" },
    { "PackedNestedDeep", [](const std::filesystem::path& b) { writeText(b / "config.json", packed("{\"qqAppId\": " + std::string(100000, '[') + std::string(100000, ']') + "}")); }, "holds no JSON object, packed or plain" },
    { "Empty", [](const std::filesystem::path& b) { writeText(b / "config.json", ""); }, "holds no JSON object, packed or plain" },
    { "Garbled", [](const std::filesystem::path& b) { writeText(b / "config.json", "{\"wxAppId\": \"wx-secret-id\", \"name\": "); }, "holds no JSON object, packed or plain" },
    { "TopLevelArray", [](const std::filesystem::path& b) { writeText(b / "config.json", "[{\"wxAppId\": \"wx-secret-id\"}]"); }, "holds no JSON object, packed or plain" },
    { "TopLevelNumber", [](const std::filesystem::path& b) { writeText(b / "config.json", "42"); }, "holds no JSON object, packed or plain" },
    { "PackedArray", [](const std::filesystem::path& b) { writeText(b / "config.json", packed("[\"wx-secret-id\"]")); }, "holds no JSON object, packed or plain" },
    { "NotUTF8", [](const std::filesystem::path& b) { writeText(b / "config.json", "\xff\xfe\x00{\x00}"); }, "holds no JSON object, packed or plain" },
};

// ProgramFixture supplies m_root, and each row of fatalCases becomes one instance of this fixture.
class FatalConfiguration : public testsupport::ProgramFixture, public testing::WithParamInterface<FatalCase> {
protected:
    // Runs the program on the bundle; returns its exit status (-1 when killed) and fills stderr.
    int run(std::string& errors)
    {
        // The screenshot path points under m_root, so the test can later check that no picture was
        // produced.
        auto run = testsupport::runCommand(SITESHELL_BINARY, { "--bundle", (m_root / "bundle").string(), "--screenshot", (m_root / "shot.png").string() });
        errors = run.err;
        return run.status;
    }

};

} // namespace

// Expects exit status 2 and exactly one "siteshell:" line that carries the bundle path and the
// fault. That line must come after the crash reporter starts and must not include the
// configuration's content.
TEST_P(FatalConfiguration, EndsWithStatusTwoAndOneLine)
{
    const auto& param = GetParam();
    // The bundle is shaped before the program starts, so the program finds the fault on its first
    // read.
    param.write(m_root / "bundle");
    std::string errors;
    EXPECT_EQ(run(errors), 2) << errors;

    std::vector<std::string> ours;
    std::istringstream lines(errors);
    // Only lines with the "siteshell:" prefix are kept; rfind(x, 0) == 0 is a prefix test. Other
    // stderr output, such as the crash reporter's line, is left out of the count.
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("siteshell:", 0) == 0)
            ours.push_back(line);
    }
    ASSERT_EQ(ours.size(), 1u) << errors;
    // The line must begin with "siteshell: bundle <bundle path>: ", with the fault text somewhere
    // after it.
    std::string expectedStart = "siteshell: bundle " + (m_root / "bundle").string() + ": ";
    EXPECT_EQ(ours[0].rfind(expectedStart, 0), 0u) << ours[0];
    EXPECT_NE(ours[0].find(param.fault), std::string::npos) << ours[0];
    // The configuration is first read after the crash reporter has started.
    auto crash = errors.find("CrashReporter.startWithAppId 7b3d91a0c4");
    EXPECT_NE(crash, std::string::npos) << errors;
    // Both positions are offsets in the full stderr text, so the crash reporter's line has to
    // appear before the fault line.
    EXPECT_LT(crash, errors.find(ours[0])) << errors;
    // The configuration's content (its service keys) never reaches the output.
    EXPECT_EQ(errors.find("wx-secret-id"), std::string::npos) << errors;
    // The process ended before the first page could load and be captured.
    EXPECT_FALSE(std::filesystem::exists(m_root / "shot.png"));
}

// CaseName supplies each instance's test name.
INSTANTIATE_TEST_SUITE_P(Bundles, FatalConfiguration, testing::ValuesIn(fatalCases), testsupport::CaseName());
