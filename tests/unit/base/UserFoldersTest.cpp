// The one reading of the user's folders: a folder variable counts when absolute, else the usual
// place under the home folder, else nothing; never the current folder.
#include "base/Bundle.h"
#include "base/UserFolders.h"

#include "common/CaseName.h"
#include "common/ScratchFolder.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <pwd.h>
#include <unistd.h>

namespace {

using base::UserFolders;

using Variables = std::map<std::string, std::optional<std::string>>;

// Sets variables for one test and puts back what was there.
class EnvironmentScope {
public:
    // Each entry with a value is set, overwriting any old value, and each nullopt entry is unset.
    // Before that, the old contents are saved, with nullopt recording a variable that was absent
    // so the destructor unsets it rather than leaving it empty.
    explicit EnvironmentScope(const Variables& values)
    {
        for (auto& [name, value] : values) {
            const char* old = std::getenv(name.c_str());
            m_saved.emplace(name, old ? std::optional<std::string>(old) : std::nullopt);
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    // Puts each touched variable back as it was before the constructor ran: set to the saved text,
    // or unset if it had been absent.
    ~EnvironmentScope()
    {
        for (auto& [name, value] : m_saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

private:
    Variables m_saved;
};

// Reads the home folder from the password database for the real user id, not from HOME. It is an
// empty path when there is no entry or the entry has no home folder. This is the fallback the
// cases expect whenever HOME is unset or not absolute.
std::filesystem::path accountHome()
{
    const struct passwd* account = ::getpwuid(::getuid());
    return account && account->pw_dir ? account->pw_dir : "";
}

// One folder under test: its case name, the variable that can override it, the function that reads
// it, and its usual place relative to the home folder, such as .config.
struct FolderCase {
    const char* name;
    const char* variable;
    std::function<std::optional<std::filesystem::path>()> read;
    const char* usual;
};

class UserFolder : public testing::TestWithParam<FolderCase> { };

TEST_P(UserFolder, TakesAnAbsoluteVariableElseTheUsualPlaceUnderTheHome)
{
    const auto& folder = GetParam();
    // A nullopt variable or home means that variable is unset. For Config, a relative or empty
    // XDG_CONFIG_HOME is passed over, giving /home/someone/.config. With HOME unset or relative,
    // the home part comes from accountHome instead.
    struct {
        const char* name;
        std::optional<std::string> variable;
        std::optional<std::string> home;
        std::filesystem::path expected;
    } cases[] = {
        { "absolute variable", "/x/folder", "/home/someone", "/x/folder" },
        { "relative variable", "x/folder", "/home/someone", std::filesystem::path("/home/someone") / folder.usual },
        { "empty variable", "", "/home/someone", std::filesystem::path("/home/someone") / folder.usual },
        { "no variable", std::nullopt, "/home/someone", std::filesystem::path("/home/someone") / folder.usual },
        { "no home", std::nullopt, std::nullopt, accountHome() / folder.usual },
        { "relative home", std::nullopt, "someone", accountHome() / folder.usual },
    };
    for (auto& c : cases) {
        // A fresh scope is made for each case and destroyed at the end of each pass, so one case's
        // variables never reach the next.
        EnvironmentScope scope(Variables { { folder.variable, c.variable }, { "HOME", c.home } });
        EXPECT_EQ(folder.read(), std::optional<std::filesystem::path>(c.expected)) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, UserFolder,
    testing::Values(FolderCase { "Config", "XDG_CONFIG_HOME", &UserFolders::configHome, ".config" },
        FolderCase { "Data", "XDG_DATA_HOME", &UserFolders::dataHome, ".local/share" },
        FolderCase { "Cache", "XDG_CACHE_HOME", &UserFolders::cacheHome, ".cache" }),
    testsupport::CaseName());

// An empty, dot or relative HOME falls back to the account's home, and the second check makes sure
// the result is never the current folder itself.
TEST(UserFolders, HomeIsTheAccountsWhenTheVariableIsNoAbsolutePath)
{
    // Without an account home the expected value would be an empty path, so the test stops here
    // rather than compare against it.
    ASSERT_FALSE(accountHome().empty());
    for (const char* home : { "", ".", "relative/home" }) {
        EnvironmentScope scope(Variables { { "HOME", std::string(home) } });
        EXPECT_EQ(UserFolders::home(), std::optional<std::filesystem::path>(accountHome())) << '"' << home << '"';
        EXPECT_NE(UserFolders::home(), std::optional<std::filesystem::path>(".")) << '"' << home << '"';
    }
}

TEST(UserFolders, PicturesAreNamedInTheUserDirsFileElseUnderTheHome)
{
    // The scratch folder serves as XDG_CONFIG_HOME below, so user-dirs.dirs is read from it.
    testsupport::ScratchFolder config("user-dirs");
    // $HOME in a quoted value is replaced by HOME's value, and among repeated lines the last
    // counts. A relative or unquoted value, or a key that merely starts with XDG_PICTURES_DIR,
    // leaves the fallback /home/someone/Pictures.
    struct {
        const char* name;
        const char* file;
        std::filesystem::path expected;
    } cases[] = {
        { "no file", nullptr, "/home/someone/Pictures" },
        { "under the home", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/someone/Bilder" },
        { "absolute", "# written by the desktop\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"/media/pictures\"\n", "/media/pictures" },
        { "last line wins", "XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n", "/home/someone/B" },
        { "relative is ignored", "XDG_PICTURES_DIR=\"Pictures2\"\n", "/home/someone/Pictures" },
        { "unquoted is ignored", "XDG_PICTURES_DIR=$HOME/Other\n", "/home/someone/Pictures" },
        { "other key only", "XDG_PICTURES_DIRS=\"/x\"\n", "/home/someone/Pictures" },
    };
    for (auto& c : cases) {
        // Removes the previous pass's file, so a nullptr case really runs with no file; removing a
        // file that is not there is not an error.
        std::filesystem::remove(config / "user-dirs.dirs");
        // The stream is a temporary, so it is closed and flushed at the end of this statement,
        // before anything reads the file.
        if (c.file)
            std::ofstream(config / "user-dirs.dirs") << c.file;
        EnvironmentScope scope(Variables { { "XDG_CONFIG_HOME", config.path().string() }, { "HOME", "/home/someone" } });
        EXPECT_EQ(UserFolders::pictures(), std::optional<std::filesystem::path>(c.expected)) << c.name;
    }
}

TEST(UserFolders, DownloadsAreTheVariableElseNamedInTheUserDirsFileElseUnderTheHome)
{
    testsupport::ScratchFolder config("user-dirs");
    // The cases set this order: an absolute XDG_DOWNLOAD_DIR variable first, then the file's
    // XDG_DOWNLOAD_DIR line, then /home/someone/Downloads. A relative variable is skipped, and a
    // pictures line never counts.
    struct {
        const char* name;
        std::optional<std::string> variable;
        const char* file;
        std::filesystem::path expected;
    } cases[] = {
        { "nothing named", std::nullopt, nullptr, "/home/someone/Downloads" },
        { "named in the file", std::nullopt, "XDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n", "/home/someone/Téléchargements" },
        { "the variable wins", "/srv/incoming", "XDG_DOWNLOAD_DIR=\"$HOME/Other\"\n", "/srv/incoming" },
        { "relative variable is ignored", "incoming", "XDG_DOWNLOAD_DIR=\"/media/downloads\"\n", "/media/downloads" },
        { "the pictures line is not the downloads", std::nullopt, "XDG_PICTURES_DIR=\"/media/pictures\"\n", "/home/someone/Downloads" },
    };
    for (auto& c : cases) {
        std::filesystem::remove(config / "user-dirs.dirs");
        if (c.file)
            std::ofstream(config / "user-dirs.dirs") << c.file;
        EnvironmentScope scope(Variables { { "XDG_CONFIG_HOME", config.path().string() }, { "HOME", "/home/someone" }, { "XDG_DOWNLOAD_DIR", c.variable } });
        EXPECT_EQ(UserFolders::downloads(), std::optional<std::filesystem::path>(c.expected)) << c.name;
    }
}

// Each app's data, cache and Library folders are named by its bundle identifier, with the same
// mapping as its defaults file: one folder right under each home, never shared by two
// identifiers, never a way out of the home. Both web-data wipes of the older systems read the
// Library folder.
TEST(UserFolders, EachAppHasItsOwnFoldersNamedByItsIdentifier)
{
    testsupport::ScratchFolder bundle("app-folders-bundle");
    // Absolute data and cache variables make the expected folders /data/name and /cache/name.
    EnvironmentScope scope(Variables { { "XDG_DATA_HOME", "/data" }, { "XDG_CACHE_HOME", "/cache" } });
    // At 308 characters this identifier is over the 200-character limit checked below. Adding b
    // gives a second long identifier whose folder must still differ.
    const std::string longIdentifier = "com." + std::string(300, 'a') + ".app";
    // Per the cases, an empty identifier becomes siteshell. A leading dot, a slash, a space and an
    // underscore are each escaped as _ plus two hex digits, which keeps a b and a_20b apart. Each
    // byte of a non-ASCII character is escaped on its own.
    struct {
        std::string identifier;
        std::string name; // empty: the hashed form of a long identifier, checked for its limits
    } cases[] = {
        { "com.example.app", "com.example.app" },
        { "com.Example-2.app", "com.Example-2.app" },
        { "", "siteshell" },
        { "siteshell.other", "siteshell.other" },
        { "..", "_2E." },
        { ".hidden", "_2Ehidden" },
        { "com/example", "com_2Fexample" },
        { "../../etc", "_2E._2F.._2Fetc" },
        { "a b", "a_20b" },
        { "a_20b", "a_5F20b" },
        { "com.例子.app", "com._E4_BE_8B_E5_AD_90.app" },
        { longIdentifier, "" },
        { longIdentifier + "b", "" },
    };
    // Every data folder must be new; insert returning false means two identifiers share one
    // folder.
    std::set<std::filesystem::path> seen;
    for (auto& c : cases) {
        std::ofstream(bundle / "Info.plist") << "<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>" << c.identifier << "</string></dict></plist>";
        base::Bundle::setMainBundle(bundle.path());
        auto data = UserFolders::appDataDirectory();
        auto cache = UserFolders::appCacheDirectory();
        ASSERT_TRUE(data && cache) << c.identifier;
        auto name = data->filename().string();
        if (!c.name.empty()) {
            EXPECT_EQ(name, c.name) << c.identifier;
        }
        EXPECT_LE(name.size(), 200u) << c.identifier;
        EXPECT_EQ(*data, std::filesystem::path("/data") / name) << c.identifier;
        EXPECT_EQ(*cache, std::filesystem::path("/cache") / name) << c.identifier;
        EXPECT_EQ(UserFolders::libraryDirectory(), std::optional<std::filesystem::path>(*data / "Library")) << c.identifier;
        // Passing the identifier directly must give the same folder as reading it from the main
        // bundle.
        EXPECT_EQ(UserFolders::appDataDirectory(c.identifier), data) << c.identifier;
        EXPECT_TRUE(seen.insert(*data).second) << c.identifier << " shares " << *data;
    }
}

} // namespace
