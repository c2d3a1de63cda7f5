// The process entry: reads the command line (bundle, device profile, screenshot), installs the
// desktop backend and runs the application event loop with the application delegate.
#include "base/Bundle.h"
#include "base/RunLoop.h"
#include "base/UserDefaults.h"
#include "gtk/DBusPush.h"
#include "gtk/GtkBackend.h"
#include "services/UserNotifications.h"
#include "ui/ApplicationMain.h"
#include "ui/Device.h"
#include "ui/Window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

const char* usage =
    "usage: siteshell [options]\n"
    "  --bundle DIR           the app bundle to run (default: the demo bundle)\n"
    "  --screenshot FILE      write a PNG of the window once the first page has loaded, then exit\n"
    "  --idiom phone|pad      device idiom (default phone)\n"
    "  --ios VERSION          system version the app runs as, e.g. 9.3 (default 12.0)\n"
    "  --screen WxH           screen size in points (default 375x667)\n"
    "  --safe-area-bottom N   bottom safe-area inset in points (default 0)\n"
    "  --open-url URL         after launch, hand URL to the app as an incoming URL\n"
    "  --push FILE            hand the push notification in FILE to the running app, or to\n"
    "                         this one after launch when none runs (see README)\n"
    "  --help                 this text\n";

std::filesystem::path defaultBundle(const char* argv0)
{
    // The demo bundle is found beside the source tree the binary was built from, or in the
    // current directory.
#ifdef SITESHELL_DEFAULT_BUNDLE
    if (std::filesystem::is_directory(SITESHELL_DEFAULT_BUNDLE))
        return SITESHELL_DEFAULT_BUNDLE;
#endif
    (void)argv0;
    return std::filesystem::current_path() / "resources";
}

// Runs the task once launching has made the key window.
void deliverWhenLaunched(base::Task task)
{
    if (ui::Window::keyWindow()) {
        task();
        return;
    }
    base::MainQueue::after(std::chrono::duration<double>(0.05), [task = std::move(task)]() mutable { deliverWhenLaunched(std::move(task)); });
}

[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "siteshell: %s\n%s", message.c_str(), usage);
    std::exit(64);
}

} // namespace

int main(int argc, char** argv)
{
    std::filesystem::path bundle = defaultBundle(argv[0]);
    gtkbackend::Options backend;
    ui::DeviceProfile profile;
    std::vector<char*> rest { argv[0] };
    std::vector<std::string> incomingURLs;
    std::vector<services::PushEnvelope> pushes;

    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                fail("missing value for " + option);
            return argv[++i];
        };
        if (option == "--help" || option == "-h") {
            std::fputs(usage, stdout);
            return 0;
        } else if (option == "--bundle") {
            bundle = value();
        } else if (option == "--screenshot") {
            backend.screenshotPath = value();
        } else if (option == "--idiom") {
            if (!ui::DeviceProfile::parseIdiom(value(), profile.idiom))
                fail("--idiom takes phone or pad");
        } else if (option == "--ios") {
            if (!ui::DeviceProfile::parseVersion(value(), profile.systemMajor, profile.systemMinor))
                fail("--ios takes a version such as 9.3");
        } else if (option == "--screen") {
            if (!ui::DeviceProfile::parseSize(value(), profile.screenSize))
                fail("--screen takes WIDTHxHEIGHT in points, such as 375x812");
        } else if (option == "--open-url") {
            incomingURLs.push_back(value());
        } else if (option == "--push") {
            std::string path = value();
            std::ifstream file(path, std::ios::binary);
            std::stringstream text;
            text << file.rdbuf();
            std::string error = "cannot read the file";
            auto envelope = file ? services::PushEnvelope::fromText(text.str(), error) : std::nullopt;
            if (!envelope) {
                std::fprintf(stderr, "siteshell: --push %s: %s\n", path.c_str(), error.c_str());
                return 2;
            }
            pushes.push_back(std::move(*envelope));
        } else if (option == "--safe-area-bottom") {
            std::string text = value();
            char* end = nullptr;
            double inset = std::strtod(text.c_str(), &end);
            if (end == text.c_str() || *end || inset < 0)
                fail("--safe-area-bottom takes a number of points");
            profile.bottomSafeAreaInset = inset;
        } else {
            rest.push_back(argv[i]);
        }
    }

    if (!std::filesystem::is_directory(bundle)) {
        std::fprintf(stderr, "siteshell: bundle %s: not a folder\n", bundle.c_str());
        return 2;
    }
    ui::Device::setCurrent(profile);
    base::Bundle::setMainBundle(bundle);
    std::string identifier = base::Bundle::mainBundle().bundleIdentifier();
    base::UserDefaults::setStandardFile(base::UserDefaults::fileForBundleIdentifier(identifier.empty() ? "siteshell" : identifier));

    // A push goes to the instance of this bundle that runs already, when there is one.
    const std::string pushBusName = gtkbackend::pushChannelBusName(identifier);
    if (!pushes.empty()) {
        bool handedOver = false;
        for (auto& push : pushes) {
            std::string error;
            switch (gtkbackend::forwardPushToRunningInstance(pushBusName, push.toJson().dump(), error)) {
            case gtkbackend::PushForward::Delivered:
                handedOver = true;
                break;
            case gtkbackend::PushForward::Refused:
                std::fprintf(stderr, "siteshell: the running app refused the push: %s\n", error.c_str());
                return 2;
            case gtkbackend::PushForward::NoRunningInstance:
                break;
            }
        }
        if (handedOver) {
            std::fprintf(stderr, "siteshell: push handed to the running app\n");
            return 0;
        }
    }

    int restCount = static_cast<int>(rest.size());
    char** restArgs = rest.data();
    if (!gtkbackend::install(restCount, restArgs, backend)) {
        std::fprintf(stderr, "siteshell: cannot open a display (run under xvfb-run, or set DISPLAY)\n");
        return 2;
    }
    // An incoming URL arrives after the launch, as when another app opens this one with a URL.
    // ApplicationMain queues the launch behind this task, which in turn queues the delivery, so
    // the delivery runs once launching has finished.
    for (auto& url : incomingURLs)
        base::MainQueue::async([url] { base::MainQueue::async([url] { ui::deliverIncomingURL(url); }); });
    // Pushes given at launch arrive once the window is up (the message page goes over it);
    // later ones come from other starts.
    for (auto& push : pushes)
        deliverWhenLaunched([push] { services::deliverNotification(push); });
    gtkbackend::exportPushChannel(pushBusName, [](const std::string& text) {
        std::string error;
        auto envelope = services::PushEnvelope::fromText(text, error);
        if (!envelope)
            return error;
        base::MainQueue::async([push = *envelope] { deliverWhenLaunched([push] { services::deliverNotification(push); }); });
        return std::string();
    });
    return ui::ApplicationMain(restCount, restArgs, "", "AppDelegate");
}
