/*
 * Reads an address in one pass. schemeOf takes the scheme up to the first colon, and parse splits
 * an authority after "//" into user, host and port. parse then cuts the fragment at the first "#"
 * and the query at the first "?" before it, leaving the path. loadableWebAddress adds the engine's
 * dropped characters and host rules on top of parse, and percentDecoded turns escapes back into
 * UTF-8 text.
 */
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
    // More than five digits is refused before summing, so the value cannot overflow. "080" gives
    // 80, while "65536" passes this check and is refused below.
    if (text.empty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    unsigned value = 0;
    for (char c : text)
        value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

bool isSpaceOrControl(char c)
{
    // Bytes from 0x80 up are neither, so the UTF-8 letters of an international host pass.
    return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f;
}

// A host name, an IPv4 address or an IPv6 literal in brackets; letters beyond ASCII stand for an
// international name.
bool isHost(std::string_view host)
{
    if (host.empty())
        return false;
    if (host.front() == '[') {
        // For "[::1]" the literal is "::1": it needs a colon and may hold only hexadecimal digits,
        // colons and dots, and the closing bracket is checked separately.
        std::string_view literal = host.substr(1, host.size() - 2);
        return host.back() == ']' && literal.find(':') != std::string_view::npos
            && std::all_of(literal.begin(), literal.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.'; });
    }
    // Any other host passes unless it holds a space, a control byte or one of the listed
    // characters, where "%" keeps escaped hosts out.
    return std::none_of(host.begin(), host.end(), [](char c) { return isSpaceOrControl(c) || std::string_view("%<>[\\]^|").find(c) != std::string_view::npos; });
}

} // namespace

std::string URL::withoutDroppedCharacters(std::string_view text)
{
    // Only the ends are trimmed of every byte up to 0x20; inside, just tab, line feed and carriage
    // return go, so " a\tb c\n" becomes "ab c".
    auto surrounding = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!text.empty() && surrounding(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && surrounding(text.back()))
        text.remove_suffix(1);
    std::string kept;
    kept.reserve(text.size());
    for (char c : text) {
        if (c != '\t' && c != '\n' && c != '\r')
            kept += c;
    }
    return kept;
}

std::string URL::schemeOf(std::string_view address)
{
    auto colon = address.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(address.front()))
        || !std::all_of(address.begin(), address.begin() + colon, isSchemeCharacter))
        return {};
    return lowercased(address.substr(0, colon));
}

std::string URL::hostOf(std::string_view address)
{
    auto url = parse(address);
    return url ? url->host() : std::string();
}

std::string URL::schemeNamed(std::string_view name)
{
    // Appending ":" lets the name pass the same rule, so "Web+Foo" gives "web+foo" and "a b" gives
    // nothing.
    return schemeOf(std::string(name) + ":");
}

bool URL::isWebScheme(std::string_view scheme)
{
    const std::string lower = lowercased(scheme);
    return lower == "http" || lower == "https";
}

std::optional<URL> URL::loadableWebAddress(std::string_view text)
{
    // The text is parsed after the engine's dropped characters are removed, so this rule and the
    // engine see the same host.
    auto url = parse(withoutDroppedCharacters(text));
    if (!url || !url->isWeb() || !url->hasAuthority() || !isHost(url->host()))
        return std::nullopt;
    if (std::any_of(url->user().begin(), url->user().end(), [](char c) { return isSpaceOrControl(c) || c == '\\'; }))
        return std::nullopt;
    return url;
}

std::optional<URL> URL::parse(std::string_view address)
{
    std::string scheme = schemeOf(address);
    if (scheme.empty())
        return std::nullopt;

    URL url;
    // The lower-cased scheme has as many bytes as the text it came from, so its size is the index
    // of the colon.
    const auto colon = scheme.size();
    url.m_scheme = std::move(scheme);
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
            // After "]" only a port may follow, so "[::1]x" is refused.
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

    // The fragment is cut first, so "/p#a?b" has the fragment "a?b" and no query.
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
        // An escape needs two characters after "%": "%4" at the end fails, and "%41" gives "A".
        if (i + 2 >= text.size())
            return std::nullopt;
        int high = hexDigitValue(text[i + 1]);
        int low = hexDigitValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // The check runs on the whole result, so "%C3%A9" decodes to "é" while "%FF" alone is refused.
    if (!isValidUTF8(decoded))
        return std::nullopt;
    return decoded;
}

} // namespace base
