// Persistent user defaults: the registration domain behind the standard one, atomic writes and
// a damaged file.
#include "base/UserDefaults.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using base::Json;
using base::UserDefaults;

namespace {

class UserDefaultsTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path() / ("defaults-" + std::to_string(::getpid()) + "-" + testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::filesystem::path file() const { return m_dir / "app.json"; }

    std::filesystem::path m_dir;
};

} // namespace

TEST_F(UserDefaultsTest, RegistrationDomainAnswersWhenStandardIsSilent)
{
    UserDefaults defaults(file());
    defaults.registerDefaults({ { "UserAgent", "registered" }, { "Flag", true } });
    EXPECT_EQ(defaults.objectForKey("UserAgent"), "registered");
    EXPECT_TRUE(defaults.boolForKey("Flag"));
    defaults.setObject("stored", "UserAgent");
    EXPECT_EQ(defaults.stringForKey("UserAgent"), "stored");
    defaults.removeObjectForKey("UserAgent");
    EXPECT_EQ(defaults.stringForKey("UserAgent"), "registered");
    EXPECT_TRUE(defaults.objectForKey("Missing").is_null());
    EXPECT_EQ(defaults.stringForKey("Missing"), "");
    EXPECT_FALSE(defaults.boolForKey("Missing"));
}

TEST_F(UserDefaultsTest, RegisteredValuesAreNotWrittenAndDoNotSurviveTheProcess)
{
    {
        UserDefaults defaults(file());
        defaults.registerDefaults({ { "UserAgent", "registered" } });
        defaults.setObject("custom", "CustomUserAgent");
        ASSERT_TRUE(defaults.synchronize());
    }
    UserDefaults again(file());
    EXPECT_EQ(again.stringForKey("CustomUserAgent"), "custom");
    EXPECT_TRUE(again.objectForKey("UserAgent").is_null());
}

TEST_F(UserDefaultsTest, SynchronizeWritesAtomicallyAndLeavesNoTemporaryFile)
{
    UserDefaults defaults(m_dir / "nested" / "app.json");
    defaults.setObject(Json { { "a", { 1, "中" } } }, "value");
    defaults.setBool(true, "VFirstView");
    ASSERT_TRUE(defaults.synchronize());
    defaults.setObject(2, "second");
    ASSERT_TRUE(defaults.synchronize());
    std::vector<std::string> names;
    for (auto& entry : std::filesystem::directory_iterator(m_dir / "nested"))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string> { "app.json" });
    std::ifstream in(m_dir / "nested" / "app.json");
    auto written = Json::parse(in);
    EXPECT_EQ(written, Json({ { "value", { { "a", { 1, "中" } } } }, { "VFirstView", true }, { "second", 2 } }));
}

TEST_F(UserDefaultsTest, DamagedFileIsIgnored)
{
    const char* contents[] = { "{ not json", "[1, 2]", "", "\"text\"" };
    for (const char* content : contents) {
        std::ofstream(file()) << content;
        UserDefaults defaults(file());
        EXPECT_TRUE(defaults.objectForKey("anything").is_null()) << content;
        defaults.setObject("fresh", "key");
        ASSERT_TRUE(defaults.synchronize());
        EXPECT_EQ(UserDefaults(file()).stringForKey("key"), "fresh");
    }
}

TEST_F(UserDefaultsTest, SettingNullRemoves)
{
    UserDefaults defaults(file());
    defaults.setObject("x", "key");
    defaults.setObject(nullptr, "key");
    EXPECT_TRUE(defaults.objectForKey("key").is_null());
}

TEST_F(UserDefaultsTest, FileForBundleIdentifierStaysInsideTheConfigFolder)
{
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    std::string restore = saved ? saved : "";
    ::setenv("XDG_CONFIG_HOME", m_dir.c_str(), 1);
    struct {
        const char* identifier;
        const char* file;
    } cases[] = { { "com.example.app", "com.example.app.json" }, { "../../etc/x", ".._.._etc_x.json" }, { "", "siteshell.json" },
        { "..", "siteshell.json" }, { "a b/c", "a_b_c.json" } };
    for (const auto& c : cases)
        EXPECT_EQ(UserDefaults::fileForBundleIdentifier(c.identifier), m_dir / "siteshell" / c.file) << c.identifier;
    ::setenv("XDG_CONFIG_HOME", restore.c_str(), 1);
}
