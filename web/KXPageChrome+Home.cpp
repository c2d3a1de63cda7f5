// The home address: the start-up load, the go-home operation, and the real-address lookup in
// which a GET of the configured address answers the address to load. The last real address is
// kept in the user defaults under "KXRealURL" for later launches.
#include "web/KXPageChrome.h"

#include "config/KXConfig.h"
#include "base/HttpClient.h"
#include "base/Log.h"
#include "base/URL.h"
#include "base/UTF8.h"
#include "base/UserDefaults.h"
#include "ui/ProgressOverlay.h"
#include "wk/WebView.h"

#include <string_view>

namespace {

constexpr const char* realURLKey = "KXRealURL";

std::string configuredAddress()
{
    return base::json::stringOr(KXConfig::sharedInstance().webViewURLString());
}

// The lookup often runs over plain http, so its answer is outside input: only a loadable web
// address is loaded and kept. A file or data: address would load local files or run the
// answer's own script, and be kept for every later launch; a scheme alone ("http://",
// "http:///x") names no site and would be kept as well.

// The stored real address, when present and a loadable web address.
std::optional<std::string> storedRealAddress()
{
    auto value = base::UserDefaults::standardUserDefaults().objectForKey(realURLKey);
    if (!value.is_string() || !base::isLoadableWebAddress(value.get_ref<const std::string&>()))
        return std::nullopt;
    return value.get<std::string>();
}

// One line for a lookup that gave no address to load, naming the address asked and why, as a
// page's failed load is named: the user sees only a passing message, then an empty page.
void logLookupFailure(const std::string& reason)
{
    base::log("real address lookup: " + configuredAddress() + " gave no address: " + reason);
}

std::string lookupFailureReason(const base::HTTPError& error)
{
    if (error.kind == base::HTTPError::Kind::Status)
        return "status " + std::to_string(error.statusCode);
    return error.message.empty() ? std::string("no answer") : error.message;
}

// Why an answer's text is no address to load.
std::string answerFault(const base::HttpClient::Body& body, const std::string& text)
{
    if (body.empty())
        return "the answer is empty";
    return text.empty() ? "the answer is not UTF-8 text" : "the answer is not an http or https address";
}

void showLookupFailure()
{
    ui::ProgressOverlay::showErrorWithStatus("获取失败,请点击刷新重试");
    ui::ProgressOverlay::dismissWithDelay(1.0);
}

// The body as text, taken whole: no white space is trimmed, so a trailing line break stays
// part of the address. Bytes that are no UTF-8 give no text.
std::string bodyText(const base::HttpClient::Body& body)
{
    std::string text(body.begin(), body.end());
    return base::isValidUTF8(text) ? text : std::string();
}

} // namespace

void KXPageChrome::loadAddress(const std::string& address)
{
    if (auto view = webView())
        view->loadRequest(wk::URLRequest::withURL(address));
}

void KXPageChrome::startUpLoad()
{
    if (!KXConfig::sharedInstance().isLoadRealAddressByUrl()) {
        loadAddress(configuredAddress());
        return;
    }
    if (auto stored = storedRealAddress()) {
        loadAddress(*stored);
        getRealURLString();
        return;
    }
    requestGetWebViewRealURLString();
}

void KXPageChrome::mainButtonClicked(ui::Object*)
{
    if (!KXConfig::sharedInstance().isLoadRealAddressByUrl()) {
        loadAddress(configuredAddress());
        return;
    }
    if (auto stored = storedRealAddress()) {
        loadAddress(*stored);
        return;
    }
    requestGetWebViewRealURLString();
}

void KXPageChrome::kxRightBarItemClicked(ui::Object* sender)
{
    mainButtonClicked(sender);
}

void KXPageChrome::requestGetWebViewRealURLString()
{
    if (KXConfig::sharedInstance().isSpinLoadingType())
        ui::ProgressOverlay::show();
    // A late answer still stores and loads, as long as the page is there.
    std::weak_ptr<KXPageChrome> weakChrome = weak_from_this();
    base::HttpClient::make()->GET(
        configuredAddress(),
        [weakChrome](const base::HTTPURLResponse&, const base::HttpClient::Body& body) {
            auto chrome = weakChrome.lock();
            if (!chrome)
                return;
            std::string text = bodyText(body);
            if (!text.empty() && !base::isLoadableWebAddress(text)) {
                logLookupFailure(answerFault(body, text));
                showLookupFailure();
                return;
            }
            if (text.empty())
                logLookupFailure(answerFault(body, text));
            else {
                chrome->setKxWebViewRealURL(text);
                auto& defaults = base::UserDefaults::standardUserDefaults();
                defaults.setObject(text, realURLKey);
                defaults.synchronize();
            }
            chrome->kxWebViewStartLoadRealURLWith(text);
        },
        [](const base::HTTPError& error) {
            logLookupFailure(lookupFailureReason(error));
            showLookupFailure();
        });
}

void KXPageChrome::getRealURLString()
{
    std::weak_ptr<KXPageChrome> weakChrome = weak_from_this();
    base::HttpClient::make()->GET(
        configuredAddress(),
        [weakChrome](const base::HTTPURLResponse&, const base::HttpClient::Body& body) {
            std::string text = bodyText(body);
            if (!base::isLoadableWebAddress(text)) {
                logLookupFailure(answerFault(body, text));
                return;
            }
            if (auto chrome = weakChrome.lock())
                chrome->setKxWebViewRealURL(text);
            auto& defaults = base::UserDefaults::standardUserDefaults();
            defaults.setObject(text, realURLKey);
            defaults.synchronize();
        },
        [](const base::HTTPError& error) { logLookupFailure(lookupFailureReason(error)); });
}

void KXPageChrome::kxWebViewStartLoadRealURLWith(const std::string& address)
{
    if (!address.empty()) {
        loadAddress(address);
        return;
    }
    ui::ProgressOverlay::showErrorWithStatus("请求服务器失败");
    ui::ProgressOverlay::dismissWithDelay(1.0);
}
