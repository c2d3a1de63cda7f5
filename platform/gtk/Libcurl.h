#pragma once

// libcurl's functions, looked up when the first transfer needs them instead of being linked into
// the program: libcurl with its TLS, LDAP and SSH libraries cost every launch about 15 ms of
// dynamic linking before the first line of the program ran, for transfers that most launches
// make later or never.
//
//     if (!loadLibcurl())
//         return failure("libcurl cannot be loaded");
//     CURL* curl = libcurl().easy_init();
#include <curl/curl.h>

namespace gtkbackend {

struct Libcurl {
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_version_info) version_info;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_perform) easy_perform;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
};

// Loads libcurl and initialises it, once, from whichever thread asks first (the others wait);
// false, said once in the log, when it cannot be loaded.
bool loadLibcurl();

// The functions; only once loadLibcurl() has answered true.
const Libcurl& libcurl();

} // namespace gtkbackend
