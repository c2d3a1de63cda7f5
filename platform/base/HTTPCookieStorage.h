#pragma once

// The shared HTTP cookie storage of the process: the cookies the HTTP client sends and the ones
// sites set through it. "Clear the web caches" lists them and deletes them one by one.
// Safe to use from any thread (the client runs on workers).
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace base {

struct HTTPCookie {
    std::string name;
    std::string value;
    std::string domain; // host, or ".example.test" for a domain cookie
    std::string path { "/" };
    std::int64_t expiresDate { 0 }; // seconds since 1970; 0 for a session cookie
    bool isSecure { false };
    bool isHTTPOnly { false };
    bool includesSubdomains { false };

    // The same cookie: name, domain and path.
    bool sameIdentity(const HTTPCookie& other) const;
    // One line of the Netscape cookie-file format, the form libcurl reads and writes.
    std::string netscapeLine() const;
    static bool fromNetscapeLine(const std::string& line, HTTPCookie& cookie);
};

class HTTPCookieStorage {
public:
    static HTTPCookieStorage& sharedHTTPCookieStorage();

    std::vector<HTTPCookie> cookies() const;
    // Adds the cookie, replacing one of the same name, domain and path.
    void setCookie(const HTTPCookie&);
    void deleteCookie(const HTTPCookie&);

private:
    mutable std::mutex m_mutex;
    std::vector<HTTPCookie> m_cookies;
};

} // namespace base
