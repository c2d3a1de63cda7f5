/*
 * Picks the path a download is saved under and reports how it ended. choose checks that the
 * download folder is writable, gets a unique name from base::uniqueDownloadPath and records the
 * path in a process-wide set. saved and failed drop the path from that set, log the outcome and
 * show it in the progress overlay.
 */
#include "wk/Downloads.h"

#include "base/DownloadNames.h"
#include "base/Log.h"
#include "base/UserFolders.h"
#include "ui/ProgressOverlay.h"

#include <cerrno>
#include <cstring>
#include <set>
#include <system_error>
#include <unistd.h>

namespace wk {

namespace {

    // Paths handed out by choose and not yet reported saved or failed.
    std::set<std::filesystem::path>& claimed()
    {
        static std::set<std::filesystem::path> paths;
        return paths;
    }

    // Empty when the folder is there, or made, and this process may write in it; else why not.
    std::string unwritableReason(const std::filesystem::path& folder)
    {
        // The error_code overloads turn a failure into reason text instead of throwing.
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error)
            return folder.string() + ": " + error.message();
        // Checked separately, so a path that exists but is not a folder is reported as not a
        // directory.
        if (!std::filesystem::is_directory(folder, error))
            return folder.string() + ": " + std::make_error_code(std::errc::not_a_directory).message();
        // Creating a file in a folder needs both write and search permission on it.
        if (::access(folder.c_str(), W_OK | X_OK) != 0)
            return folder.string() + ": " + std::strerror(errno);
        return {};
    }

} // namespace

Downloads::Destination Downloads::choose(std::string_view suggested)
{
    auto folder = base::UserFolders::downloads();
    if (!folder)
        return { {}, "no download folder: the account has no home folder" };
    if (auto reason = unwritableReason(*folder); !reason.empty())
        return { {}, reason };
    auto path = base::uniqueDownloadPath(*folder, suggested, [](const std::filesystem::path& candidate) {
        std::error_code error;
        // A dangling link counts too: writing there would write where it points.
        return claimed().contains(candidate) || std::filesystem::symlink_status(candidate, error).type() != std::filesystem::file_type::not_found;
    });
    if (!path)
        return { {}, folder->string() + ": every name for " + base::downloadFileName(suggested) + " is taken" };
    // Claimed at once, so a second choose before this download ends gets a different name.
    claimed().insert(*path);
    return { *path, {} };
}

void Downloads::saved(const std::filesystem::path& path)
{
    claimed().erase(path);
    base::log("download saved to " + path.string());
    ui::ProgressOverlay::showSuccessWithStatus("已保存 " + path.filename().string());
}

void Downloads::failed(const std::string& where, const std::string& reason)
{
    // `where` may be a name or an address that was never claimed; erasing an absent entry does
    // nothing.
    claimed().erase(where);
    base::log("download failed: " + where + ": " + reason);
    ui::ProgressOverlay::showErrorWithStatus(reason);
}

} // namespace wk
