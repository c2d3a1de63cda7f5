// Persistent user defaults: the registration domain behind the standard one, atomic writes and
// a damaged file.
#include "common/ScratchFolder.h"
#include "base/UserDefaults.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <pwd.h>
#include <thread>
#include <unistd.h>

using base::Json;
using base::UserDefaults;

namespace {

class UserDefaultsTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_dir = m_scratch.path();
    }

    std::filesystem::path file() const { return m_dir / "app.json"; }

    testsupport::ScratchFolder m_scratch { "defaults" };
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

// The launch asks for a write every time, mostly with nothing new: the file is rewritten (a new
// file renamed over it) only when what it holds would change, or when it is gone.
TEST_F(UserDefaultsTest, SynchronizeRewritesOnlyWhatChanged)
{
    struct Case {
        const char* name;
        std::function<void(UserDefaults&)> change;
        bool rewritten;
    };
    const Case cases[] = {
        { "nothing changed", [](UserDefaults&) {}, false },
        { "same value set again", [](UserDefaults& d) { d.setObject("agent", "CustomUserAgent"); }, false },
        { "only a registered default", [](UserDefaults& d) { d.registerDefaults({ { "UserAgent", "agent" } }); }, false },
        { "a new value", [](UserDefaults& d) { d.setObject("other", "CustomUserAgent"); }, true },
        { "a removed key", [](UserDefaults& d) { d.removeObjectForKey("VFirstView"); }, true },
        { "the file deleted meanwhile", [this](UserDefaults&) { std::filesystem::remove(file()); }, true },
    };
    auto inode = [this] {
        struct stat status { };
        return ::stat(file().c_str(), &status) == 0 ? status.st_ino : 0;
    };
    for (auto& c : cases) {
        std::filesystem::remove(file());
        {
            UserDefaults first(file());
            first.setObject("agent", "CustomUserAgent");
            first.setBool(true, "VFirstView");
            ASSERT_TRUE(first.synchronize());
        }
        // A later launch reads the file, then asks for a write, twice.
        UserDefaults defaults(file());
        auto before = inode();
        c.change(defaults);
        bool existed = std::filesystem::exists(file());
        ASSERT_TRUE(defaults.synchronize()) << c.name;
        ASSERT_TRUE(defaults.synchronize()) << c.name;
        // A rewrite renames a new file over the old one; a gone file is simply written again.
        EXPECT_EQ(existed ? inode() != before : std::filesystem::exists(file()), c.rewritten) << c.name;
        UserDefaults reread(file());
        EXPECT_EQ(reread.objectForKey("CustomUserAgent"), defaults.objectForKey("CustomUserAgent")) << c.name;
        EXPECT_EQ(reread.objectForKey("VFirstView"), defaults.objectForKey("VFirstView")) << c.name;
        EXPECT_TRUE(reread.objectForKey("UserAgent").is_null()) << c.name;
    }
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
    } cases[] = { { "com.example.app", "com.example.app.json" }, { "../../etc/x", "_2E._2F.._2Fetc_2Fx.json" }, { "", "_.json" },
        { "..", "_2E..json" }, { "a b/c", "a_20b_2Fc.json" } };
    for (const auto& c : cases)
        EXPECT_EQ(UserDefaults::fileForBundleIdentifier(c.identifier), m_dir / "siteshell" / c.file) << c.identifier;
    ::setenv("XDG_CONFIG_HOME", restore.c_str(), 1);
}

// Identifiers that earlier versions gave one shared file name (other scripts, "_") read that
// file until they have their own; each then writes to its own file.
TEST_F(UserDefaultsTest, DefaultsWrittenUnderTheEarlierNameAreStillRead)
{
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    std::string restore = saved ? saved : "";
    ::setenv("XDG_CONFIG_HOME", m_dir.c_str(), 1);
    auto earlier = UserDefaults::earlierFileForBundleIdentifier("com.例子.app");
    ASSERT_EQ(earlier, UserDefaults::earlierFileForBundleIdentifier("com.示例.app"));
    std::filesystem::create_directories(earlier.parent_path());
    std::ofstream(earlier) << R"({"VFirstView": true})";
    {
        UserDefaults first(UserDefaults::fileForBundleIdentifier("com.例子.app"), earlier);
        EXPECT_TRUE(first.boolForKey("VFirstView"));
        first.setObject("first", "owner");
        ASSERT_TRUE(first.synchronize());
    }
    UserDefaults again(UserDefaults::fileForBundleIdentifier("com.例子.app"), earlier);
    EXPECT_EQ(again.stringForKey("owner"), "first");
    UserDefaults other(UserDefaults::fileForBundleIdentifier("com.示例.app"), earlier);
    EXPECT_TRUE(other.boolForKey("VFirstView"));
    EXPECT_TRUE(other.objectForKey("owner").is_null());
    EXPECT_NE(UserDefaults::fileForBundleIdentifier("com.例子.app"), UserDefaults::fileForBundleIdentifier("com.示例.app"));
    ::setenv("XDG_CONFIG_HOME", restore.c_str(), 1);
}

