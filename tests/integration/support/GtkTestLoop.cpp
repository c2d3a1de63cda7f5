#include "GtkTestLoop.h"

#include "base/RunLoop.h"
#include "gtk/GObjectHandles.h"
#include "gtk/GtkBackend.h"

#include <cstdlib>
#include <memory>

namespace testsupport {

bool installGtkBackend()
{
    static const bool installed = [] {
        ::setenv("GDK_CORE_DEVICE_EVENTS", "1", 1);
        int argc = 1;
        static char name[] = "integration_tests";
        static char* args[] = { name, nullptr };
        char** argv = args;
        return gtkbackend::install(argc, argv, {});
    }();
    return installed;
}

gtkbackend::GLibRunLoop& mainLoop()
{
    if (base::RunLoop::hasMain()) {
        if (auto* loop = dynamic_cast<gtkbackend::GLibRunLoop*>(&base::RunLoop::main()))
            return *loop;
    }
    base::RunLoop::setMain(std::make_shared<gtkbackend::GLibRunLoop>());
    return dynamic_cast<gtkbackend::GLibRunLoop&>(base::RunLoop::main());
}

bool runUntil(const std::function<bool()>& done, double timeoutSeconds)
{
    // The app's loop sleeps until one of its own events, but a test often waits for what no event
    // of this process announces (a child's exit, another thread's flag, a file a handler writes):
    // `done` is asked again at least every 20 ms, or such a wait would last its whole time-out.
    gtkbackend::GSourceHandle recheck(g_timeout_add(20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr));
    return mainLoop().runUntil(done, timeoutSeconds);
}

} // namespace testsupport
