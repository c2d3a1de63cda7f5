// The kit page's items and actions: the one action table of the pages, read with the kit page's
// difference, and the handlers it reaches.
#include "web/kit/ZBNWebViewController.h"

#include "base/Log.h"
#include "base/URL.h"

#include <algorithm>

namespace {

// Whether the text can stand as an address the system opens: a URL with a scheme, all of it
// printable ASCII without spaces.
bool makesURL(std::string_view text)
{
    return base::URL::parse(text) && std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

} // namespace

std::optional<std::string> ZBNWebViewController::systemBrowserAddress(std::string_view text)
{
    auto decoded = base::URL::percentDecoded(text);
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
