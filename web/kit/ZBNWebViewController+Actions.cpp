// The kit page's items and actions: the one action table of the pages, read with the kit page's
// difference, and the handlers it reaches.
#include "web/kit/ZBNWebViewController.h"

#include "base/Log.h"
#include "base/UTF8.h"

#include <algorithm>
#include <cctype>

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Whether the text can stand as an address the system opens: a scheme, a colon and the rest,
// all of it printable ASCII without spaces.
bool makesURL(std::string_view text)
{
    auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text.front())))
        return false;
    auto isSchemeChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'; };
    if (!std::all_of(text.begin(), text.begin() + static_cast<long>(colon), isSchemeChar))
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

} // namespace

std::optional<std::string> ZBNWebViewController::percentDecoded(std::string_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            bytes += text[i];
            continue;
        }
        int high = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
        int low = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
    }
    if (!base::isValidUTF8(bytes))
        return std::nullopt;
    return bytes;
}

std::optional<std::string> ZBNWebViewController::systemBrowserAddress(std::string_view text)
{
    auto decoded = percentDecoded(text);
    if (!decoded) {
        base::log("@systemBrowser| address not opened: its escapes give no UTF-8 text");
        return std::nullopt;
    }
    if (!makesURL(*decoded)) {
        base::log("@systemBrowser| address not opened: \"" + *decoded + "\" is no URL");
        return std::nullopt;
    }
    return decoded;
}
