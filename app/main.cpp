// The process entry: reads the command line (bundle, device profile, screenshot), installs the
// desktop backend and runs the application event loop with the application delegate.
#include "base/Bundle.h"
#include "base/RunLoop.h"
#include "base/UserDefaults.h"
#include "gtk/GtkBackend.h"
#include "ui/ApplicationMain.h"
#include "ui/Device.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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
    return ui::ApplicationMain(restCount, restArgs, "", "AppDelegate");
}
