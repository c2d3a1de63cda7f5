// The web context's cookie store, as the app reads and fills it.
#include "gtk/WebKitEngine.h"

#include <cstdio>
#include <memory>
#include <string>

namespace gtkbackend {

namespace {

    // The app writes an IPv6 literal host as addresses do, in brackets ("[::1]"); the cookie store
    // matches a cookie's domain against the bare address ("::1"), so a bracketed domain would
    // never go with a request.
    std::string storeDomain(const std::string& domain)
    {
        // Only a bracketed host with something inside is unwrapped: "[::1]" becomes "::1", while
        // "[]" or a plain name is passed on unchanged.
        if (domain.size() > 2 && domain.front() == '[' && domain.back() == ']')
            return domain.substr(1, domain.size() - 2);
        return domain;
    }

    // This reverses storeDomain for cookies read back from the store. A null domain becomes an
    // empty string, and "::1" becomes "[::1]".
    std::string appDomain(const char* domain)
    {
        std::string text = domain ? domain : "";
        // Only an IPv6 address holds a colon.
        if (text.find(':') != std::string::npos)
            return "[" + text + "]";
        return text;
    }

} // namespace

// All of a call's additions share one heap-held Pending. Each callback counts it down, and the
// last one frees it and runs the completion once. A cookie that fails is only logged, so the
// completion cannot tell success from failure.
void WebKitEngineFactory::setCookies(const std::vector<base::HTTPCookie>& cookies, std::function<void()> completion)
{
    WebKitCookieManager* manager = webkit_website_data_manager_get_cookie_manager(webkit_web_context_get_website_data_manager(webContext()));
    struct Pending {
        size_t remaining;
        std::function<void()> completion;
    };
    auto* pending = new Pending { cookies.size(), std::move(completion) };
    // With no cookies no callback would ever run. The Pending is therefore freed here and the
    // completion is called at once, before setCookies returns.
    if (cookies.empty()) {
        std::unique_ptr<Pending> done(pending);
        if (done->completion)
            done->completion();
        return;
    }
    for (auto& cookie : cookies) {
        // An empty path is stored as "/". A max-age of -1 makes a session cookie unless an expiry
        // is set just below.
        GUniquePtr<SoupCookie> soupCookie(soup_cookie_new(cookie.name.c_str(), cookie.value.c_str(), storeDomain(cookie.domain).c_str(),
            cookie.path.empty() ? "/" : cookie.path.c_str(), -1));
        // An expiresDate of zero or less keeps the cookie a session cookie.
        if (cookie.expiresDate > 0) {
            soup_cookie_set_expires(soupCookie.get(), adoptGRef(g_date_time_new_from_unix_utc(cookie.expiresDate)));
        }
        soup_cookie_set_secure(soupCookie.get(), cookie.isSecure);
        soup_cookie_set_http_only(soupCookie.get(), cookie.isHTTPOnly);
        webkit_cookie_manager_add_cookie(
            manager, soupCookie.get(), nullptr, [](GObject* source, GAsyncResult* result, gpointer data) {
                auto* pending = static_cast<Pending*>(data);
                GUniqueOutPtr<GError> error;
                if (!webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(source), result, error.outPtr()))
                    std::fprintf(stderr, "siteshell: a cookie could not be stored: %s\n", error ? error->message : "");
                // The countdown starts at cookies.size(). With three cookies, the third callback
                // to arrive, in whatever order they arrive, takes remaining from 1 to 0 and is the
                // only one that frees the Pending.
                if (--pending->remaining == 0) {
                    std::unique_ptr<Pending> done(pending);
                    if (done->completion)
                        done->completion();
                }
            },
            pending);
    }
}

