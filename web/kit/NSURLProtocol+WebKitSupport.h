#pragma once

// Routes one URL scheme of the web views' requests to the app's URL protocols, or takes it
// back. The engine refuses "http" and "https" (logged); a scheme cannot leave the engine once
// given, so taking it back makes its requests fail.
#include <string>

struct NSURLProtocol_WebKitSupport {
    static void wk_registerScheme(const std::string& scheme);
    static void wk_unregisterScheme(const std::string& scheme);
};
