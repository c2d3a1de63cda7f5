#pragma once

// The shared HTTP cookie storage of the process: the cookies the HTTP client sends and the ones
// sites set through it. "Clear the web caches" lists them and deletes them one by one.
// Safe to use from any thread (the client runs on workers).
//
// Once given a file, it keeps its persistent cookies (an expiry date in the future) there, so a
// sign-in made through the client outlasts the app; session cookies end with the process.
#include <cstdint>
#include <filesystem>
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

    // Reads the persistent cookies of earlier runs from the file (a cookie already held stays as
    // it is) and from then on rewrites the file, readable by the user alone, each time the set
    // of persistent cookies changes. Lines that cannot be read are skipped; a file that cannot
    // be opened is left untouched and the cookies stay in memory.
    void keepPersistentCookiesIn(const std::filesystem::path& file);

private:
    // The file's text for the cookies held now.
    std::string persistentText() const;
    void savePersistentCookies();

    mutable std::mutex m_mutex;
    std::vector<HTTPCookie> m_cookies;
    // Writers take this one first, then read the newest cookies: the last write always holds
    // the last change.
    std::mutex m_fileMutex;
    std::filesystem::path m_file;
    std::string m_writtenText;
    bool m_writeFailed { false };
};

} // namespace base
