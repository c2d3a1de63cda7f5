/*
 * Resolves the user's folders from environment variables, the password database and
 * user-dirs.dirs. Every folder goes through home(): a folder variable is taken only when it starts
 * with '/', else a usual relative path is joined to home, and without a home the answer is
 * nullopt. The named folders (pictures, downloads) reread user-dirs.dirs on each call, and the
 * last matching line wins. App folders join the data or cache home with the name
 * fileNameForIdentifier gives the bundle identifier, an empty one replaced by "siteshell".
 */
#include "base/UserFolders.h"

#include "base/Bundle.h"
#include "base/IdentifierNames.h"

#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace base {

namespace {

std::optional<std::filesystem::path> absoluteVariable(const char* name)
{
    // A set but relative value such as "config" counts as unset, so no folder ever depends on the
    // current directory.
    const char* value = std::getenv(name);
    if (!value || *value != '/')
        return std::nullopt;
    return std::filesystem::path(value);
}

std::optional<std::filesystem::path> underHome(const char* variable, std::filesystem::path usual)
{
    if (auto folder = absoluteVariable(variable))
        return folder;
    // The variable wins even when there is no home; only the fallback needs one.
    if (auto home = UserFolders::home())
        return *home / usual;
    return std::nullopt;
}

// One line of user-dirs.dirs: XDG_PICTURES_DIR="$HOME/Pictures" or an absolute path in quotes.
std::optional<std::filesystem::path> userDirectoryLine(std::string_view line, std::string_view key, const std::filesystem::path& home)
{
    // Leading blanks are skipped; an empty line, or one of blanks only, names nothing.
    auto start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos)
        return std::nullopt;
    line.remove_prefix(start);
    // The key must be followed at once by '=', since find('=') must return 0: for
    // XDG_PICTURES_DIR, both "XDG_PICTURES_DIRS=..." and "XDG_PICTURES_DIR =..." are rejected.
    if (!line.starts_with(key) || line.substr(key.size()).find('=') != 0)
        return std::nullopt;
    line.remove_prefix(key.size() + 1);
    // There must be an opening quote and at least one more character, because the closing quote is
    // searched from index 1.
    if (line.size() < 2 || line.front() != '"')
        return std::nullopt;
    auto close = line.find('"', 1);
    if (close == std::string_view::npos)
        return std::nullopt;
    std::string_view value = line.substr(1, close - 1);
    constexpr std::string_view homePrefix = "$HOME";
    // $HOME counts only as a whole word: "$HOME/Pictures" gives home/Pictures and "$HOME" alone
    // gives home, while "$HOMEX" falls through and, not starting with '/', is rejected.
    if (value.starts_with(homePrefix) && (value.size() == homePrefix.size() || value[homePrefix.size()] == '/')) {
        value.remove_prefix(homePrefix.size());
        // Leading slashes are dropped so that home / value does not turn into an absolute path
        // that replaces home: "$HOME//Pics" still gives home/Pics.
        while (value.starts_with('/'))
            value.remove_prefix(1);
        return value.empty() ? home : home / value;
    }
    if (value.starts_with('/'))
        return std::filesystem::path(value);
    return std::nullopt;
}

} // namespace

std::optional<std::filesystem::path> UserFolders::home()
{
    if (auto home = absoluteVariable("HOME"))
        return home;
    // The password entry is used only when its home directory is absolute.
    if (const struct passwd* account = ::getpwuid(::getuid()); account && account->pw_dir && *account->pw_dir == '/')
        return std::filesystem::path(account->pw_dir);
    return std::nullopt;
}

std::optional<std::filesystem::path> UserFolders::configHome()
{
    return underHome("XDG_CONFIG_HOME", ".config");
}

std::optional<std::filesystem::path> UserFolders::dataHome()
{
    return underHome("XDG_DATA_HOME", std::filesystem::path(".local") / "share");
}

std::optional<std::filesystem::path> UserFolders::cacheHome()
{
    return underHome("XDG_CACHE_HOME", ".cache");
}

// The folder that user-dirs.dirs names under `key`, else `usual` under the home folder.
static std::optional<std::filesystem::path> namedUserDirectory(std::string_view key, const char* usual)
{
    auto homeFolder = UserFolders::home();
    // Without a home nothing is returned, even when user-dirs.dirs names an absolute folder,
    // because the file is not read at all.
    if (!homeFolder)
        return std::nullopt;
    if (auto config = UserFolders::configHome()) {
        // A missing or unreadable file leaves the stream failed, the loop reads no line, and the
        // usual folder under home is used.
        std::ifstream file(*config / "user-dirs.dirs");
        std::optional<std::filesystem::path> named;
        for (std::string line; std::getline(file, line);) {
            // The last line that names the folder wins, as when the file is read by a shell.
            if (auto folder = userDirectoryLine(line, key, *homeFolder))
                named = folder;
        }
        if (named)
            return named;
    }
    return *homeFolder / usual;
}

std::optional<std::filesystem::path> UserFolders::pictures()
{
    return namedUserDirectory("XDG_PICTURES_DIR", "Pictures");
}

std::optional<std::filesystem::path> UserFolders::downloads()
{
    // A session that read user-dirs.dirs into its environment, or that names the folder itself.
    if (auto folder = absoluteVariable("XDG_DOWNLOAD_DIR"))
        return folder;
    return namedUserDirectory("XDG_DOWNLOAD_DIR", "Downloads");
}

std::string UserFolders::appFolderName(std::string_view bundleIdentifier)
{
    // An empty identifier is replaced by "siteshell", so an app without an identifier still gets a
    // folder name of its own.
    return fileNameForIdentifier(bundleIdentifier.empty() ? std::string_view("siteshell") : bundleIdentifier);
}

std::optional<std::filesystem::path> UserFolders::appDataDirectory(std::string_view bundleIdentifier)
{
    auto data = dataHome();
    if (!data)
        return std::nullopt;
    return *data / appFolderName(bundleIdentifier);
}

std::optional<std::filesystem::path> UserFolders::appCacheDirectory(std::string_view bundleIdentifier)
{
    auto cache = cacheHome();
    if (!cache)
        return std::nullopt;
    return *cache / appFolderName(bundleIdentifier);
}

std::optional<std::filesystem::path> UserFolders::appDataDirectory()
{
    return appDataDirectory(Bundle::mainBundle().bundleIdentifier());
}

std::optional<std::filesystem::path> UserFolders::appCacheDirectory()
{
    return appCacheDirectory(Bundle::mainBundle().bundleIdentifier());
}

std::optional<std::filesystem::path> UserFolders::libraryDirectory()
{
    // Built on the main bundle's data folder, so it is nullopt whenever the data home is.
    auto data = appDataDirectory();
    if (!data)
        return std::nullopt;
    return *data / "Library";
}

} // namespace base
