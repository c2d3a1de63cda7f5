// An address read once, so that every reader agrees on its scheme, host and port: the scheme and
// the host in lower case, an IPv6 literal with its brackets, the user information set apart from
// the host, the port as a number. Percent-decoding gives UTF-8 text or says that it could not.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace base {

class URL {
public:
    // Nothing when the text has no scheme ("letters:" first), when an authority's IPv6 literal is
    // not closed, or when its port is no number from 0 to 65535.
    static std::optional<URL> parse(std::string_view address);

    // The decoded text; nothing when an escape is not "%" and two hexadecimal digits or when the
    // decoded bytes are no UTF-8 text.
    static std::optional<std::string> percentDecoded(std::string_view text);
    // The value of a hexadecimal digit of an escape; -1 for any other character.
    static int hexDigitValue(char);

    const std::string& scheme() const { return m_scheme; } // lower case, without the ":"
    bool hasAuthority() const { return m_hasAuthority; } // "//" follows the scheme
    const std::string& user() const { return m_user; } // as written, before the last "@"
    const std::string& host() const { return m_host; } // lower case; "[::1]" for an IPv6 literal; empty when none
    std::optional<std::uint16_t> port() const { return m_port; }
    const std::string& path() const { return m_path; } // as written
    const std::optional<std::string>& query() const { return m_query; } // after "?", as written
    const std::optional<std::string>& fragment() const { return m_fragment; } // after "#", as written

    bool isWeb() const { return isWebScheme(m_scheme); }

    // The scheme of an address in lower case, without the ":"; empty when the text does not begin
    // with one (a letter, then letters, digits, "+", "-" or ".", then ":"). Only the scheme is
    // read, so an address whose rest is no address still has one.
    static std::string schemeOf(std::string_view address);
    // The host of an address as a bar or a panel's title names it (no user, no port, lower case);
    // empty when the address cannot be read or names none.
    static std::string hostOf(std::string_view address);
    // A scheme name as schemeOf reads it from an address (lower case); empty when the name is
    // no scheme. For tables of schemes that addresses are looked up in.
    static std::string schemeNamed(std::string_view name);
    // "http" or "https", in any case.
    static bool isWebScheme(std::string_view scheme);

    // The address read as a loadable web address, nothing when it is none. A loadable web address
    // is absolute http or https, names a host and, when it names a port, one from 0 to 65535.
    // The engine drops surrounding spaces and control characters and every tab and line break
    // before it reads an address, and so does this rule; a host with any other space or control
    // character, an escape or a character that cannot stand in a host ("<>[\\]^|") is none, nor is
    // an authority with a backslash, which the engine would read as the end of the host.
    static std::optional<URL> loadableWebAddress(std::string_view text);
    // The text as the engine reads an address: without the spaces and control characters around
    // it and without any tab or line break in it.
    static std::string withoutDroppedCharacters(std::string_view text);

private:
    std::string m_scheme;
    bool m_hasAuthority { false };
    std::string m_user;
    std::string m_host;
    std::optional<std::uint16_t> m_port;
    std::string m_path;
    std::optional<std::string> m_query;
    std::optional<std::string> m_fragment;
};

// Whether the text is a loadable web address (URL::loadableWebAddress): the one rule every page,
// the lookup of the home address and the start use before they load or keep an address.
inline bool isLoadableWebAddress(std::string_view text)
{
    return URL::loadableWebAddress(text).has_value();
}

} // namespace base
