// The names downloads are saved under: the name the site suggests, made safe to be one file in
// the download folder, and made unique there with " (1)", " (2)" before its extension, so a
// download never replaces a file.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace base {

// One file name from what the site suggests: a path keeps its last part, control characters
// become "_", and what names no file ("", ".", "..") becomes "download". A name longer than a
// file name may be is cut at a character boundary, its extension kept.
std::string downloadFileName(std::string_view suggested);

// `name` with " (n)" before its extension ("report.pdf", "report (1).pdf"; ".profile",
// ".profile (1)"); n = 0 is the name itself.
std::string numberedFileName(std::string_view name, unsigned n);

// The first numbered name in `folder` that `taken` does not claim; none when every number up to
// a limit is taken.
std::optional<std::filesystem::path> uniqueDownloadPath(const std::filesystem::path& folder, std::string_view suggested,
    const std::function<bool(const std::filesystem::path&)>& taken);

} // namespace base
