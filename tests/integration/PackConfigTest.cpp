// The command that writes packed configuration files: packs an object, refuses everything else
// and then writes nothing.
#include "config/KXTools.h"
#include "base/Bundle.h"
#include "base/Json.h"
#include "common/ScratchFolder.h"
#include "support/ProgramRun.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using base::Json;

namespace {

// Reads a packed file back through three KXTools steps in turn (index string, hex to text, text to
// JSON object), so the round trip can be compared with the object that was written.
std::optional<Json> readPacked(const std::optional<std::string>& packed)
{
    return KXTools::dictionaryWithJsonString(KXTools::stringFromHexString(KXTools::dealWithIndexString(packed)));
}

// Only the exit status; the refusal loop calls runCommand itself because it also checks standard
// error.
int runPackConfig(const std::vector<std::string>& arguments)
{
    return testsupport::runCommand(PACK_CONFIG_BINARY, arguments).status;
}

} // namespace

TEST(PackConfig, PacksAnObjectAndRefusesEverythingElse)
{
    testsupport::ScratchFolder scratch("pack");
    const std::filesystem::path& dir = scratch.path();
    // Non-ASCII text, an emoji, a tab, a quote, a backslash and a nested array of objects all have
    // to survive packing and unpacking unchanged.
    Json object = { { "name", "站点 😀" }, { "text", "tab\tquote\"backslash\\" }, { "menu", { { { "action", "@home" } } } } };
    std::ofstream(dir / "in.json") << object.dump(4);
    ASSERT_EQ(runPackConfig({ (dir / "in.json").string(), (dir / "out.json").string() }), 0);
    auto packed = base::readFile(dir / "out.json");
    ASSERT_TRUE(packed);
    EXPECT_EQ(readPacked(packed), object);

    // Each refusal says why in one line, a JSON fault with its line and column as the app says it,
    // and a file packed already as such.
    const std::string bad = (dir / "bad.json").string();
    // The input, and the start of the single error line expected for it.
    struct {
        std::string content;
        std::string line;
    } refused[] = {
        { "[1, 2]", "pack-config: " + bad + " holds no JSON object (as JSON: the top level is array, not an object)\n" },
        { "{\"a\":", "pack-config: " + bad + " holds no JSON object (as JSON: line 1, column 6: " },
        { "{\n  \"url\": \"https://site.test/\",\n  \"name\": \"Shop\" \"title\"\n}", "pack-config: " + bad + " holds no JSON object (as JSON: line 3, column 24: " },
        { "", "pack-config: " + bad + " holds no JSON object (as JSON: line 1, column 1: " },
        { *packed, "pack-config: " + bad + " is already packed; nothing written\n" },
    };
    // Only the prefix of the error line is compared: for "{\"a\":", five characters long, the
    // fault lies at column 6, just past its end.
    for (const auto& c : refused) {
        std::ofstream(dir / "bad.json", std::ios::binary | std::ios::trunc) << c.content;
        // Removed first, so the check below sees only what this run wrote.
        std::filesystem::remove(dir / "bad.out");
        auto run = testsupport::runCommand(PACK_CONFIG_BINARY, { bad, (dir / "bad.out").string() });
        EXPECT_EQ(run.status, 1) << c.content;
        EXPECT_EQ(run.err.rfind(c.line, 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "bad.out")) << c.content;
    }
    EXPECT_EQ(runPackConfig({ (dir / "missing.json").string() }), 1);
    // With no arguments the command exits with 64, not 1.
    EXPECT_EQ(runPackConfig({}), 64);
}
