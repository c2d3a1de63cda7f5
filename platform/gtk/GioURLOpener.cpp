#include "gtk/GioURLOpener.h"

#include "base/Log.h"
#include "base/URL.h"
#include "base/RunLoop.h"
#include "gtk/GObjectHandles.h"
#include "gtk/GtkBackend.h"

#include <gio/gio.h>

namespace gtkbackend {

void GioURLOpener::openURL(const std::string& url, const base::Json&, Completion completion)
{
    // The handler gets the app's environment without what the app set for its web engine alone.
    auto context = adoptGRef(g_app_launch_context_new());
    for (auto& name : engineOnlyEnvironment())
        g_app_launch_context_unsetenv(context.get(), name.c_str());
    // The launch finishes on the main context (the app's run loop), where the completion runs.
    // A scheme without a program has been named in the log already; other failures say theirs.
    struct Pending {
        Completion completion;
        bool hasHandler;
    };
    auto* pending = new Pending { std::move(completion), canOpenURL(url) };
    g_app_info_launch_default_for_uri_async(
        url.c_str(), context.get(), nullptr, [](GObject*, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
            auto& completion = pending->completion;
            GUniqueOutPtr<GError> error;
            bool launched = g_app_info_launch_default_for_uri_finish(result, error.outPtr());
            if (!launched && pending->hasHandler)
                base::log(std::string("openURL: ") + (error ? error->message : "no handler"));
            if (completion)
                completion(launched);
        },
        pending);
}

bool GioURLOpener::canOpenURL(const std::string& url)
{
    std::string scheme = base::URL::schemeOf(url);
    if (scheme.empty())
        return false;
    auto handler = adoptGRef(g_app_info_get_default_for_uri_scheme(scheme.c_str()));
    return bool(handler);
}

} // namespace gtkbackend