// A writer killed mid-write leaves its temporary file; the next start removes it, but never a
// file a live writer holds, one that was just made, or a name that is not ours.
TEST_F(UserDefaultsTest, TemporaryFilesLeftByAKilledWriterAreRemovedAtTheNextStart)
{
    auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    auto make = [&](const std::string& name, bool aged) {
        std::ofstream(m_dir / name) << "{";
        if (aged)
            std::filesystem::last_write_time(m_dir / name, old);
        return m_dir / name;
    };
    auto left = make(".app.json.Ab3xZ9", true);
    auto leftToo = make(".app.json.000000", true);
    auto fresh = make(".app.json.Qw8rT1", false);
    auto held = make(".app.json.Hd7kL2", true);
    auto otherApps = make(".other.json.Ab3xZ9", true);
    auto notTemporary = make(".app.json.saved", true);
    int fd = ::open(held.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    UserDefaults defaults(file());
    ::close(fd);
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_FALSE(std::filesystem::exists(leftToo));
    for (const auto& kept : { fresh, held, otherApps, notTemporary })
        EXPECT_TRUE(std::filesystem::exists(kept)) << kept;
}

// The writer makes its temporary file exclusively: a link planted where a temporary file could
// be (the name an older writer used, the file itself) is never written through.
TEST_F(UserDefaultsTest, PlantedLinksAreNotFollowed)
{
    auto victim = m_dir / "victim";
    std::ofstream(victim) << "untouched";
    std::filesystem::create_symlink(victim, m_dir / "app.json.tmp");
    for (int i = 0; i < 3; ++i) {
        UserDefaults defaults(file());
        defaults.setObject(i, "round");
        ASSERT_TRUE(defaults.synchronize());
    }
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "untouched");
    EXPECT_EQ(UserDefaults(file()).objectForKey("round"), Json(2));
    // The file itself as a link: replaced by the new file, its target left alone.
    std::filesystem::remove(file());
    std::filesystem::create_symlink(victim, file());
    UserDefaults defaults(file());
    defaults.setObject("new", "key");
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_FALSE(std::filesystem::is_symlink(file()));
    std::ifstream again(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), "untouched");
}

// Two writers of one file, each with its own temporary file: a reader always finds one whole
// file, never a torn or missing one.
TEST_F(UserDefaultsTest, TwoWritersNeverLeaveATornFile)
{
    {
        UserDefaults first(file());
        first.setObject("start", "writer");
        ASSERT_TRUE(first.synchronize());
    }
    std::atomic<int> running { 2 };
    auto writer = [&](std::string name) {
        UserDefaults defaults(file());
        for (int i = 0; i < 100; ++i) {
            defaults.setObject(name, "writer");
            defaults.setObject(std::string(1000 + i, 'x'), "padding");
            defaults.synchronize();
        }
        --running;
    };
    std::thread a(writer, "a"), b(writer, "b");
    int reads = 0, bad = 0;
    while (running > 0 || reads < 10) {
        std::ifstream in(file(), std::ios::binary);
        std::string text(std::istreambuf_iterator<char>(in), {});
        auto parsed = base::json::parse(text);
        bad += !(in.is_open() && parsed && parsed->is_object() && parsed->contains("writer"));
        ++reads;
    }
    a.join();
    b.join();
    EXPECT_EQ(bad, 0) << "of " << reads << " reads";
    std::vector<std::string> names;
    for (auto& entry : std::filesystem::directory_iterator(m_dir))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string> { "app.json" }) << "no temporary file is left";
}

// A file that cannot be read is not silently replaced: it is kept aside at the next write.
TEST_F(UserDefaultsTest, UnreadableFileIsKeptAside)
{
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    for (const std::string& content : { std::string("{ not json"), deep }) {
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        std::ofstream(file()) << content;
        UserDefaults defaults(file());
        EXPECT_TRUE(defaults.objectForKey("key").is_null());
        defaults.setObject("fresh", "key");
        ASSERT_TRUE(defaults.synchronize());
        EXPECT_EQ(UserDefaults(file()).stringForKey("key"), "fresh");
        std::vector<std::filesystem::path> aside;
        for (auto& entry : std::filesystem::directory_iterator(m_dir))
            if (entry.path().filename().string().rfind("app.json.unreadable-", 0) == 0)
                aside.push_back(entry.path());
        ASSERT_EQ(aside.size(), 1u);
        std::ifstream in(aside[0]);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content);
    }
}

// Without HOME and XDG_CONFIG_HOME the account's own home folder is used, never a folder
// that other accounts share.
TEST_F(UserDefaultsTest, WithoutHomeTheAccountsHomeIsUsed)
{
    std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    std::string config = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    ::unsetenv("HOME");
    ::unsetenv("XDG_CONFIG_HOME");
    auto path = UserDefaults::fileForBundleIdentifier("com.example.app");
    if (!home.empty())
        ::setenv("HOME", home.c_str(), 1);
    if (!config.empty())
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const struct passwd* account = ::getpwuid(::getuid());
    ASSERT_TRUE(account);
    EXPECT_EQ(path, std::filesystem::path(account->pw_dir) / ".config" / "siteshell" / "com.example.app.json");
    EXPECT_NE(path.string().rfind(std::filesystem::temp_directory_path().string(), 0), 0u);
}
