#pragma once

// The page bridge's script-message handler ("WKNativeMethodMessage"): a page's message names a
// target and an action; the handler adds three answer callbacks and hands the call to the
// dispatcher. It takes a message only from the main frame of its own web view (the message
// carries the frame's token, which only the main frame's bridge script holds) while that web
// view shows a page of an allowed host over http or https.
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

    // `frameToken`: what the main frame's bridge puts in every message as "frameToken".
    // `currentSession`: names what the web view shows now; answers given for another session
    // are dropped (none: answers always go).
    // `servesHost`: whether the web view's own hosts include the page's (none: only the
    // app-wide hosts are served).
    WKCallNativeMethodMessageHandler(std::string frameToken, std::function<std::uint64_t()> currentSession = {}, std::function<bool(const std::string& host)> servesHost = {});

    void didReceiveScriptMessage(const wk::ScriptMessage&);

    // Hosts whose pages may call native code through the bridge in every kit web view (each
    // web view adds its own, ZBNWKWebView::bridgeHosts()).
    static std::set<std::string>& allowedHosts();
    static bool isAllowedAddress(const std::string& url);
    // The host (lower case) of an http or https address.
    static std::optional<std::string> webHostOf(const std::string& url);

    // A fresh random token for a web view's main frame.
    static std::string makeFrameToken();

private:
    std::string m_frameToken;
    std::function<std::uint64_t()> m_currentSession;
    std::function<bool(const std::string&)> m_servesHost;
};
