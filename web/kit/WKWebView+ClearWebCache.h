#pragma once

// An extension of the web view: wipes all website data the app's web views keep (caches,
// cookies, every kind of page storage), and empties one web view's back-forward history.
#include "wk/WebView.h"

#include <filesystem>
#include <map>
#include <string>

struct WKWebView_ClearWebCache {
    // From system 10 on, the default data store removes the data of every type and logs when
    // done; before, the data store's files are deleted directly.
    static void clearAllWebCache();
    // Empties the web view's back-forward history when the engine offers a way to; afterwards
    // the web view cannot go back until it navigates again.
    static void clearBrowseHistory(wk::WebView&);

    // The files and folders the older systems keep website data in, by data type, under the
    // app's data folder. The folders named by the bundle identifier are left out when the
    // identifier could lead outside that folder.
    static std::map<std::string, std::filesystem::path> websiteDataFiles(const std::filesystem::path& library, const std::string& bundleIdentifier);
};
