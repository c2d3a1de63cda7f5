#pragma once

// The process-wide, read-only view of the bundle's configuration file: one property per key,
// set once when the shared instance reads the file, plus rules derived from the keys (the
// web-view type, the loading type, the page title, whether the item arrays have items).
// Strings and arrays are kept as the JSON values they are (null reads as absent); BOOL and
// integer keys take the platform's boolean and integer readings.
#include "base/Json.h"

#include <optional>
#include <string>

class KXConfig {
public:
    // The one configuration of the process, read on first use. A bundle whose configuration
    // yields no JSON object ends the process here (see readOrExit).
    static const KXConfig& sharedInstance();

    // Reads a configuration text: the packed form first, then plain JSON. Nothing when neither
    // yields a JSON object.
    static std::optional<KXConfig> fromText(const std::optional<std::string>& text);
    // A configuration file above this size is refused as unusable (the packed form of a real
    // configuration is a few kilobytes).
    static constexpr size_t maximumFileSize = 4 << 20;
    // The most guide pages shown; a larger "guide" reads as this many.
    static constexpr int maximumGuidePageCount = 100;
    // Makes a configuration of an already parsed object (a non-object gives the empty one).
    static KXConfig fromObject(const base::Json& object);
    // What is wrong with a text read as plain JSON, the form a bundle is written in by hand:
    // " (as JSON: line L, column C: ...)", or what its top level is instead of an object; empty
    // when it is an object.
    static std::string plainJSONFault(const std::string& text);
    // Whether the text is a configuration in the packed form.
    static bool isPackedText(const std::string& text);

    // Replaces the shared instance (tests, and a bundle chosen at start before first use).
    static void setSharedInstance(std::optional<KXConfig>);

    // The reader of the plain form only, which reports what it read and sets nothing.
    static void initJSONFromFile();

#define KX_STRING(key, name, setter)                    \
    const base::Json& name() const { return m_##name; } \
    void setter(base::Json v) { m_##name = std::move(v); }
#define KX_ARRAY(key, name, setter) KX_STRING(key, name, setter)
#define KX_BOOL(key, name, setter)         \
    bool name() const { return m_##name; } \
    void setter(bool v) { m_##name = v; }
#define KX_INT(key, name, setter)         \
    int name() const { return m_##name; } \
    void setter(int v) { m_##name = v; }
#include "config/KXConfigKeys.def"
#undef KX_STRING
#undef KX_ARRAY
#undef KX_BOOL
#undef KX_INT

    // The page type ("webViewType") and the loading display ("loadingAnimationType"): the
    // file may hold any integer; one outside these names shows the WebKit page, or no loading
    // display.
    enum WebViewType : int { WKWebViewType = 0,
        SafariWebViewType = 1,
        UIWebViewType = 2 };
    enum LoadingType : int { SpinLoadingType = 0,
        ProgressLoadingType = 1 };
    bool isWKWebViewType() const { return m_webViewType == WKWebViewType; }
    bool isSafariWebViewType() const { return m_webViewType == SafariWebViewType; }
    bool isUIWebViewType() const { return m_webViewType == UIWebViewType; }
    bool isSpinLoadingType() const { return m_webViewLoadingAnimationType == SpinLoadingType; }
    bool isProgressLoadingType() const { return m_webViewLoadingAnimationType == ProgressLoadingType; }

    // Rules derived from more than one key, read alike by every page.
    // The title of a page: "titleBarText" when it is a text (an empty one too), else the
    // application's name, else the empty text.
    std::string pageTitle() const;
    // Whether "menu" has items for a tool bar.
    bool hasToolBarItems() const { return base::json::count(m_bottomMenu) > 0; }
    // Whether "sideBar" has items for the side menus.
    bool hasSideBarItems() const { return base::json::count(m_sideBar) > 0; }

private:
#define KX_STRING(key, name, setter) base::Json m_##name;
#define KX_ARRAY(key, name, setter) base::Json m_##name;
#define KX_BOOL(key, name, setter) bool m_##name { false };
#define KX_INT(key, name, setter) int m_##name { 0 };
#include "config/KXConfigKeys.def"
#undef KX_STRING
#undef KX_ARRAY
#undef KX_BOOL
#undef KX_INT
};
