#pragma once

// An extension of the web view: gives one web view its user agent. Type 0 is the system's
// user agent, 1 the given text alone, 2 the system's, a hyphen and the text.
#include "wk/WebView.h"

#include <string>

struct WKWebView_SyncUserAgent {
    static void syncCustomUserAgentWithType(wk::WebView&, long type, const std::string& customUserAgent);
};
