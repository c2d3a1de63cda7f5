/*
 * Builds cookie texts for loads, either from a JSON dictionary or from the shared cookie storage.
 * sharedHTTPCookieStorage drops expired cookies. domainMatches and pathMatches decide which stored
 * cookies a host and path would carry. cookieStringWithValidDomain joins them as "name=value"
 * pairs, and jsCookieStringWithValidDomain writes one quoted document.cookie assignment per
 * cookie, leaving HttpOnly ones out. Both skip cookie names containing a single quote.
 */
#include "web/kit/WKWebView+CookiesManager.h"

#include "web/kit/WKMessageHandlerHelper.h"

#include <algorithm>
#include <cctype>

namespace {

std::string lowercased(std::string_view text)
{
    std::string result(text);
    // The cast keeps bytes above 127 valid for tolower.
    std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

bool isIPAddress(std::string_view host)
{
    // Any colon counts as an address; so does an all-digits-and-dots host. An empty host also
    // passes here, but domainMatches refuses it first.
    return host.find(':') != std::string_view::npos
        || std::all_of(host.begin(), host.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '.'; });
}

} // namespace

std::string WKWebView_CookiesManager::cookieStringWithParam(const base::Json& param)
{
    std::string text;
    if (!base::json::isObject(param))
        return text;
    for (auto& [name, value] : param.items())
        text += name + "=" + base::json::text(value) + ";";
    if (text.size() >= 2)
        text.pop_back();
    return text;
}

std::chrono::system_clock::time_point WKWebView_CookiesManager::currentTime()
{
    return std::chrono::system_clock::now();
}

std::vector<base::HTTPCookie> WKWebView_CookiesManager::sharedHTTPCookieStorage()
{
    auto cookies = base::HTTPCookieStorage::sharedHTTPCookieStorage().cookies();
    // Expiry is compared in whole seconds since the epoch. An expiresDate of 0 is never treated as
    // expired.
    auto now = std::chrono::duration_cast<std::chrono::seconds>(currentTime().time_since_epoch()).count();
    std::erase_if(cookies, [now](const base::HTTPCookie& cookie) { return cookie.expiresDate != 0 && cookie.expiresDate < now; });
    return cookies;
}

bool WKWebView_CookiesManager::domainMatches(std::string_view host, const base::HTTPCookie& cookie)
{
    auto requestHost = lowercased(host);
    auto domain = lowercased(cookie.domain);
    // Either the flag or a leading dot allows subdomains; the dot is stripped before comparing.
    bool forSubdomains = cookie.includesSubdomains || (!domain.empty() && domain.front() == '.');
    if (!domain.empty() && domain.front() == '.')
        domain.erase(0, 1);
    if (domain.empty() || requestHost.empty())
        return false;
    if (requestHost == domain)
        return true;
    // For example, host "a.example.com" and domain "example.com" match: the suffix fits and the
    // character before it, at 13-11-1=2... index 1, is '.'. "badexample.com" fails, since index 2
    // is 'd'.
    return forSubdomains && !isIPAddress(requestHost) && requestHost.size() > domain.size()
        && requestHost.compare(requestHost.size() - domain.size(), domain.size(), domain) == 0
        && requestHost[requestHost.size() - domain.size() - 1] == '.';
}

bool WKWebView_CookiesManager::pathMatches(std::string_view requestPath, std::string_view cookiePath)
{
    // An empty path on either side counts as "/".
    if (requestPath.empty())
        requestPath = "/";
    if (cookiePath.empty())
        cookiePath = "/";
    if (requestPath == cookiePath)
        return true;
    // Cookie "/docs" matches "/docs/a" but not "/docsx". The index is in range because a prefix
    // that is not equal is shorter.
    return requestPath.starts_with(cookiePath) && (cookiePath.back() == '/' || requestPath[cookiePath.size()] == '/');
}

std::string WKWebView_CookiesManager::cookieStringWithValidDomain(std::string_view domain, std::string_view path, bool secure)
{
    std::string text;
    for (auto& cookie : sharedHTTPCookieStorage()) {
        // Names containing a single quote are left out of both forms.
        if (cookie.name.find('\'') != std::string::npos)
            continue;
        if (!domainMatches(domain, cookie) || !pathMatches(path, cookie.path) || (cookie.isSecure && !secure))
            continue;
        if (!text.empty())
            text += ";";
        text += cookie.name + "=" + cookie.value;
    }
    return text;
}

std::string WKWebView_CookiesManager::jsCookieStringWithValidDomain(std::string_view domain, std::string_view path, bool secure)
{
    std::string script;
    for (auto& cookie : sharedHTTPCookieStorage()) {
        // HttpOnly cookies are left out of the script form, since page script is not meant to read
        // or write them through document.cookie.
        if (cookie.name.find('\'') != std::string::npos || cookie.isHTTPOnly)
            continue;
        if (!domainMatches(domain, cookie) || !pathMatches(path, cookie.path) || (cookie.isSecure && !secure))
            continue;
        // scriptLiteral quotes and escapes "name=value", so a value cannot end the assignment
        // early.
        script += "document.cookie = " + WKMessageHandlerHelper::scriptLiteral(cookie.name + "=" + cookie.value) + ";";
    }
    return script;
}
