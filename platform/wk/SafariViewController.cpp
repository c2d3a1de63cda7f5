#include "wk/SafariViewController.h"

#include "base/Log.h"
#include "base/RunLoop.h"
#include "base/URL.h"
#include "ui/ActivityViewController.h"
#include "ui/Application.h"
#include "ui/BarButtonItem.h"
#include "ui/Device.h"
#include "ui/ImageContext.h"
#include "ui/Label.h"
#include "ui/LayoutConstraint.h"
#include "ui/NavigationController.h"
#include "ui/ProgressView.h"
#include "ui/Runtime.h"
#include "ui/TextView.h"
#include "ui/Toolbar.h"
#include "wk/ScriptPanels.h"
#include "wk/WebView.h"

#include <algorithm>
#include <numbers>

namespace wk {

// The browser is built of the platform's views and controllers.
using namespace ui;

namespace {

    // The browser's bar across the top: "Done" at the left, the page's host across the middle,
    // reload at the right.
    class BrowserBar final : public View {
    public:
        const char* className() const override { return "SFBrowserBar"; }
        bool handlesTouches() const override { return true; }

        void setItems(std::shared_ptr<BarButtonItem> done, std::shared_ptr<Label> host, std::shared_ptr<BarButtonItem> reload)
        {
            m_done = std::move(done);
            m_reload = std::move(reload);
            addSubview(host);
            addSubview(m_done->barView());
            addSubview(m_reload->barView());
            m_host = std::move(host);
        }

        void layoutSubviews() override
        {
            View::layoutSubviews();
            const Rect b = bounds();
            constexpr double margin = 8;
            const double doneWidth = m_done->intrinsicWidth();
            const double reloadWidth = m_reload->intrinsicWidth();
            m_done->barView()->setFrame({ margin, 0, doneWidth, b.height() });
            m_reload->barView()->setFrame({ b.width() - margin - reloadWidth, 0, reloadWidth, b.height() });
            // The host stays centred on the bar whether "Done" shows or not.
            const double side = margin + std::max(doneWidth, reloadWidth) + 4;
            m_host->setFrame({ side, 0, std::max(0.0, b.width() - 2 * side), b.height() });
        }

        void draw(GraphicsContext& context) const override
        {
            // A hairline under the bar parts it from the page.
            const Rect b = bounds();
            context.fillRect({ 0, b.height() - 0.5, b.width(), 0.5 }, Color::gray(0.7));
        }

    private:
        std::shared_ptr<BarButtonItem> m_done;
        std::shared_ptr<BarButtonItem> m_reload;
        std::shared_ptr<Label> m_host;
    };

    // Glyphs of the tool-bar items, drawn as template images (the bar tints them).
    enum class Glyph { Back,
        Forward,
        Share,
        OpenInBrowser };

    std::shared_ptr<Image> glyphImage(Glyph glyph)
    {
        constexpr double side = 22;
        ImageContext context({ side, side }, false, 2);
        const Color ink = Color::black();
        constexpr double line = 2;
        switch (glyph) {
        case Glyph::Back:
        case Glyph::Forward: {
            const double tipX = glyph == Glyph::Back ? 6 : 16;
            const double armX = glyph == Glyph::Back ? 15 : 7;
            Path chevron;
            chevron.moveTo({ armX, 2 });
            chevron.lineTo({ tipX, 11 });
            chevron.lineTo({ armX, 20 });
            context.strokePath(chevron, ink, line);
            break;
        }
        case Glyph::Share: {
            // A tray with an arrow leaving it upward.
            Path tray;
            tray.moveTo({ 7, 9 });
            tray.lineTo({ 4, 9 });
            tray.lineTo({ 4, 21 });
            tray.lineTo({ 18, 21 });
            tray.lineTo({ 18, 9 });
            tray.lineTo({ 15, 9 });
            context.strokePath(tray, ink, 1.5);
            Path arrow;
            arrow.moveTo({ 11, 15 });
            arrow.lineTo({ 11, 1.5 });
            arrow.moveTo({ 7, 5.5 });
            arrow.lineTo({ 11, 1.5 });
            arrow.lineTo({ 15, 5.5 });
            context.strokePath(arrow, ink, 1.5);
            break;
        }
        case Glyph::OpenInBrowser: {
            // A compass: a ring with a needle.
            Path ring;
            ring.addArc({ 11, 11 }, 9, 0, 2 * std::numbers::pi, true);
            context.strokePath(ring, ink, 1.5);
            Path needle;
            needle.moveTo({ 15, 7 });
            needle.lineTo({ 12.5, 12.5 });
            needle.lineTo({ 7, 15 });
            needle.lineTo({ 9.5, 9.5 });
            needle.close();
            context.fillPath(needle, ink);
            break;
        }
        }
        return context.image();
    }

