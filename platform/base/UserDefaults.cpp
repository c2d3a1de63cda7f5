#include "base/UserDefaults.h"

#include "base/Log.h"

#include "base/Bundle.h"
#include "base/UserFolders.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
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

void UserDefaults::setStandardFile(std::filesystem::path file)
{
    standardInstance() = std::make_unique<UserDefaults>(std::move(file));
}

std::filesystem::path UserDefaults::fileForBundleIdentifier(std::string_view identifier)
{
    // Never a folder other accounts share: without a home the defaults stay in memory.
    auto root = UserFolders::configHome();
    if (!root)
        return {};
    // The identifier names a file: keep it to one plain path component.
    std::string name;
    for (char c : identifier)
        name += (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_') ? c : '_';
    if (name.empty() || name == "." || name == "..")
        name = "siteshell";
    return *root / "siteshell" / (name + ".json");
}

UserDefaults::UserDefaults(std::filesystem::path file)
    : m_file(std::move(file))
{
    if (m_file.empty())
        return;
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
    ::close(fd);
    if (synced && m_unreadable)
        keepUnreadableFileAside();
    if (!synced || ::rename(temporary.data(), m_file.c_str()) != 0) {
        ::unlink(temporary.data());
        log("UserDefaults: cannot replace " + m_file.string());
        return false;
    }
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
