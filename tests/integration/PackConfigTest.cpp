// The command that writes packed configuration files: packs an object, refuses everything else
// and then writes nothing.
#include "app/KXTools.h"
#include "base/Bundle.h"
#include "base/Json.h"
#include "common/ScratchFolder.h"
#include "support/ProgramRun.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using base::Json;

namespace {

std::optional<Json> readPacked(const std::optional<std::string>& packed)
{
    return KXTools::dictionaryWithJsonString(KXTools::stringFromHexString(KXTools::dealWithIndexString(packed)));
}

int runPackConfig(const std::vector<std::string>& arguments)
{
    return testsupport::runCommand(PACK_CONFIG_BINARY, arguments).status;
}

} // namespace

TEST(PackConfig, PacksAnObjectAndRefusesEverythingElse)
{
    testsupport::ScratchFolder scratch("pack");
    const std::filesystem::path& dir = scratch.path();
    Json object = { { "name", "站点 😀" }, { "text", "tab\tquote\"backslash\\" }, { "menu", { { { "action", "@home" } } } } };
    std::ofstream(dir / "in.json") << object.dump(4);
    ASSERT_EQ(runPackConfig({ (dir / "in.json").string(), (dir / "out.json").string() }), 0);
    auto packed = base::readFile(dir / "out.json");
    ASSERT_TRUE(packed);
    EXPECT_EQ(readPacked(packed), object);

    struct {
        const char* content;
        int status;
    } refused[] = { { "[1, 2]", 1 }, { "{\"a\":", 1 }, { "", 1 } };
    for (const auto& c : refused) {
        std::ofstream(dir / "bad.json") << c.content;
        std::filesystem::remove(dir / "bad.out");
        EXPECT_EQ(runPackConfig({ (dir / "bad.json").string(), (dir / "bad.out").string() }), c.status) << c.content;
        EXPECT_FALSE(std::filesystem::exists(dir / "bad.out")) << c.content;
    }
    EXPECT_EQ(runPackConfig({ (dir / "missing.json").string() }), 1);
    EXPECT_EQ(runPackConfig({}), 64);
}