    // Schemes the browser shows itself; an address of any other scheme is for another app.
    constexpr std::string_view browserSchemes[] { "http", "https", "about", "data", "blob", "file" };

    bool isAnotherAppsAddress(std::string_view address)
    {
        const std::string scheme = base::URL::schemeOf(address);
        return !scheme.empty() && std::find(std::begin(browserSchemes), std::end(browserSchemes), scheme) == std::end(browserSchemes);
    }

    // What the browser's pages ask of it. The browser has one view, so a link that asks for a new
    // window loads there (an address that is no web address is dropped, as the browser loads no
    // other). Script panels show over the browser under the page's host; while something else is
    // presented over it, the script gets its answer at once. An address for another app goes to
    // the system when the page's top document or the user asked for it, and never loads.
    class BrowserPageDelegate final : public ScriptPanels, public NavigationDelegate {
    public:
        explicit BrowserPageDelegate(SafariViewController& browser)
            : ScriptPanels(ScriptPanelSet::titledWithHost())
            , m_browser(&browser)
        {
        }

        std::shared_ptr<WebView> createWebViewWithConfiguration(WebView& webView, const WebViewConfiguration&, const NavigationAction& action,
            const WindowFeatures&) override
        {
            // Only a web address loads for it; anything else (a script, a file) is refused, and
            // the log says so rather than the click doing nothing without a word.
            if (base::isLoadableWebAddress(action.request.url))
                webView.loadRequest(action.request);
            else
                base::log("browser: a new window for \"" + action.request.url + "\" is not opened; only http and https addresses load here");
            return nullptr;
        }

        // ^ScriptPanels: over the browser, unless something is presented over it already, under
        // the host its address bar shows.
        std::shared_ptr<ViewController> scriptPanelPresenter(WebView&) override
        {
            auto browser = std::dynamic_pointer_cast<ViewController>(m_browser->weak_from_this().lock());
            if (!browser || browser->presentedViewController())
                return nullptr;
            return browser;
        }
        std::string scriptPanelHost(WebView&) override { return m_browser->hostLabel()->text(); }

        // ^NavigationDelegate
        void decidePolicyForNavigationAction(WebView&, const NavigationAction& action, DecisionHandler decisionHandler) override
        {
            const std::string& address = action.request.url;
            if (!isAnotherAppsAddress(address)) {
                decisionHandler(NavigationActionPolicy::Allow);
                return;
            }
            // A frame inside the page that navigates by itself launches nothing.
            const bool asked = !action.targetFrame || action.targetFrame->isMainFrame || action.isUserGesture;
            if (asked && m_browser->mayHandOff(address, action.isUserGesture)) {
                base::log("in-app browser: \"" + address + "\" goes to the system");
                Application::shared().openURL(address, base::Json::object(), {});
            }
            decisionHandler(NavigationActionPolicy::Cancel);
        }
        void didStartProvisionalNavigation(WebView&, const Navigation&) override { m_browser->pageDidStartLoading(); }
        void didFinishNavigation(WebView&, const Navigation&) override { m_browser->pageDidEndLoading(); }
        void didFailProvisionalNavigation(WebView&, const Navigation&, const Error& error) override { m_browser->pageDidFailLoading(error); }
        void didFailNavigation(WebView&, const Navigation&, const Error& error) override { m_browser->pageDidFailLoading(error); }

