// Cookies the app puts into the web context's store.
#include "gtk/WebKitEngine.h"

#include <cstdio>

namespace gtkbackend {

void WebKitEngineFactory::setCookies(const std::vector<base::HTTPCookie>& cookies, std::function<void()> completion)
{
    WebKitCookieManager* manager = webkit_website_data_manager_get_cookie_manager(webkit_web_context_get_website_data_manager(webContext()));
    struct Pending {
        size_t remaining;
        std::function<void()> completion;
    };
    auto* pending = new Pending { cookies.size(), std::move(completion) };
    if (cookies.empty()) {
        std::unique_ptr<Pending> done(pending);
        if (done->completion)
            done->completion();
        return;
    }
    for (auto& cookie : cookies) {
        SoupCookie* soupCookie = soup_cookie_new(cookie.name.c_str(), cookie.value.c_str(), cookie.domain.c_str(),
            cookie.path.empty() ? "/" : cookie.path.c_str(), -1);
        if (cookie.expiresDate > 0) {
            soup_cookie_set_expires(soupCookie, adoptGRef(g_date_time_new_from_unix_utc(cookie.expiresDate)));
        }
        soup_cookie_set_secure(soupCookie, cookie.isSecure);
        soup_cookie_set_http_only(soupCookie, cookie.isHTTPOnly);
        webkit_cookie_manager_add_cookie(
            manager, soupCookie, nullptr, [](GObject* source, GAsyncResult* result, gpointer data) {
                auto* pending = static_cast<Pending*>(data);
                GError* error = nullptr;
                if (!webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(source), result, &error)) {
                    std::fprintf(stderr, "siteshell: a cookie could not be stored: %s\n", error ? error->message : "");
                    g_clear_error(&error);
                }
                if (--pending->remaining == 0) {
                    std::unique_ptr<Pending> done(pending);
                    if (done->completion)
                        done->completion();
                }
            },
            pending);
        soup_cookie_free(soupCookie);
    }
}


} // namespace gtkbackend
