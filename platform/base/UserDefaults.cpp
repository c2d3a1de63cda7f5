#include "base/UserDefaults.h"

#include "base/Log.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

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
    std::filesystem::path root;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        root = config;
    else if (const char* home = std::getenv("HOME"); home && *home)
        root = std::filesystem::path(home) / ".config";
    else
        root = std::filesystem::temp_directory_path();
    // The identifier names a file: keep it to one plain path component.
    std::string name;
    for (char c : identifier)
        name += (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_') ? c : '_';
    if (name.empty() || name == "." || name == "..")
        name = "siteshell";
    return root / "siteshell" / (name + ".json");
}

UserDefaults::UserDefaults(std::filesystem::path file)
    : m_file(std::move(file))
{
    std::ifstream in(m_file, std::ios::binary);
    if (!in)
        return;
    std::stringstream buffer;
    buffer << in.rdbuf();
    auto parsed = json::parse(buffer.str());
    if (parsed && parsed->is_object())
        m_standard = parsed->get<Json::object_t>();
    else
        log("UserDefaults: ignoring unreadable file " + m_file.string());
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
    std::error_code error;
    std::filesystem::create_directories(m_file.parent_path(), error);
    auto temporary = m_file;
    temporary += ".tmp";
    std::string text = Json(m_standard).dump(2);
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        log("UserDefaults: cannot write " + temporary.string());
        return false;
    }
    size_t written = 0;
    while (written < text.size()) {
        ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n <= 0) {
            ::close(fd);
            ::unlink(temporary.c_str());
            log("UserDefaults: write failed for " + temporary.string());
            return false;
        }
        written += static_cast<size_t>(n);
    }
    bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced || ::rename(temporary.c_str(), m_file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        log("UserDefaults: cannot replace " + m_file.string());
        return false;
    }
    return true;
}

} // namespace base
