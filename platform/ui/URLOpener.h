#pragma once

// Opening a URL with the system, and testing whether something can open it. The backend
// installs the real opener (the desktop's default handler of the URL's scheme); tests install
// a recording one. With none installed, nothing opens and nothing can be opened.
#include "base/Json.h"

#include <functional>
#include <memory>
#include <string>

namespace ui {

class URLOpener {
public:
    using Completion = std::function<void(bool success)>;

    virtual ~URLOpener() = default;

    // Hands the URL to the system. The completion, when given, runs on the main queue with
    // whether the hand-over succeeded.
    virtual void openURL(const std::string& url, const base::Json& options, Completion) = 0;
    // Whether the system has a handler for the URL (its scheme).
    virtual bool canOpenURL(const std::string& url) = 0;

    static URLOpener& shared();
    static void install(std::shared_ptr<URLOpener>);
};

} // namespace ui
