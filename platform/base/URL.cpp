#include "base/URL.h"

#include "base/UTF8.h"

#include <algorithm>
#include <cctype>

namespace base {

namespace {

std::string lowercased(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

bool isSchemeCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

// "digits" from 0 to 65535; nothing for anything else.
std::optional<std::uint16_t> portNumber(std::string_view text)
{
    if (text.empty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    unsigned value = 0;
    for (char c : text)
        value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

} // namespace

std::optional<URL> URL::parse(std::string_view address)
{
    auto colon = address.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(address.front()))
        || !std::all_of(address.begin(), address.begin() + colon, isSchemeCharacter))
        return std::nullopt;

    URL url;
    url.m_scheme = lowercased(address.substr(0, colon));
    std::string_view rest = address.substr(colon + 1);

    if (rest.starts_with("//")) {
        url.m_hasAuthority = true;
        rest.remove_prefix(2);
        auto authorityEnd = rest.find_first_of("/?#");
        std::string_view authority = rest.substr(0, authorityEnd);
        rest = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);

        if (auto at = authority.rfind('@'); at != std::string_view::npos) {
            url.m_user = authority.substr(0, at);
            authority.remove_prefix(at + 1);
        }
        std::string_view host;
        std::string_view afterHost;
        if (authority.starts_with('[')) {
            // An IPv6 literal keeps its colons and its brackets.
            auto close = authority.find(']');
            if (close == std::string_view::npos)
                return std::nullopt;
            host = authority.substr(0, close + 1);
            afterHost = authority.substr(close + 1);
            if (!afterHost.empty() && afterHost.front() != ':')
                return std::nullopt;
        } else {
            auto portStart = authority.find(':');
            host = authority.substr(0, portStart);
            afterHost = portStart == std::string_view::npos ? std::string_view() : authority.substr(portStart);
        }
        // "host:" names no port, as "host" does.
        if (afterHost.size() > 1) {
            url.m_port = portNumber(afterHost.substr(1));
            if (!url.m_port)
                return std::nullopt;
        }
        url.m_host = lowercased(host);
    }

    auto fragmentStart = rest.find('#');
    if (fragmentStart != std::string_view::npos) {
        url.m_fragment = std::string(rest.substr(fragmentStart + 1));
        rest = rest.substr(0, fragmentStart);
    }
    auto queryStart = rest.find('?');
    if (queryStart != std::string_view::npos) {
        url.m_query = std::string(rest.substr(queryStart + 1));
        rest = rest.substr(0, queryStart);
    }
    url.m_path = rest;
    return url;
}

int URL::hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::string> URL::percentDecoded(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        if (i + 2 >= text.size())
            return std::nullopt;
        int high = hexDigitValue(text[i + 1]);
        int low = hexDigitValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    if (!isValidUTF8(decoded))
        return std::nullopt;
    return decoded;
}

} // namespace base
