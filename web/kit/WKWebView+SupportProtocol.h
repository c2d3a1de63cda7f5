#pragma once

// Routes a list of schemes of the web views' requests to the app's URL protocols, and on
// request "http" and "https" too (which the engine refuses: each refusal is logged).
#include <string>
#include <vector>

struct WKWebView_SupportProtocol {
    static void registerSupportProtocolWithHTTP(bool supportHTTP, const std::vector<std::string>& customSchemeArray);
    static void unregisterSupportProtocolWithHTTP(bool supportHTTP, const std::vector<std::string>& customSchemeArray);
};
