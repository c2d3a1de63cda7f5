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

    bool isWeb() const { return m_scheme == "http" || m_scheme == "https"; }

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

} // namespace base
