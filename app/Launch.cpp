#include "app/Launch.h"

#include "app/CommandLine.h"
#include "base/Bundle.h"
#include "base/Log.h"
#include "base/RunLoop.h"
#include "base/UserDefaults.h"
#include "gtk/DBusPush.h"
#include "gtk/GtkBackend.h"
#include "services/UserNotifications.h"
#include "ui/ApplicationMain.h"
#include "ui/Device.h"
#include "ui/WhenKeyWindow.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

std::filesystem::path defaultBundle()
{
    // The demo bundle is found beside the source tree the binary was built from, or in the
    // current directory.
#ifdef SITESHELL_DEFAULT_BUNDLE
    if (std::filesystem::is_directory(SITESHELL_DEFAULT_BUNDLE))
        return SITESHELL_DEFAULT_BUNDLE;
#endif
    return std::filesystem::current_path() / "resources";
}

// Runs the task once launching has made the key window: at once if it has, else when it does.
void deliverWhenLaunched(base::Task task)
{
    ui::whenKeyWindow(std::move(task));
}

// What the running app does for a later start of the same bundle.
gtkbackend::InstanceHandlers instanceHandlers()
{
    gtkbackend::InstanceHandlers handlers;
    handlers.deliverPush = [](const std::string& text) {
        std::string error;
        auto envelope = services::PushEnvelope::fromText(text, error);
        if (!envelope)
            return error;
        base::MainQueue::async([push = *envelope] { deliverWhenLaunched([push] { services::deliverNotification(push); }); });
        return std::string();
    };
    // Another start hands over what a push file may hold, and no more.
    handlers.maximumPushSize = commandline::maximumPushFileSize;
    handlers.openURL = [](const std::string& url) {
        base::log("incoming URL from another start: " + url);
        base::MainQueue::async([url] { deliverWhenLaunched([url] { ui::deliverIncomingURL(url); }); });
    };
    handlers.raise = [] { base::MainQueue::async([] { deliverWhenLaunched([] { gtkbackend::presentWindow(); }); }); };
    return handlers;
}

// Hands the start's pushes and URLs to the running copy, in the order given, and raises its
// window. NoRunningInstance: it has gone, and this start may run instead.
gtkbackend::PushForward handOverToRunningInstance(const std::string& name, const std::string& channelName, const commandline::LaunchOptions& launch)
{
    std::string error;
    for (auto& push : launch.pushes) {
        auto outcome = gtkbackend::forwardPushToRunningInstance(channelName, push.toJson().dump(), error);
        if (outcome == gtkbackend::PushForward::Refused)
            std::fprintf(stderr, "%s: the running app refused the push: %s\n", name.c_str(), error.c_str());
        if (outcome != gtkbackend::PushForward::Delivered)
            return outcome;
    }
    for (auto& url : launch.incomingURLs) {
        auto outcome = gtkbackend::forwardURLToRunningInstance(channelName, url, error);
        if (outcome == gtkbackend::PushForward::Refused)
            std::fprintf(stderr, "%s: the running app refused the address: %s\n", name.c_str(), error.c_str());
        if (outcome != gtkbackend::PushForward::Delivered)
            return outcome;
    }
    auto outcome = gtkbackend::raiseRunningInstance(channelName, error);
    if (outcome == gtkbackend::PushForward::Refused)
        std::fprintf(stderr, "%s: the running app did not come to the front: %s\n", name.c_str(), error.c_str());
    if (outcome != gtkbackend::PushForward::Delivered)
        return outcome;
    if (!launch.pushes.empty())
        std::fprintf(stderr, "%s: push handed to the running app\n", name.c_str());
    if (!launch.incomingURLs.empty())
        std::fprintf(stderr, "%s: address handed to the running app\n", name.c_str());
    std::fprintf(stderr, "%s: the app runs already; its window was brought to the front\n", name.c_str());
    return gtkbackend::PushForward::Delivered;
}

// Reads the command line into `launch`. Returns the exit code when the program ends here (help,
// version, a refused word or option).
std::optional<int> readCommandLine(int argc, char** argv, const launch::Program& program, commandline::LaunchOptions& launch)
{
    const commandline::Program& line = program.commandLine;
    const std::string name(line.name);
    auto parsed = commandline::parse(std::span<const char* const>(argv + 1, argc > 0 ? argc - 1 : 0), launch, line);
    switch (parsed.outcome) {
    case commandline::Outcome::Help:
        std::fputs(commandline::usage(line).c_str(), stdout);
        return 0;
    case commandline::Outcome::Version:
        std::printf("%s\n", commandline::version(line).c_str());
        return 0;
    case commandline::Outcome::Refused:
        std::fprintf(stderr, "%s: %s\n%s", name.c_str(), parsed.error.c_str(), commandline::usage(line).c_str());
        return 2;
    case commandline::Outcome::Run:
        break;
    }
    if (program.checkOptions) {
        if (auto error = program.checkOptions(); !error.empty()) {
            std::fprintf(stderr, "%s: %s\n%s", name.c_str(), error.c_str(), commandline::usage(line).c_str());
            return 2;
        }
    }
    // The default bundle is not checked by the table: it may be missing from where the
    // program was installed.
    if (!std::filesystem::is_directory(launch.bundle)) {
        std::fprintf(stderr, "%s: bundle %s: not a folder\n", name.c_str(), launch.bundle.c_str());
        return 2;
    }
    return std::nullopt;
}

