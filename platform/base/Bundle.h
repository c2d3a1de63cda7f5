#pragma once

// The application bundle: a folder holding the configuration, the property list (Info.plist),
// images and the demo site. Resources are found by name and type.
#include "base/Json.h"

#include <filesystem>
#include <optional>
#include <string_view>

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

    // The property list as a JSON object (empty object when there is none).
    const Json& infoDictionary() const;
    Json objectForInfoDictionaryKey(std::string_view key) const;
    std::string bundleIdentifier() const;

private:
    std::filesystem::path m_root;
    mutable std::optional<Json> m_info;
};

// Reads an XML property list (dict, array, string, integer, real, true, false, data, date) into
// JSON. Nothing when the text is no property list.
std::optional<Json> parsePropertyList(std::string_view xml);

// Reads a whole file; nothing when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path&);

} // namespace base