    private:
        // The browser owns this delegate and outlives it.
        SafariViewController* m_browser;
    };

    // The actions the browser's items reach by name.
    const bool actionsRegistered = [] {
        auto isBrowser = [](Object& object) { return dynamic_cast<SafariViewController*>(&object) != nullptr; };
        using Handler = void (SafariViewController::*)(Object*);
        static const std::pair<const char*, Handler> handlers[] = {
            { "doneItemClicked:", &SafariViewController::doneItemClicked },
            { "reloadItemClicked:", &SafariViewController::reloadItemClicked },
            { "backItemClicked:", &SafariViewController::backItemClicked },
            { "forwardItemClicked:", &SafariViewController::forwardItemClicked },
            { "shareItemClicked:", &SafariViewController::shareItemClicked },
            { "openInBrowserItemClicked:", &SafariViewController::openInBrowserItemClicked },
        };
        for (auto& [selector, handler] : handlers) {
            // Captured by copy under a name of its own: clang before 16 cannot capture a
            // structured binding.
            Runtime::registerAction(selector, isBrowser, [handler = handler](Object& target, Object* sender) {
                (dynamic_cast<SafariViewController&>(target).*handler)(sender);
            });
        }
        return true;
    }();

} // namespace

SafariViewController::SafariViewController(std::string url)
    : m_url(std::move(url))
{
}

SafariViewController::~SafariViewController()
{
    if (m_webView) {
        for (auto token : m_observations)
            m_webView->removeObserver(token);
    }
}

bool SafariViewController::mayHandOff(const std::string&, bool)
{
    return true;
}

double SafariViewController::bottomInset() const
{
    const DeviceProfile& device = Device::current();
    return device.systemMajor >= 11 ? device.bottomSafeAreaInset : 0;
}

void SafariViewController::loadView()
{
    auto root = View::make(Screen::mainBounds());
    root->setBackgroundColor(Color::white());
    m_view = root;

    std::weak_ptr<Object> self = weakFromThis();

    // The web view sends the engine's own agent: the agent registered for the app's pages
    // (read by every web view when made) is not this browser's.
    m_webView = WebView::make({});
    m_webView->setCustomUserAgent(WebViewEngineFactory::current().defaultUserAgent());
    auto pageDelegate = std::make_shared<BrowserPageDelegate>(*this);
    m_webView->setUIDelegate(pageDelegate);
    m_webView->setNavigationDelegate(pageDelegate);
    m_uiDelegate = pageDelegate;
    root->addSubview(m_webView);

    m_failureView = TextView::make();
    m_failureView->setEditable(false);
    m_failureView->setBackgroundColor(Color::white());
    m_failureView->setTextColor(Color::gray(0.35));
    m_failureView->setTextAlignment(TextAlignment::Center);
    m_failureView->setFont(Font::systemFont(15));
    m_failureView->setHidden(true);
    root->addSubview(m_failureView);

    m_progressView = ProgressView::make(ProgressView::Style::Bar);
    m_progressView->setHidden(true);
    root->addSubview(m_progressView);

    auto bar = std::make_shared<BrowserBar>();
    bar->setBackgroundColor(barBackgroundColor(BarStyle::Default, std::nullopt, false));
    m_hostLabel = Label::make();
    m_hostLabel->setTextAlignment(TextAlignment::Center);
    m_hostLabel->setFont(Font::boldSystemFont(15));
    m_hostLabel->setTextColor(Color::black());
    m_doneItem = BarButtonItem::makeWithTitle("Done", BarButtonItem::Style::Done, self, "doneItemClicked:");
    m_reloadItem = BarButtonItem::makeWithSystemItem(BarButtonItem::SystemItem::Refresh, self, "reloadItemClicked:");
    bar->setItems(m_doneItem, m_hostLabel, m_reloadItem);
    m_browserBar = bar;
    root->addSubview(bar);

    m_toolbar = Toolbar::make();
    m_toolbar->setTranslucent(false);
    m_backItem = BarButtonItem::makeWithImage(glyphImage(Glyph::Back), BarButtonItem::Style::Plain, self, "backItemClicked:");
    m_forwardItem = BarButtonItem::makeWithImage(glyphImage(Glyph::Forward), BarButtonItem::Style::Plain, self, "forwardItemClicked:");
    m_shareItem = BarButtonItem::makeWithImage(glyphImage(Glyph::Share), BarButtonItem::Style::Plain, self, "shareItemClicked:");
    m_openInBrowserItem = BarButtonItem::makeWithImage(glyphImage(Glyph::OpenInBrowser), BarButtonItem::Style::Plain, self, "openInBrowserItemClicked:");
    m_toolbar->setItems({ m_backItem, BarButtonItem::flexibleSpace(), m_forwardItem, BarButtonItem::flexibleSpace(), m_shareItem,
        BarButtonItem::flexibleSpace(), m_openInBrowserItem });
    root->addSubview(m_toolbar);

    const double toolbarHeight = barHeight + bottomInset();
    bar->makeConstraints([](ConstraintMaker& make) {
        make.top().left().right().equalToSuperview();
        make.height().equalTo(barHeight);
    });
    m_toolbar->makeConstraints([toolbarHeight](ConstraintMaker& make) {
        make.left().right().bottom().equalToSuperview();
        make.height().equalTo(toolbarHeight);
    });
    for (auto& pageArea : std::initializer_list<std::shared_ptr<View>> { m_webView, m_failureView }) {
        pageArea->makeConstraints([toolbarHeight](ConstraintMaker& make) {
            make.top().equalToSuperview().offset(barHeight);
            make.left().right().equalToSuperview();
            make.bottom().equalToSuperview().offset(-toolbarHeight);
        });
    }
    m_progressView->makeConstraints([](ConstraintMaker& make) {
        make.top().equalToSuperview().offset(barHeight);
        make.left().right().equalToSuperview();
        make.height().equalTo(progressBarHeight);
    });
}

void SafariViewController::pageDidStartLoading()
{
    m_failureView->setHidden(true);
    m_progressView->setProgress(static_cast<float>(m_webView->estimatedProgress()));
    m_progressView->setHidden(false);
    view()->bringSubviewToFront(m_progressView);
}

void SafariViewController::pageDidEndLoading()
{
    m_progressView->setHidden(true);
    m_failedAddress.clear();
    updateControls();
}

void SafariViewController::pageDidFailLoading(const Error& error)
{
    m_progressView->setHidden(true);
    // A load stopped on purpose (a newer load, an address handed to another app) failed nothing.
    if (error.cancelled)
        return;
    std::string address = error.failingURL.empty() ? m_webView->URL() : error.failingURL;
    if (address.empty() || address == "about:blank")
        address = m_url;
    m_failureView->setText("Cannot Open the Page\n\n" + address + "\n\n" + (error.description.empty() ? "error " + std::to_string(error.code) : error.description));
    m_failureView->setHidden(false);
    m_failedAddress = address;
    updateControls();
}

bool SafariViewController::failureCoversAPage() const
{
    return !m_failureView->isHidden() && m_webView && base::isLoadableWebAddress(m_webView->URL());
}

void SafariViewController::viewDidLoad()
{
    ViewController::viewDidLoad();

    std::weak_ptr<SafariViewController> weakSelf = weakFromThis<SafariViewController>();
    m_observations.push_back(m_webView->addObserver("estimatedProgress", [weakSelf](const std::string&, const base::Json& value) {
        auto self = weakSelf.lock();
        if (self && value.is_number() && !self->m_progressView->isHidden())
            self->m_progressView->setProgress(value.get<float>(), true);
    }));
    for (const char* keyPath : { "URL", "canGoBack", "canGoForward" }) {
        m_observations.push_back(m_webView->addObserver(keyPath, [weakSelf](const std::string&, const base::Json&) {
            if (auto self = weakSelf.lock())
                self->updateControls();
        }));
    }

    if (base::isLoadableWebAddress(m_url))
        m_webView->loadRequest(URLRequest::withURL(m_url));
    else {
        // A browser cannot open what is no web address; it stays empty rather than fail.
        base::log("in-app browser: \"" + m_url + "\" is not an http or https address; showing an empty page");
        m_webView->loadHTMLString("", "about:blank");
    }
    updateControls();
}

void SafariViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    updateControls();
}

