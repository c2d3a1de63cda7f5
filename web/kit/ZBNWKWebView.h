#pragma once

// The kit's reusable web view: built once by the pool and lent to one holder at a time. Every
// instance carries the page bridge (the bridge script in its main frame and the
// "WKNativeMethodMessage" handler). When given back it is emptied and parked on the blank
// reuse page, and answers for the page it showed before are dropped.
#include "base/Json.h"
#include "web/kit/WKCallNativeMethodMessageHandler.h"
#include "wk/URLProtocol.h"
#include "wk/WebView.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class ZBNWKWebViewReuseProtocol {
public:
    virtual ~ZBNWKWebViewReuseProtocol() = default;
    virtual void webViewWillReuse() = 0;
    virtual void webViewEndReuse() = 0;
};

class ZBNWKWebView : public wk::WebView, public ZBNWKWebViewReuseProtocol {
public:
    // The web view with its configuration set up (initWithFrame: followed by config).
    static std::shared_ptr<ZBNWKWebView> make(ui::Rect frame);
    explicit ZBNWKWebView(ui::Rect frame);
    ~ZBNWKWebView() override;
    const char* className() const override { return "ZBNWKWebView"; }

    void config();

    // ^ZBNWKWebViewReuseProtocol
    void webViewWillReuse() override;
    void webViewEndReuse() override;

    // The reuse page never counts as a history entry.
    bool canGoBack() const override;
    bool canGoForward() const override;

    void zbn_loadRequestURLString(const std::string& address);
    void zbn_loadRequestURL(const std::string& url);
    // Stores the cookies for the address's host in the engine's cookie store, then loads it.
    void zbn_loadRequestURL(const std::string& url, const base::Json& cookie);
    void zbn_loadRequest(const wk::URLRequest&);
    void zbn_loadHTMLTemplate(const std::string& html);
    // Shows the blank reuse page: through the app's URL protocol when "kwebkit" is routed to
    // it, else as the same text at the same address.
    void loadReusePage();

    static void zbn_clearAllWebCache();
    void zbn_syncCustomUserAgentWithType(long type, const std::string& customUserAgent);
    static void zbn_registerProtocolWithHTTP(bool supportHTTP, const std::vector<std::string>& customSchemeArray, const std::optional<wk::URLProtocol::Class>& urlProtocolClass);
    static void zbn_unregisterProtocolWithHTTP(bool supportHTTP, const std::vector<std::string>& customSchemeArray, const std::optional<wk::URLProtocol::Class>& urlProtocolClass);

    std::shared_ptr<ui::Object> holderObject() const { return m_holderObject.lock(); }
    void setHolderObject(std::weak_ptr<ui::Object> holder) { m_holderObject = std::move(holder); }

    // Names the page the web view shows now, for the bridge: it changes with every page
    // committed and whenever the web view is taken or given back, so an answer for a page
    // that is gone reaches no other.
    std::uint64_t pageSession() const { return m_pageSession; }

    // The page side of the bridge, a resource of the program (web/kit/ZBNJSBridge.js).
    static const char* bridgeScript();

    // The hosts whose pages the bridge serves in this web view, besides the app-wide
    // WKCallNativeMethodMessageHandler::allowedHosts(): the host of every http or https page
    // the app opened in it through the zbn_load calls, and those its holder adds. Emptied when
    // the web view is given back.
    const std::set<std::string>& bridgeHosts() const { return m_bridgeHosts; }
    void addBridgeHost(const std::string& host);

protected:
    void didCommitPage() override;

private:
    std::weak_ptr<ui::Object> m_holderObject;
    std::shared_ptr<WKCallNativeMethodMessageHandler> m_messageHandler;
    std::uint64_t m_pageSession { 1 };
    // The history still holds a page of the last holder until the next page commits.
    bool m_historyToClear { false };
    std::set<std::string> m_bridgeHosts;
};
