#include "base/DownloadNames.h"

namespace base {

namespace {

    // Bytes of a file name on the usual file systems, with room for " (9999)".
    constexpr size_t maximumNameBytes = 255 - 7;
    constexpr unsigned maximumNumber = 9999;

    // The longest start of `text` within `bytes`, ending on a character boundary.
    std::string_view cutAtCharacter(std::string_view text, size_t bytes)
    {
        if (text.size() <= bytes)
            return text;
        size_t end = bytes;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
        return text.substr(0, end);
    }

    // Where the extension starts ("." included); the name's size when it has none. A leading
    // dot starts no extension.
    size_t extensionStart(std::string_view name)
    {
        auto dot = name.rfind('.');
        return dot == std::string_view::npos || dot == 0 ? name.size() : dot;
    }

} // namespace

std::string downloadFileName(std::string_view suggested)
{
    if (auto slash = suggested.find_last_of("/\\"); slash != std::string_view::npos)
        suggested.remove_prefix(slash + 1);
    std::string name;
    for (char c : suggested)
        name += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '_' : c;
    while (!name.empty() && (name.back() == ' ' || name.back() == '.'))
        name.pop_back();
    if (name.empty() || name.find_first_not_of('.') == std::string::npos)
        return "download";
    if (name.size() > maximumNameBytes) {
        std::string_view whole(name);
        size_t dot = extensionStart(whole);
        std::string_view extension = whole.substr(dot);
        if (extension.size() > maximumNameBytes / 2)
            extension = {};
        name = std::string(cutAtCharacter(whole.substr(0, dot), maximumNameBytes - extension.size())) + std::string(extension);
    }
    return name;
}

std::string numberedFileName(std::string_view name, unsigned n)
{
    if (n == 0)
        return std::string(name);
    size_t dot = extensionStart(name);
    return std::string(name.substr(0, dot)) + " (" + std::to_string(n) + ")" + std::string(name.substr(dot));
}

std::optional<std::filesystem::path> uniqueDownloadPath(const std::filesystem::path& folder, std::string_view suggested,
    const std::function<bool(const std::filesystem::path&)>& taken)
{
    const std::string name = downloadFileName(suggested);
    for (unsigned n = 0; n <= maximumNumber; ++n) {
        auto path = folder / numberedFileName(name, n);
        if (!taken(path))
            return path;
    }
    return std::nullopt;
}

} // namespace base
