#pragma once

// The application bundle: a folder holding the configuration, the property list (Info.plist),
// images and the demo site. Resources are found by name and type.
#include "base/Json.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace base {

class Bundle {
public:
    static Bundle& mainBundle();
    static void setMainBundle(std::filesystem::path root);

    explicit Bundle(std::filesystem::path root);

    const std::filesystem::path& bundlePath() const { return m_root; }

    // The path of the resource "name.type" (type may be empty), or nothing when it does not
    // exist. Names are relative to the bundle; a name that would leave the bundle ("..",
    // an absolute path) finds nothing.
    std::optional<std::filesystem::path> pathForResource(std::string_view name, std::string_view type = {}) const;

    // The property list as a JSON object (empty object when there is none, or it is larger
    // than maximumPropertyListSize, or no property list).
    static constexpr size_t maximumPropertyListSize = 4 << 20;
    const Json& infoDictionary() const;
    Json objectForInfoDictionaryKey(std::string_view key) const;
    std::string bundleIdentifier() const;

private:
    std::filesystem::path m_root;
    mutable std::optional<Json> m_info;
};

// Reads an XML property list (dict, array, string, integer, real, true, false, data, date) into
// JSON. Nothing when the text is no property list or nests deeper than json::maximumDepth.
std::optional<Json> parsePropertyList(std::string_view xml);

// Files the app reads whole are small; anything larger is refused rather than read.
constexpr size_t defaultMaximumFileSize = 64 << 20;

// Why a whole-file read gave nothing.
struct FileReadProblem {
    enum class Kind { Missing,
        NotAFile,
        TooLarge,
        Unreadable };
    Kind kind;
    std::string message; // "is a directory", "is a FIFO", "is a symbolic link loop", ...
};

// Reads a whole regular file of at most `maximumBytes`. Never blocks on a FIFO or a device:
// those are refused, as are directories and links that lead nowhere.
std::variant<std::string, FileReadProblem> readRegularFile(const std::filesystem::path&, size_t maximumBytes = defaultMaximumFileSize);

// Reads a whole regular file; nothing when it cannot be read (see readRegularFile).
std::optional<std::string> readFile(const std::filesystem::path&, size_t maximumBytes = defaultMaximumFileSize);

} // namespace base