void SafariViewController::viewWillLayoutSubviews()
{
    ViewController::viewWillLayoutSubviews();
    // The stack or the presentation may have changed since the last pass.
    updateControls();
}

bool SafariViewController::isRootView() const
{
    if (presentingViewController())
        return false;
    auto* navigation = navigationController();
    return !navigation || navigation->viewControllers().empty() || navigation->viewControllers().front().get() == this;
}

void SafariViewController::updateControls()
{
    if (!m_webView)
        return;
    m_doneItem->barView()->setHidden(isRootView());
    // While a failure shows, the bar names the address that failed, not the page behind it.
    std::string shown = m_failureView->isHidden() || m_failedAddress.empty() ? m_webView->URL() : m_failedAddress;
    if (shown.empty() || shown == "about:blank")
        shown = base::isLoadableWebAddress(m_url) ? m_url : std::string();
    const std::string host = base::URL::hostOf(shown);
    if (m_hostLabel->text() != host)
        m_hostLabel->setText(host);
    m_backItem->setEnabled(m_webView->canGoBack() || failureCoversAPage());
    m_forwardItem->setEnabled(m_webView->canGoForward());
    const bool hasAddress = !host.empty();
    m_shareItem->setEnabled(hasAddress);
    m_openInBrowserItem->setEnabled(hasAddress);
    m_reloadItem->setEnabled(hasAddress);
}

