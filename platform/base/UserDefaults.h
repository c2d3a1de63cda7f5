#pragma once

// Small persistent state of the app: a standard domain kept on disk as one JSON file per bundle
// identifier, and a registration domain that lives only as long as the process and answers
// when the standard one is silent.
#include "base/Json.h"

#include <filesystem>
#include <memory>
#include <string_view>

namespace base {

class UserDefaults {
public:
    static UserDefaults& standardUserDefaults();
    // Points the standard defaults at a file (tests, or a bundle chosen at start); the file is
    // read at once when it exists.
    static void setStandardFile(std::filesystem::path);
    // The file the standard defaults of a bundle identifier live in, under the user's config
    // directory ($XDG_CONFIG_HOME, else ~/.config).
    static std::filesystem::path fileForBundleIdentifier(std::string_view identifier);

    Json objectForKey(std::string_view key) const;      // null when absent in both domains
    bool boolForKey(std::string_view key) const;
    std::string stringForKey(std::string_view key) const; // empty when absent or not a string
    void setObject(Json value, std::string_view key);
    void setBool(bool value, std::string_view key) { setObject(value, key); }
    void removeObjectForKey(std::string_view key);
    void registerDefaults(const Json::object_t&);
    bool synchronize();                                  // atomic write: temp file, fsync, rename

    const std::filesystem::path& file() const { return m_file; }

    explicit UserDefaults(std::filesystem::path file);

private:
    std::filesystem::path m_file;
    Json::object_t m_standard;
    Json::object_t m_registered;
};

} // namespace base
