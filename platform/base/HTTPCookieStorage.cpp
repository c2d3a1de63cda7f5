#include "base/HTTPCookieStorage.h"

#include <algorithm>
#include <sstream>

namespace base {

static const std::string httpOnlyPrefix = "#HttpOnly_";

bool HTTPCookie::sameIdentity(const HTTPCookie& other) const
{
    return name == other.name && domain == other.domain && path == other.path;
}

std::string HTTPCookie::netscapeLine() const
{
    std::string line = isHTTPOnly ? httpOnlyPrefix : std::string();
    line += domain + '\t' + (includesSubdomains ? "TRUE" : "FALSE") + '\t' + path + '\t' + (isSecure ? "TRUE" : "FALSE") + '\t'
        + std::to_string(expiresDate) + '\t' + name + '\t' + value;
    return line;
}

bool HTTPCookie::fromNetscapeLine(const std::string& text, HTTPCookie& cookie)
{
    std::string line = text;
    HTTPCookie parsed;
    if (line.rfind(httpOnlyPrefix, 0) == 0) {
        parsed.isHTTPOnly = true;
        line.erase(0, httpOnlyPrefix.size());
    }
    std::vector<std::string> fields;
    std::stringstream stream(line);
    std::string field;
    while (std::getline(stream, field, '\t'))
        fields.push_back(field);
    if (fields.size() == 6)
        fields.emplace_back(); // an empty value
    if (fields.size() != 7 || fields[0].empty() || fields[0][0] == '#')
        return false;
    parsed.domain = fields[0];
    parsed.includesSubdomains = fields[1] == "TRUE";
    parsed.path = fields[2];
    parsed.isSecure = fields[3] == "TRUE";
    try {
        parsed.expiresDate = std::stoll(fields[4]);
    } catch (...) {
        return false;
    }
    parsed.name = fields[5];
    parsed.value = fields[6];
    cookie = std::move(parsed);
    return true;
}

HTTPCookieStorage& HTTPCookieStorage::sharedHTTPCookieStorage()
{
    static HTTPCookieStorage storage;
    return storage;
}

std::vector<HTTPCookie> HTTPCookieStorage::cookies() const
{
    std::lock_guard lock(m_mutex);
    return m_cookies;
}

void HTTPCookieStorage::setCookie(const HTTPCookie& cookie)
{
    std::lock_guard lock(m_mutex);
    auto it = std::find_if(m_cookies.begin(), m_cookies.end(), [&](const HTTPCookie& stored) { return stored.sameIdentity(cookie); });
    if (it != m_cookies.end())
        *it = cookie;
    else
        m_cookies.push_back(cookie);
}

void HTTPCookieStorage::deleteCookie(const HTTPCookie& cookie)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_cookies, [&](const HTTPCookie& stored) { return stored.sameIdentity(cookie); });
}

} // namespace base
