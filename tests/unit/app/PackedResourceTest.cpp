// The demo bundle's packed configuration and the command that writes packed files.
#include "app/KXConfig.h"
#include "app/KXTools.h"
#include "base/Bundle.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using base::Json;

namespace {

const std::filesystem::path resources = std::filesystem::path(SITESHELL_SOURCE_DIR) / "resources";

std::optional<Json> readPacked(const std::optional<std::string>& packed)
{
    return KXTools::dictionaryWithJsonString(KXTools::stringFromHexString(KXTools::dealWithIndexString(packed)));
}

int runPackConfig(const std::vector<std::string>& arguments)
{
    pid_t pid = ::fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stderr);
        std::vector<char*> argv { const_cast<char*>(PACK_CONFIG_BINARY) };
        for (const auto& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(PACK_CONFIG_BINARY, argv.data());
        ::_exit(121);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(PackedResource, ReadsBackEqualToThePlainConfiguration)
{
    auto plainText = base::readFile(resources / "config.json");
    auto packedText = base::readFile(resources / "config.packed.json");
    ASSERT_TRUE(plainText);
    ASSERT_TRUE(packedText);
    auto plain = base::json::parse(*plainText);
    ASSERT_TRUE(plain && plain->is_object());
    // Really packed: the plain reading finds nothing in it.
    EXPECT_FALSE(base::json::parse(*packedText));
    EXPECT_EQ(readPacked(packedText), plain);
    auto fromPacked = KXConfig::fromText(packedText);
    ASSERT_TRUE(fromPacked);
    EXPECT_EQ(fromPacked->appName(), plain->at("name"));
    EXPECT_EQ(fromPacked->webViewURLString(), plain->at("url"));
}

TEST(PackConfig, PacksAnObjectAndRefusesEverythingElse)
{
    auto dir = std::filesystem::temp_directory_path() / ("pack-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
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
    std::filesystem::remove_all(dir);
}