void SafariViewController::doneItemClicked(Object*)
{
    if (presentingViewController()) {
        dismissViewController(true);
        return;
    }
    if (auto* navigation = navigationController(); navigation && !isRootView())
        navigation->popViewController(true);
}

void SafariViewController::reloadItemClicked(Object*)
{
    if (!m_webView)
        return;
    // After a failure the page behind it is not what the user asked for: the failed address
    // is tried again.
    if (!m_failureView->isHidden() && base::isLoadableWebAddress(m_failedAddress)) {
        m_webView->loadRequest(URLRequest::withURL(m_failedAddress));
        return;
    }
    if (base::isLoadableWebAddress(m_webView->URL().empty() ? m_url : m_webView->URL()))
        m_webView->reload();
}

void SafariViewController::backItemClicked(Object*)
{
    if (!m_webView)
        return;
    // The failed load never replaced the page before it: going back is taking the failure away.
    if (failureCoversAPage()) {
        m_failureView->setHidden(true);
        m_failedAddress.clear();
        updateControls();
        return;
    }
    if (m_webView->canGoBack())
        m_webView->goBack();
}

void SafariViewController::forwardItemClicked(Object*)
{
    if (m_webView && m_webView->canGoForward())
        m_webView->goForward();
}

// The address the page shows now, as the browser shares or hands it on; empty for none.
static std::string currentAddress(const WebView& webView, const std::string& given)
{
    std::string address = webView.URL();
    if (!base::isLoadableWebAddress(address))
        address = given;
    return base::isLoadableWebAddress(address) ? address : std::string();
}

void SafariViewController::shareItemClicked(Object*)
{
    if (!m_webView)
        return;
    const std::string address = currentAddress(*m_webView, m_url);
    if (address.empty())
        return;
    presentViewController(ActivityViewController::make({ ActivityItem::withURL(address) }), true);
}

void SafariViewController::openInBrowserItemClicked(Object*)
{
    if (!m_webView)
        return;
    const std::string address = currentAddress(*m_webView, m_url);
    if (!address.empty())
        Application::shared().openURL(address, base::Json::object(), {});
}

} // namespace wk
