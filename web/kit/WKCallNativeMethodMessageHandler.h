#pragma once

// The page bridge's script-message handler ("WKNativeMethodMessage"): a page's message names a
// target and an action; the handler adds three answer callbacks and hands the call to the
// dispatcher. It hears only the main frame of its own web view (the engine keeps other frames
// from reaching it and says which frame posted) while that web view shows a page of an
// allowed host over http or https. Every answer is tied to the document that asked.
#include "web/kit/WKMessageHandlerHelper.h"
#include "wk/WebView.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

class WKCallNativeMethodMessageHandler {
public:
    static constexpr const char* name = "WKNativeMethodMessage";

    // `currentSession`: names what the web view shows now; answers given for another session
    // are dropped (none: answers always go).
    // `servesHost`: whether the web view's own hosts include the page's (none: only the
    // app-wide hosts are served).
    explicit WKCallNativeMethodMessageHandler(std::function<std::uint64_t()> currentSession = {}, std::function<bool(const std::string& host)> servesHost = {});
    ~WKCallNativeMethodMessageHandler();

    void didReceiveScriptMessage(const wk::ScriptMessage&);
    // The web view shows another page: refusals are counted afresh.
    void pageDidChange();

    // Hosts whose pages may call native code through the bridge in every kit web view (each
    // web view adds its own, ZBNWKWebView::bridgeHosts()).
    static std::set<std::string>& allowedHosts();
    static bool isAllowedAddress(const std::string& url);
    // The host (lower case) of a loadable web address; nothing for any other address.
    static std::optional<std::string> webHostOf(const std::string& url);

private:
    // The first refusal of a page is logged with its reason; the others of the same page are
    // counted, and their number is logged once the page is gone. A page that posts in a loop
    // cannot fill the log.
    void refuse(const std::string& reason);

    std::function<std::uint64_t()> m_currentSession;
    std::function<bool(const std::string&)> m_servesHost;
    unsigned m_refusals { 0 };
};
