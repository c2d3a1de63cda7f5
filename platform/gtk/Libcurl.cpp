/*
 * Loads libcurl at run time, once per process, and hands out its function table. The first call to
 * loadLibcurl or libcurl opens the library, resolves each function it needs and runs its global
 * set-up. A failure at any step is logged and leaves nothing loaded.
 */
#include "gtk/Libcurl.h"

#include "base/Log.h"

#include <dlfcn.h>
#include <optional>

namespace gtkbackend {

namespace {

    template <typename Function>
    bool lookUp(void* library, const char* name, Function& function)
    {
        // A missing name stores a null pointer, and the function then returns false.
        function = reinterpret_cast<Function>(dlsym(library, name));
        return function;
    }

    std::optional<Libcurl> load()
    {
        // RTLD_NOW resolves the library's own symbols at load time, so an incomplete install fails
        // here rather than mid-transfer.
        void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* reason = dlerror();
            base::log(std::string("HTTP: libcurl cannot be loaded: ") + (reason ? reason : "unknown reason"));
            return std::nullopt;
        }
        Libcurl functions {};
        // The && chain stops at the first missing name.
        bool found = lookUp(library, "curl_global_init", functions.global_init)
            && lookUp(library, "curl_version_info", functions.version_info)
            && lookUp(library, "curl_easy_init", functions.easy_init)
            && lookUp(library, "curl_easy_setopt", functions.easy_setopt)
            && lookUp(library, "curl_easy_perform", functions.easy_perform)
            && lookUp(library, "curl_easy_getinfo", functions.easy_getinfo)
            && lookUp(library, "curl_easy_strerror", functions.easy_strerror)
            && lookUp(library, "curl_easy_cleanup", functions.easy_cleanup)
            && lookUp(library, "curl_slist_append", functions.slist_append)
            && lookUp(library, "curl_slist_free_all", functions.slist_free_all);
        if (!found) {
            base::log("HTTP: libcurl cannot be loaded: a function is missing");
            return std::nullopt;
        }
        // The library stays loaded for the life of the process. Its global set-up is not
        // thread-safe; it runs here, before any transfer, while other threads wait.
        if (functions.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            base::log("HTTP: libcurl does not start");
            return std::nullopt;
        }
        return functions;
    }

    const std::optional<Libcurl>& loaded()
    {
        // A failed load is kept too, so later calls do not retry.
        static const std::optional<Libcurl> functions = load();
        return functions;
    }

} // namespace

bool loadLibcurl()
{
    return loaded().has_value();
}

const Libcurl& libcurl()
{
    // Only valid after loadLibcurl returned true; otherwise this dereferences an empty optional.
    return *loaded();
}

} // namespace gtkbackend
