// Addresses that every reader of an address judges alike, by the one rule of a loadable web
// address: the home-address lookup, the long press's QR code, the scan page, the in-app browser,
// the launch's word on the home address, and the kit's POST, cookies and page bridge. Each of
// them runs this one table, so a reader that starts to disagree fails on the row it disagrees on.
#pragma once

namespace testsupport {

struct LoadableAddressCase {
    const char* name;
    const char* address;
    bool loadable;
};

inline constexpr LoadableAddressCase loadableAddressCases[] = {
    { "Http", "http://example.test/", true },
    { "HttpsWithPortQueryAndFragment", "https://example.test:8443/a?b=1#c", true },
    { "UpperCaseScheme", "HTTPS://Example.TEST/x", true },
    { "OneLetterHost", "http://a", true },
    { "Ipv4WithPort", "http://127.0.0.1:8417/index.html", true },
    { "Ipv6WithPort", "http://[::1]:8080/", true },
    { "UserInformation", "https://user:pw@example.test/", true },
    { "HighestPort", "http://example.test:65535/", true },
    { "EmptyPortNamesNone", "http://example.test:/", true },
    // The engine drops a trailing line break before it reads the address.
    { "TrailingLineBreak", "https://example.test/home\n", true },
    { "SchemeOnly", "https://", false },
    { "EmptyHost", "http:///path", false },
    { "PortWithoutHost", "http://:80/", false },
    { "Ipv6NotClosed", "http://[::1/", false },
    { "SpaceInHost", "http://exa mple.test/", false },
    { "BackslashInAuthority", "http://evil.test\\@good.test/", false },
    { "PortOneOver", "http://example.test:65536/", false },
    { "PortFarOver", "http://example.test:4294967377/", false },
    { "NegativePort", "http://example.test:-1/", false },
    { "PortNotANumber", "http://example.test:8o/", false },
    { "NoSlashes", "http:example.test/x", false },
    { "PostScheme", "POST://x", false },
    { "Ftp", "ftp://example.test/", false },
    { "File", "file:///etc/passwd", false },
    { "Script", "javascript:alert(1)", false },
    { "NoScheme", "www.example.test", false },
};

} // namespace testsupport
