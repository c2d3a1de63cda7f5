#include "base/UserDefaults.h"

#include "base/Log.h"

#include "base/Bundle.h"
#include "base/IdentifierNames.h"
#include "base/UserFolders.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace base {

static std::unique_ptr<UserDefaults>& standardInstance()
{
    static std::unique_ptr<UserDefaults> instance;
    return instance;
}

UserDefaults& UserDefaults::standardUserDefaults()
{
    auto& instance = standardInstance();
    if (!instance)
        instance = std::make_unique<UserDefaults>(fileForBundleIdentifier("siteshell"));
    return *instance;
}

void UserDefaults::setStandardFile(std::filesystem::path file, std::filesystem::path earlierFile)
{
    standardInstance() = std::make_unique<UserDefaults>(std::move(file), earlierFile);
}

static std::filesystem::path configFolder()
{
    // Never a folder other accounts share: without a home the defaults stay in memory.
    auto root = UserFolders::configHome();
    if (!root)
        return {};
    return *root / "siteshell";
}

std::filesystem::path UserDefaults::fileForBundleIdentifier(std::string_view identifier)
{
    auto folder = configFolder();
    if (folder.empty())
        return {};
    return folder / (fileNameForIdentifier(identifier) + ".json");
}

std::filesystem::path UserDefaults::earlierFileForBundleIdentifier(std::string_view identifier)
{
    auto folder = configFolder();
    if (folder.empty())
        return {};
    return folder / (earlierFileNameForIdentifier(identifier) + ".json");
}

UserDefaults::UserDefaults(std::filesystem::path file, const std::filesystem::path& earlierFile)
    : m_file(std::move(file))
{
    if (m_file.empty())
        return;
    removeStaleTemporaryFiles();
    std::error_code error;
    bool missing = !std::filesystem::exists(std::filesystem::symlink_status(m_file, error));
    if (missing && !earlierFile.empty() && earlierFile != m_file) {
        // Nothing is marked as on disk: the first write creates the new file.
        auto read = readRegularFile(earlierFile, maximumFileSize);
        if (auto* text = std::get_if<std::string>(&read)) {
            if (auto parsed = json::parse(*text); parsed && parsed->is_object()) {
                m_standard = parsed->get<Json::object_t>();
                log("UserDefaults: read the defaults of " + earlierFile.string() + "; they are written to " + m_file.string() + " from now on");
                return;
            }
        }
    }
    auto read = readRegularFile(m_file, maximumFileSize);
    if (auto* problem = std::get_if<FileReadProblem>(&read)) {
        if (problem->kind != FileReadProblem::Kind::Missing) {
            m_unreadable = true;
            log("UserDefaults: ignoring " + m_file.string() + ": it " + problem->message);
        }
        return;
    }
    auto parsed = json::parse(std::get<std::string>(read));
    if (parsed && parsed->is_object()) {
        m_standard = parsed->get<Json::object_t>();
        m_onDisk = m_standard;
    } else {
        m_unreadable = true;
        log("UserDefaults: ignoring unreadable file " + m_file.string());
    }
}

void UserDefaults::removeStaleTemporaryFiles()
{
    // A writer killed between making its temporary file and renaming it leaves the file behind.
    // Writers hold a lock on theirs until the rename, so one that nobody holds and that has not
    // changed for a while is left over; a write in progress in another process is never touched.
    const std::string prefix = "." + m_file.filename().string() + ".";
    auto isTemporaryName = [&](const std::string& name) {
        return name.size() == prefix.size() + 6 && name.starts_with(prefix)
            && std::all_of(name.begin() + prefix.size(), name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
    };
    std::error_code error;
    std::filesystem::directory_iterator entries(m_file.parent_path(), error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const auto& path = entries->path();
        std::string name = path.filename().string();
        if (!isTemporaryName(name))
            continue;
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info { };
        bool ours = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::getuid();
        auto modified = std::chrono::system_clock::time_point(std::chrono::seconds(info.st_mtim.tv_sec));
        bool stale = ours && std::chrono::system_clock::now() - modified >= staleTemporaryFileAge && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (stale && ::unlink(path.c_str()) == 0)
            log("UserDefaults: removed " + path.string() + ", left by a write that did not finish");
        ::close(fd);
    }
}

Json UserDefaults::objectForKey(std::string_view key) const
{
    std::string name(key);
    if (auto it = m_standard.find(name); it != m_standard.end())
        return it->second;
    if (auto it = m_registered.find(name); it != m_registered.end())
        return it->second;
    return nullptr;
}

bool UserDefaults::boolForKey(std::string_view key) const
{
    return json::boolValue(objectForKey(key));
}

std::string UserDefaults::stringForKey(std::string_view key) const
{
    return json::stringOr(objectForKey(key));
}

void UserDefaults::setObject(Json value, std::string_view key)
{
    if (value.is_null()) {
        removeObjectForKey(key);
        return;
    }
    m_standard[std::string(key)] = std::move(value);
}

void UserDefaults::removeObjectForKey(std::string_view key)
{
    m_standard.erase(std::string(key));
}

void UserDefaults::registerDefaults(const Json::object_t& defaults)
{
    for (auto& [key, value] : defaults)
        m_registered[key] = value;
}

bool UserDefaults::synchronize()
{
    if (m_file.empty()) {
        log("UserDefaults: no home folder; the defaults are kept for this run only");
        return false;
    }
    std::error_code error;
    if (m_onDisk && *m_onDisk == m_standard && !m_unreadable && std::filesystem::is_regular_file(m_file, error))
        return true;
    std::filesystem::create_directories(m_file.parent_path(), error);
    // A fresh temporary name of our own in the target folder: mkstemp creates it exclusively,
    // so a planted link is never written through and two processes never share one.
    std::string pattern = (m_file.parent_path() / ("." + m_file.filename().string() + ".XXXXXX")).string();
    std::vector<char> temporary(pattern.begin(), pattern.end());
    temporary.push_back('\0');
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        log("UserDefaults: cannot write in " + m_file.parent_path().string());
        return false;
    }
    // Held until the rename, so that a start meanwhile does not take the file as left over.
    ::flock(fd, LOCK_EX);
    std::string text = Json(m_standard).dump(2, ' ', false, Json::error_handler_t::replace);
    size_t written = 0;
    while (written < text.size()) {
        ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            ::unlink(temporary.data());
            log("UserDefaults: write failed for " + m_file.string());
            return false;
        }
        written += static_cast<size_t>(n);
    }
    bool synced = ::fsync(fd) == 0;
    if (synced && m_unreadable)
        keepUnreadableFileAside();
    if (!synced || ::rename(temporary.data(), m_file.c_str()) != 0) {
        ::unlink(temporary.data());
        ::close(fd);
        log("UserDefaults: cannot replace " + m_file.string());
        return false;
    }
    ::close(fd);
    m_onDisk = m_standard;
    return true;
}

void UserDefaults::keepUnreadableFileAside()
{
    // The file that could not be read is kept next to the new one, under a name that says when,
    // rather than replaced: whatever it held may still be recovered by hand.
    m_unreadable = false;
    std::string aside = m_file.string() + ".unreadable-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    if (::rename(m_file.c_str(), aside.c_str()) == 0)
        log("UserDefaults: the unreadable file was kept as " + aside);
}

} // namespace base
