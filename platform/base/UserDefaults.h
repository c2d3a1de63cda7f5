#pragma once

// Small persistent state of the app: a standard domain kept on disk as one JSON file per bundle
// identifier, and a registration domain that lives only as long as the process and answers
// when the standard one is silent.
#include "base/Json.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

namespace base {

class UserDefaults {
public:
    static UserDefaults& standardUserDefaults();
    // Points the standard defaults at a file (tests, or a bundle chosen at start); the file is
    // read at once when it exists.
    static void setStandardFile(std::filesystem::path, std::filesystem::path earlierFile = {});
    // The file the standard defaults of a bundle identifier live in, under the user's config
    // folder (base::UserFolders::configHome). Empty when there is no home at all: such defaults
    // live in memory only. Different identifiers never share a file (base/IdentifierNames.h).
    static std::filesystem::path fileForBundleIdentifier(std::string_view identifier);
    // Where earlier versions kept the defaults of the identifier: read when the file above does
    // not exist yet, so nothing stored before is lost; the next write goes to the new file.
    static std::filesystem::path earlierFileForBundleIdentifier(std::string_view identifier);

    Json objectForKey(std::string_view key) const; // null when absent in both domains
    bool boolForKey(std::string_view key) const;
    std::string stringForKey(std::string_view key) const; // empty when absent or not a string
    void setObject(Json value, std::string_view key);
    void setBool(bool value, std::string_view key) { setObject(value, key); }
    void removeObjectForKey(std::string_view key);
    void registerDefaults(const Json::object_t&);
    // Atomic write: a temporary file of its own (mkstemp) in the target folder, fsync, rename.
    // A file that could not be read at start is kept aside under a suffixed name first. When
    // the file already holds exactly these defaults (as read, or as last written) nothing is
    // written: the app asks at every launch, mostly with nothing new to store.
    bool synchronize();

    // A defaults file above this size is not read (and is kept aside at the next write).
    static constexpr size_t maximumFileSize = 16 << 20;

    const std::filesystem::path& file() const { return m_file; }

    // `earlierFile` is read instead of `file` while `file` does not exist. Temporary files
    // that writers of `file` killed mid-write left behind are removed.
    explicit UserDefaults(std::filesystem::path file, const std::filesystem::path& earlierFile = {});

    // A temporary file is taken as left behind once no writer holds it and it is this old.
    static constexpr auto staleTemporaryFileAge = std::chrono::seconds(10);

private:
    std::filesystem::path m_file;
    Json::object_t m_standard;
    Json::object_t m_registered;
    // What the file holds, once read or written by this object.
    std::optional<Json::object_t> m_onDisk;
    bool m_unreadable { false };

    void read(const std::filesystem::path&);
    void removeStaleTemporaryFiles();
    void keepUnreadableFileAside();
};

} // namespace base
