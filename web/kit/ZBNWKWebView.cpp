#include "web/kit/ZBNWKWebView.h"

#include "base/AsciiCase.h"
#include "base/Log.h"
#include "web/kit/WKWebView+ClearWebCache.h"
#include "web/kit/WKWebView+CookiesManager.h"
#include "web/kit/WKWebView+ExternalNavigationDelegates.h"
#include "web/kit/WKWebView+SupportProtocol.h"
#include "web/kit/WKWebView+SyncUserAgent.h"
#include "web/kit/ZBNWKCustomProtocol.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace {

// The name=value pairs of a Cookie header, as cookies of the host.
std::vector<base::HTTPCookie> cookiesOfHeader(const std::string& header, const std::string& host)
{
    std::vector<base::HTTPCookie> cookies;
    size_t start = 0;
    while (start <= header.size()) {
        auto end = header.find(';', start);
        std::string pair = header.substr(start, end == std::string::npos ? std::string::npos : end - start);
        auto first = pair.find_first_not_of(' ');
        auto last = pair.find_last_not_of(' ');
        pair = first == std::string::npos ? std::string() : pair.substr(first, last - first + 1);
        auto equals = pair.find('=');
        if (equals != std::string::npos && equals > 0) {
            base::HTTPCookie cookie;
            cookie.name = pair.substr(0, equals);
            cookie.value = pair.substr(equals + 1);
            cookie.domain = host;
            cookies.push_back(std::move(cookie));
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return cookies;
}

} // namespace

std::shared_ptr<ZBNWKWebView> ZBNWKWebView::make(ui::Rect frame)
{
    auto webView = std::make_shared<ZBNWKWebView>(frame);
    webView->config();
    return webView;
}

ZBNWKWebView::ZBNWKWebView(ui::Rect frame)
    : wk::WebView(frame, wk::WebViewConfiguration {})
{
}

void ZBNWKWebView::config()
{
    if (m_messageHandler)
        return;
    setBackgroundColor(ui::Color::clear());
    scrollView()->setBackgroundColor(ui::Color::clear());
    // The bridge goes to the main frame only, and its handler hears the main frame only (the
    // engine keeps every other frame from reaching it): a frame of another site inside an
    // allowed page cannot call native code.
    auto& content = *configuration().userContentController;
    // The blank page a view waits on in the pool needs neither the bridge nor the scroll
    // reporter; without them the pool's idle view costs the web process no script heap.
    content.addScriptlessAddress(ZBNWKCustomProtocol::reuseAddress);
    content.addUserScript(wk::UserScript { "(function () {\n" + std::string(bridgeScript()) + "\n})();", wk::UserScript::InjectionTime::AtDocumentStart, true });
    std::weak_ptr<ZBNWKWebView> weakSelf = std::static_pointer_cast<ZBNWKWebView>(shared_from_this());
    m_messageHandler = std::make_shared<WKCallNativeMethodMessageHandler>(
        [weakSelf]() -> std::uint64_t {
            auto self = weakSelf.lock();
            return self ? self->pageSession() : 0;
        },
        [weakSelf](const std::string& host) {
            auto self = weakSelf.lock();
            return self && self->m_bridgeHosts.contains(host);
        });
    std::weak_ptr<WKCallNativeMethodMessageHandler> handler = m_messageHandler;
    content.addScriptMessageHandler([handler](const wk::ScriptMessage& message) {
        if (auto alive = handler.lock())
            alive->didReceiveScriptMessage(message);
    },
        WKCallNativeMethodMessageHandler::name, wk::ScriptMessageSource::MainFrame);
    // Inline playback and playback without a gesture: the desktop engine plays media inline;
    // the configuration keeps what the kit asks for.
    const_cast<wk::WebViewConfiguration&>(configuration()).allowsInlineMediaPlayback = true;
}

ZBNWKWebView::~ZBNWKWebView()
{
    stopLoading();
    WKWebView_ExternalNavigationDelegates::unUseExternalNavigationDelegate(*this);
    WKWebView_ExternalNavigationDelegates::forget(this);
    setUIDelegate({});
    setNavigationDelegate({});
    m_holderObject.reset();
    base::log("RTWKWebView dealloc");
}

void ZBNWKWebView::webViewWillReuse()
{
    ++m_pageSession;
    // The new holder starts with the reuse page as the only entry: nothing of the last
    // holder's pages stays reachable through the history.
    WKWebView_ClearWebCache::clearBrowseHistory(*this);
    WKWebView_ExternalNavigationDelegates::useExternalNavigationDelegate(*this);
}

void ZBNWKWebView::webViewEndReuse()
{
    ++m_pageSession;
    m_holderObject.reset();
    m_bridgeHosts.clear();
    scrollView()->setDelegate({});
    stopLoading();
    WKWebView_ExternalNavigationDelegates::unUseExternalNavigationDelegate(*this);
    setUIDelegate({});
    WKWebView_ClearWebCache::clearBrowseHistory(*this);
    // The history can only be cut down to the page shown, which is still the last holder's
    // until the reuse page commits; a web view lent again before then would keep it as its
    // back item. The history is cleared once more at the next page's commit, whichever
    // page that is.
    m_historyToClear = true;
    // Told before the reuse page starts, so it reaches the page that holds the callbacks.
    evaluateJavaScript("JSCallBackMethodManager.removeAllCallBacks();", [](const std::optional<base::Json>&, const std::optional<wk::Error>&) {});
    loadReusePage();
}

void ZBNWKWebView::didCommitPage()
{
    ++m_pageSession;
    if (m_messageHandler)
        m_messageHandler->pageDidChange();
    if (std::exchange(m_historyToClear, false))
        WKWebView_ClearWebCache::clearBrowseHistory(*this);
}

void ZBNWKWebView::loadReusePage()
{
    if (wk::URLProtocol::isRouted("kwebkit"))
        loadRequest(wk::URLRequest::withURL(ZBNWKCustomProtocol::reuseAddress));
    else
        loadHTMLString(ZBNWKCustomProtocol::_getWebViewReuseLoadString(), ZBNWKCustomProtocol::reuseAddress);
}

bool ZBNWKWebView::canGoBack() const
{
    auto back = backItemURL();
    if (!back || base::equalIgnoringCase(*back, ZBNWKCustomProtocol::reuseAddress))
        return false;
    if (URL() == ZBNWKCustomProtocol::reuseAddress)
        return false;
    return wk::WebView::canGoBack();
}

bool ZBNWKWebView::canGoForward() const
{
    auto forward = forwardItemURL();
    if (!forward || base::equalIgnoringCase(*forward, ZBNWKCustomProtocol::reuseAddress))
        return false;
    if (URL() == ZBNWKCustomProtocol::reuseAddress)
        return false;
    return wk::WebView::canGoForward();
}

void ZBNWKWebView::zbn_loadRequestURLString(const std::string& address)
{
    zbn_loadRequestURL(address);
}

void ZBNWKWebView::zbn_loadRequestURL(const std::string& url)
{
    zbn_loadRequestURL(url, base::Json());
}

void ZBNWKWebView::zbn_loadRequestURL(const std::string& url, const base::Json& cookie)
{
    // A Cookie header on a main-frame load is the engine's to write: the cookies go to the
    // engine's cookie store for the address's host, and the load follows once they are there.
    std::vector<base::HTTPCookie> cookies;
    if (base::json::isObject(cookie)) {
        std::string host = WKCallNativeMethodMessageHandler::webHostOf(url).value_or(std::string());
        for (auto& [name, value] : cookie.items()) {
            base::HTTPCookie stored;
            stored.name = name;
            stored.value = base::json::text(value);
            stored.domain = host;
            cookies.push_back(std::move(stored));
        }
    }
    if (cookies.empty()) {
        zbn_loadRequest(wk::URLRequest::withURL(url));
        return;
    }
    std::weak_ptr<ZBNWKWebView> weakSelf = std::static_pointer_cast<ZBNWKWebView>(shared_from_this());
    wk::WebViewEngineFactory::current().setCookies(cookies, [weakSelf, url] {
        if (auto self = weakSelf.lock())
            self->zbn_loadRequest(wk::URLRequest::withURL(url));
    });
}

void ZBNWKWebView::zbn_loadRequest(const wk::URLRequest& request)
{
    // A page the app opens may use the bridge.
    auto host = WKCallNativeMethodMessageHandler::webHostOf(request.url);
    if (host)
        m_bridgeHosts.insert(*host);
    // The engine writes the Cookie header of a page load from its own store: the cookies of a
    // web address's header go there for its host first, and the load follows once they are in.
    auto header = request.valueForHTTPHeaderField("Cookie");
    auto cookies = host && header && request.HTTPMethod == "GET" ? cookiesOfHeader(*header, *host) : std::vector<base::HTTPCookie>();
    if (cookies.empty()) {
        loadRequest(request);
        return;
    }
    std::weak_ptr<ZBNWKWebView> weakSelf = std::static_pointer_cast<ZBNWKWebView>(shared_from_this());
    wk::WebViewEngineFactory::current().setCookies(cookies, [weakSelf, request] {
        if (auto self = weakSelf.lock())
            self->loadRequest(request);
    });
}

void ZBNWKWebView::addBridgeHost(const std::string& host)
{
    std::string lowered = host;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (!lowered.empty())
        m_bridgeHosts.insert(lowered);
}

void ZBNWKWebView::zbn_loadHTMLTemplate(const std::string& html)
{
    loadHTMLString(html, {});
}

void ZBNWKWebView::zbn_clearAllWebCache()
{
    WKWebView_ClearWebCache::clearAllWebCache();
}

void ZBNWKWebView::zbn_syncCustomUserAgentWithType(long type, const std::string& customUserAgent)
{
    WKWebView_SyncUserAgent::syncCustomUserAgentWithType(*this, type, customUserAgent);
}

void ZBNWKWebView::zbn_registerProtocolWithHTTP(bool supportHTTP, const std::vector<std::string>& customSchemeArray, const std::optional<wk::URLProtocol::Class>& urlProtocolClass)
{
    if (!urlProtocolClass)
        return;
    wk::URLProtocol::registerClass(*urlProtocolClass);
    WKWebView_SupportProtocol::registerSupportProtocolWithHTTP(supportHTTP, customSchemeArray);
}

void ZBNWKWebView::zbn_unregisterProtocolWithHTTP(bool supportHTTP, const std::vector<std::string>& customSchemeArray, const std::optional<wk::URLProtocol::Class>& urlProtocolClass)
{
    if (!urlProtocolClass)
        return;
    wk::URLProtocol::unregisterClass(urlProtocolClass->name);
    WKWebView_SupportProtocol::unregisterSupportProtocolWithHTTP(supportHTTP, customSchemeArray);
}
