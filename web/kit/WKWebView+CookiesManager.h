#pragma once

// An extension of the web view: cookie texts for a load, from a dictionary or from the shared
// cookie storage. Cookies from the storage are chosen as browsers do: the request's host
// domain-matches the cookie's domain (on a dot boundary; a host-only cookie needs the same
// host), its path path-matches the cookie's path, Secure cookies only over https, and expired
// cookies never.
#include "base/HTTPCookieStorage.h"
#include "base/Json.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

struct WKWebView_CookiesManager {
    // "a=1;b=2" for { a: 1, b: 2 }; empty for nothing.
    static std::string cookieStringWithParam(const base::Json& param);
    // The shared storage's cookies that have not expired, in the storage's order.
    static std::vector<base::HTTPCookie> sharedHTTPCookieStorage();
    // "Now" for the expiry test: the present moment itself (expiry dates are absolute).
    static std::chrono::system_clock::time_point currentTime();
    // "a=1;b=2": the stored cookies a request to the host and path would carry.
    static std::string cookieStringWithValidDomain(std::string_view domain, std::string_view path = "/", bool secure = false);
    // One escaped document.cookie assignment per cookie of the same choice.
    static std::string jsCookieStringWithValidDomain(std::string_view domain, std::string_view path = "/", bool secure = false);

    // Cookie matching, by the browsers' rules.
    static bool domainMatches(std::string_view host, const base::HTTPCookie&);
    static bool pathMatches(std::string_view requestPath, std::string_view cookiePath);
};