// This uses the same countdown as setCookies. Here the empty case is handled before any Pending is
// allocated, so nothing needs freeing.
void WebKitEngineFactory::deleteCookies(const std::vector<base::HTTPCookie>& cookies, std::function<void()> completion)
{
    WebKitCookieManager* manager = webkit_website_data_manager_get_cookie_manager(webkit_web_context_get_website_data_manager(webContext()));
    struct Pending {
        size_t remaining;
        std::function<void()> completion;
    };
    if (cookies.empty()) {
        if (completion)
            completion();
        return;
    }
    auto* pending = new Pending { cookies.size(), std::move(completion) };
    for (auto& cookie : cookies) {
        // The cookie is built only to name what is deleted: its domain gets the same unwrapping as
        // in setCookies, and its path the same "/" default.
        GUniquePtr<SoupCookie> soupCookie(soup_cookie_new(cookie.name.c_str(), cookie.value.c_str(), storeDomain(cookie.domain).c_str(),
            cookie.path.empty() ? "/" : cookie.path.c_str(), -1));
        webkit_cookie_manager_delete_cookie(
            manager, soupCookie.get(), nullptr, [](GObject* source, GAsyncResult* result, gpointer data) {
                auto* pending = static_cast<Pending*>(data);
                GUniqueOutPtr<GError> error;
                if (!webkit_cookie_manager_delete_cookie_finish(WEBKIT_COOKIE_MANAGER(source), result, error.outPtr()))
                    std::fprintf(stderr, "siteshell: a cookie could not be removed: %s\n", error ? error->message : "");
                // The last callback to finish frees the shared Pending and calls the completion
                // once.
                if (--pending->remaining == 0) {
                    std::unique_ptr<Pending> done(pending);
                    if (done->completion)
                        done->completion();
                }
            },
            pending);
    }
}

// The completion is moved to the heap so that it can pass through the engine's void* user data.
// The callback takes it back into a unique_ptr, so it is freed even when it is empty.
void WebKitEngineFactory::cookiesForURL(const std::string& url, std::function<void(std::vector<base::HTTPCookie>)> completion)
{
    WebKitCookieManager* manager = webkit_website_data_manager_get_cookie_manager(webkit_web_context_get_website_data_manager(webContext()));
    auto* done = new std::function<void(std::vector<base::HTTPCookie>)>(std::move(completion));
    webkit_cookie_manager_get_cookies(
        manager, url.c_str(), nullptr, [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::function<void(std::vector<base::HTTPCookie>)>> done(static_cast<std::function<void(std::vector<base::HTTPCookie>)>*>(data));
            GUniqueOutPtr<GError> error;
            GList* list = webkit_cookie_manager_get_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, error.outPtr());
            // After a logged error the callback still goes on. A null list gives an empty vector,
            // so the completion always runs whenever the callback does.
            if (error)
                std::fprintf(stderr, "siteshell: the cookies for a request could not be read: %s\n", error->message);
            std::vector<base::HTTPCookie> cookies;
            for (GList* item = list; item; item = item->next) {
                auto* soupCookie = static_cast<SoupCookie*>(item->data);
                base::HTTPCookie cookie;
                cookie.name = soup_cookie_get_name(soupCookie);
                cookie.value = soup_cookie_get_value(soupCookie);
                cookie.domain = appDomain(soup_cookie_get_domain(soupCookie));
                cookie.path = soup_cookie_get_path(soupCookie);
                // A cookie without an expiry leaves expiresDate at its default.
                if (GDateTime* expires = soup_cookie_get_expires(soupCookie))
                    cookie.expiresDate = g_date_time_to_unix(expires);
                cookie.isSecure = soup_cookie_get_secure(soupCookie);
                cookie.isHTTPOnly = soup_cookie_get_http_only(soupCookie);
                // This is derived from the stored domain: ".example.com" gives true, and
                // "example.com" or "[::1]" gives false.
                cookie.includesSubdomains = !cookie.domain.empty() && cookie.domain.front() == '.';
                cookies.push_back(std::move(cookie));
            }
            // Every field has been copied into the app's cookie by now, so the list and each
            // SoupCookie in it can be freed before the completion runs.
            g_list_free_full(list, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
            if (*done)
                (*done)(std::move(cookies));
        },
        done);
}

} // namespace gtkbackend