// The device profile, the bundle and the bundle's own defaults file.
void useBundle(const commandline::LaunchOptions& launch)
{
    ui::Device::setCurrent(launch.profile);
    base::Bundle::setMainBundle(launch.bundle);
    std::string identifier = base::Bundle::mainBundle().bundleIdentifier();
    std::string defaultsName = identifier.empty() ? "siteshell" : identifier;
    base::UserDefaults::setStandardFile(base::UserDefaults::fileForBundleIdentifier(defaultsName),
        base::UserDefaults::earlierFileForBundleIdentifier(defaultsName));
}

// The app runs once: a start of a bundle that runs already hands its pushes and URLs to the
// running copy, brings its window up and ends (the exit code is returned). `claimed` tells
// whether this start now owns the push channel.
std::optional<int> claimOrHandOver(const std::string& name, const std::string& channelName, const commandline::LaunchOptions& launch, bool& claimed)
{
    // Twice at most: the running copy may end between finding its name and calling it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto claim = gtkbackend::claimInstance(channelName, instanceHandlers());
        claimed = claim == gtkbackend::InstanceClaim::Claimed;
        if (claim != gtkbackend::InstanceClaim::RunningElsewhere)
            break;
        switch (handOverToRunningInstance(name, channelName, launch)) {
        case gtkbackend::PushForward::Delivered:
            return 0;
        case gtkbackend::PushForward::Refused:
            return 2;
        case gtkbackend::PushForward::NoRunningInstance:
            break;
        }
    }
    return std::nullopt;
}

// A program that is not the app itself hands only pushes on, when the app runs; it ends once
// they are handed over.
std::optional<int> handPushesOn(const std::string& name, const std::string& channelName, const commandline::LaunchOptions& launch)
{
    bool handedOver = false;
    for (auto& push : launch.pushes) {
        std::string error;
        switch (gtkbackend::forwardPushToRunningInstance(channelName, push.toJson().dump(), error)) {
        case gtkbackend::PushForward::Delivered:
            handedOver = true;
            break;
        case gtkbackend::PushForward::Refused:
            std::fprintf(stderr, "%s: the running app refused the push: %s\n", name.c_str(), error.c_str());
            return 2;
        case gtkbackend::PushForward::NoRunningInstance:
            break;
        }
    }
    if (!handedOver)
        return std::nullopt;
    std::fprintf(stderr, "%s: push handed to the running app\n", name.c_str());
    return 0;
}

// What the command line brought in arrives after the launch, as it would from other apps.
void queueLaunchInput(const commandline::LaunchOptions& launch, bool channelClaimed, const std::string& channelName)
{
    // An incoming URL arrives after the launch, as when another app opens this one with a URL.
    // ApplicationMain queues the launch behind this task, which in turn queues the delivery, so
    // the delivery runs once launching has finished.
    for (auto& url : launch.incomingURLs)
        base::MainQueue::async([url] { base::MainQueue::async([url] { ui::deliverIncomingURL(url); }); });
    // Pushes given at launch arrive once the window is up (the message page goes over it);
    // later ones come from other starts.
    for (auto& push : launch.pushes)
        deliverWhenLaunched([push] { services::deliverNotification(push); });
    // Told once launched: a bundle that cannot be used ends before, with its one line.
    if (channelClaimed)
        deliverWhenLaunched([channelName] { base::log("push channel ready on " + channelName); });
}

} // namespace

int launch::main(int argc, char** argv, const Program& program)
{
    const std::string name(program.commandLine.name);
    commandline::LaunchOptions launch;
    launch.bundle = defaultBundle();
    if (auto ended = readCommandLine(argc, argv, program, launch))
        return *ended;
    useBundle(launch);
    // Before anything asks for the session bus (the push hand-over, GTK, the web engine).
    gtkbackend::shareSessionBusAddress();

    const std::string channelName = gtkbackend::pushChannelBusName(base::Bundle::mainBundle().bundleIdentifier());
    bool channelClaimed = false;
    if (auto ended = program.exportsPushChannel ? claimOrHandOver(name, channelName, launch, channelClaimed)
                                                : (launch.pushes.empty() ? std::nullopt : handPushesOn(name, channelName, launch)))
        return *ended;

    gtkbackend::Options backend;
    backend.screenshotPath = launch.screenshotPath;
    // GTK gets no arguments of its own: every word of the command line is ours.
    std::vector<char*> rest { argv[0], nullptr };
    int restCount = 1;
    char** restArgs = rest.data();
    if (!gtkbackend::install(restCount, restArgs, backend)) {
        std::fprintf(stderr, "%s: cannot open a display (run under xvfb-run, or set DISPLAY)\n", name.c_str());
        return 2;
    }
    queueLaunchInput(launch, channelClaimed, channelName);
    return ui::ApplicationMain(restCount, restArgs, "", program.delegateClassName);
}
