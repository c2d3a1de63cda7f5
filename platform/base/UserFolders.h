// The user's own folders, read one way for every reader so that two of them never disagree on
// where the app's files lie. A folder variable counts only when it holds an absolute path; else
// the folder is its usual place under the home folder ($HOME when absolute, else the account's
// home in the password database). Without any home there is no folder: never the current one,
// which may be shared with other accounts.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace base {

class UserFolders {
public:
    static std::optional<std::filesystem::path> home();
    static std::optional<std::filesystem::path> configHome(); // $XDG_CONFIG_HOME, else ~/.config
    static std::optional<std::filesystem::path> dataHome(); // $XDG_DATA_HOME, else ~/.local/share
    static std::optional<std::filesystem::path> cacheHome(); // $XDG_CACHE_HOME, else ~/.cache
    // The pictures folder named in the config home's user-dirs.dirs, else ~/Pictures.
    static std::optional<std::filesystem::path> pictures();
    // Where downloads go: $XDG_DOWNLOAD_DIR when absolute, else the folder named in
    // user-dirs.dirs, else ~/Downloads.
    static std::optional<std::filesystem::path> downloads();

    // Each app keeps its own data, as each app on a phone has its own container: one folder
    // under the data home and one under the cache home, named by the bundle identifier with the
    // same injective mapping as the defaults file (an app without an identifier takes
    // "siteshell", as its defaults do). Two identifiers never share a folder. Nothing without
    // those homes.
    static std::string appFolderName(std::string_view bundleIdentifier);
    static std::optional<std::filesystem::path> appDataDirectory(std::string_view bundleIdentifier);
    static std::optional<std::filesystem::path> appCacheDirectory(std::string_view bundleIdentifier);
    // The same for the main bundle.
    static std::optional<std::filesystem::path> appDataDirectory();
    static std::optional<std::filesystem::path> appCacheDirectory();

    // The app's Library folder, where web views of the older systems keep their cookies and
    // website data: "Library" in the app's data folder.
    static std::optional<std::filesystem::path> libraryDirectory();
};

} // namespace base
