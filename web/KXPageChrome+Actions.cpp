// The chrome's handlers of the action table: the tool-bar and side-menu dispatchers, the item
// handlers and cache clearing. The web pages register these handlers by name (KXWebPage), so bar
// items and tool-bar buttons reach them; the side-menu rows are dispatched here.
#include "web/KXPageChrome.h"

#include "config/KXConfig.h"
#include "config/KXShareConfig.h"
#include "base/HTTPCookieStorage.h"
#include "base/Log.h"
#include "base/URLCache.h"
#include "base/UserFolders.h"
#include "chrome/KXScanViewController.h"
#include "ui/ActivityViewController.h"
#include "ui/AlertController.h"
#include "ui/Application.h"
#include "ui/BarButtonItem.h"
#include "ui/Device.h"
#include "ui/Image.h"
#include "ui/NavigationController.h"
#include "ui/ProgressOverlay.h"
#include "ui/Runtime.h"
#include "ui/View.h"
#include "wk/LegacyWebView.h"
#include "wk/WebView.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <utility>

namespace {

// Built at compile time and shared: actionTable hands it out, and selStringForLink's vocabulary
// matches against it.
constexpr auto chromeActionRows = actionRows<KXPageChrome>();

// The tag of a tool-bar button or bar item; nothing for other senders.
std::optional<int> tagOf(ui::Object* sender)
{
    // Bar items are not views, so both kinds are tried; the tag indexes the bottom-menu entries in
    // urlButtonClicked.
    if (auto* view = dynamic_cast<ui::View*>(sender))
        return view->tag();
    if (auto* item = dynamic_cast<ui::BarButtonItem*>(sender))
        return item->tag();
    return std::nullopt;
}

} // namespace

std::span<const ActionRow<KXPageChrome>> KXPageChrome::actionTable()
{
    return chromeActionRows;
}

std::string KXPageChrome::selStringForLink(const base::Json& action)
{
    // Made once, on the first call, and reused by every later call.
    static const ActionVocabulary<KXPageChrome> vocabulary { chromeActionRows, systemBrowserAddressAsWritten };
    return std::string(vocabulary.toolBarSelector(base::json::stringOr(action)));
}

void KXPageChrome::stringToActions(const base::Json& action)
{
    auto text = base::json::string(action);
    if (!text) {
        // No URL can be made of a missing action, so there is nothing to load.
        base::log("side-menu row without an action string");
        return;
    }
    // A row known for the side menu runs its handler with no sender; a row without a handler is
    // swallowed, and nothing loads.
    if (auto* row = m_vocabulary.row(*text, ActionPlace::SideMenu)) {
        if (row->handler)
            (this->*row->handler)(nullptr);
        return;
    }
    openWithSystemOrLoad(*text);
}

void KXPageChrome::urlButtonClicked(ui::Object* sender)
{
    auto tag = tagOf(sender);
    const auto& menu = KXConfig::sharedInstance().bottomMenu();
    // Negative or past-the-end tags are ignored: with three menu entries, only tags 0 to 2 get
    // through.
    if (!tag || *tag < 0 || static_cast<size_t>(*tag) >= base::json::count(menu))
        return;
    auto action = base::json::string(base::json::member(base::json::element(menu, static_cast<size_t>(*tag)), "action"));
    if (!action) {
        base::log("tool-bar button without an action string");
        return;
    }
    openWithSystemOrLoad(*action);
}

void KXPageChrome::openWithSystemOrLoad(const std::string& action)
{
    const auto& vocabulary = m_vocabulary;
    // Actions not marked for the system browser load in the page. Marked ones open their address
    // outside the app, or do nothing when no address can be derived from them.
    if (!vocabulary.isSystemBrowserAction(action)) {
        loadAddress(action);
        return;
    }
    if (auto address = vocabulary.systemBrowserAddressOf(action))
        ui::Application::shared().openURL(*address);
}

void KXPageChrome::backwardButtonClicked(ui::Object*)
{
    auto view = webView();
    // Going back only when the history allows it makes a tap on the first page do nothing.
    if (view && view->canGoBack())
        view->goBack();
}

void KXPageChrome::kxNavBackBarItemClicked(ui::Object* sender)
{
    backwardButtonClicked(sender);
}

void KXPageChrome::forwardButtonClicked(ui::Object*)
{
    auto view = webView();
    if (view && view->canGoForward())
        view->goForward();
}

void KXPageChrome::refreshButtonClicked(ui::Object*)
{
    // Without a real address obtained in this run there is nothing worth reloading yet.
    if (KXConfig::sharedInstance().isLoadRealAddressByUrl() && m_realURL.empty()) {
        // Asks for the real address instead of reloading; this tap reloads nothing.
        requestGetWebViewRealURLString();
        return;
    }
    if (auto view = webView())
        view->reload();
}

void KXPageChrome::kxShareBarItemClicked(ui::Object*)
{
    // Each sheet action calls the share configuration directly; the cancel action has no handler.
    auto sheet = ui::AlertController::make(std::nullopt, std::string("微信分享"), ui::AlertController::Style::ActionSheet);
    sheet->addAction(ui::AlertAction::make("微信朋友圈", ui::AlertAction::Style::Default, [](ui::AlertAction&) {
        KXShareConfig::sharedInstance().shareFriends();
    }));
    sheet->addAction(ui::AlertAction::make("微信好友", ui::AlertAction::Style::Default, [](ui::AlertAction&) {
        KXShareConfig::sharedInstance().shareWechat();
    }));
    sheet->addAction(ui::AlertAction::make("取消", ui::AlertAction::Style::Cancel));
    m_page.presentViewController(sheet, true);
}

void KXPageChrome::kxSystemShareBarItemClicked(ui::Object*)
{
    auto& config = KXConfig::sharedInstance();
    // The item list ends at the first missing item.
    std::vector<ui::ActivityItem> items;
    // The lambda's early returns keep the items in order and stop at the first gap: with no string
    // app name nothing is shared, and without the thumb icon only the name is shared.
    [&] {
        if (!config.appName().is_string())
            return;
        items.push_back(ui::ActivityItem::withText(config.appName().get<std::string>()));
        auto icon = ui::Image::imageNamed(KXShareConfig::thumbImageName);
        if (!icon)
            return;
        items.push_back(ui::ActivityItem::withImage(icon));
        if (!config.webViewURLString().is_string() || config.webViewURLString().get_ref<const std::string&>().empty())
            return;
        items.push_back(ui::ActivityItem::withURL(config.webViewURLString().get<std::string>()));
    }();

    auto sheet = ui::ActivityViewController::make(std::move(items));
    sheet->setExcludedActivityTypes({
        ui::ActivityType::Print,
        ui::ActivityType::SaveToCameraRoll,
        ui::ActivityType::AddToReadingList,
        ui::ActivityType::Mail,
        ui::ActivityType::PostToFlickr,
        ui::ActivityType::PostToVimeo,
        ui::ActivityType::AirDrop,
    });
    // The completion handler holds the sheet weakly, since a strong capture would make the sheet
    // own a handler that owns it.
    std::weak_ptr<ui::ActivityViewController> weakSheet = sheet;
    sheet->setCompletionWithItemsHandler([weakSheet](std::optional<std::string>, bool) {
        if (auto sheet = weakSheet.lock())
            sheet->dismissViewController(true);
    });
    m_page.presentViewController(sheet, true);
}

void KXPageChrome::kxScanBarItemClicked(ui::Object*)
{
    // Without a navigation controller the scan page is not shown.
    if (auto* navigation = m_page.navigationController())
        navigation->pushViewController(std::make_shared<KXScanViewController>(), true);
}

void KXPageChrome::clearCacheBarItemClicked(ui::Object*)
{
    ui::ProgressOverlay::showWithStatus("正在清理中...");
    clearWebViewCaches();
    // The success status is timed by a fixed one-second delay, not by the completion of the
    // clearing.
    ui::ProgressOverlay::dismissWithDelay(1.0, [] {
        ui::ProgressOverlay::showSuccessWithStatus("清理成功");
    });
}

void KXPageChrome::clearWebViewCaches()
{
    // The shared URL cache and every stored cookie are cleared on every system version.
    base::URLCache::sharedURLCache().removeAllCachedResponses();
    auto& cookies = base::HTTPCookieStorage::sharedHTTPCookieStorage();
    for (auto& cookie : cookies.cookies())
        cookies.deleteCookie(cookie);

    if (ui::Device::systemVersionAtLeast(9)) {
        // From system version 9, the default website data store also drops disk and memory caches
        // and cookies modified since the clock's epoch, which means all of them; the empty
        // completion takes no action when the removal ends.
        wk::WebsiteDataStore::defaultDataStore().removeDataOfTypes(
            { wk::WebsiteDataType::DiskCache, wk::WebsiteDataType::MemoryCache, wk::WebsiteDataType::Cookies },
            std::chrono::system_clock::time_point {}, [] {});
        return;
    }
    if (auto library = base::UserFolders::libraryDirectory()) {
        // Older systems lose the Library "Cookies" folder instead; a missing folder or a failed
        // removal is ignored through the error code.
        std::error_code ignored;
        std::filesystem::remove_all(*library / "Cookies", ignored);
    }
}

void KXPageChrome::settingButtonClicked(ui::Object*)
{
    auto view = webView();
    // A missing view reports 0, as does a legacy one; any other web view counts as WebKit.
    bool isWebKitView = view && !dynamic_cast<wk::LegacyWebView*>(view.get());
    char text[64];
    // snprintf cuts the text to the 64-byte buffer; the two single digits keep it far below that.
    std::snprintf(text, sizeof text, "wk %d, config %d", isWebKitView ? 1 : 0, KXConfig::sharedInstance().isWKWebViewType() ? 1 : 0);
    ui::ProgressOverlay::showInfoWithStatus(text);
}

void KXPageChrome::openURLWithSystemBrowserBarItemClicked(ui::Object*)
{
}

bool KXPageChrome::isBackForwardGestureEnabled(const base::Json& dictionary)
{
    return base::json::boolValue(base::json::member(dictionary, "KXBackForwardGesture"));
}

std::shared_ptr<ui::Image> KXPageChrome::coloredImage(const ui::Image& image, const ui::Color& color)
{
    // The image's alpha is the mask; the colour fills it. Pixels are premultiplied ARGB32.
    auto channel = [](double value) { return std::clamp(value, 0.0, 1.0); };
    double alpha = channel(color.alpha);
    std::vector<std::uint32_t> pixels;
    pixels.reserve(image.pixels().size());
    for (auto pixel : image.pixels()) {
        // Worked pixel: source alpha 255 and colour alpha 0.5 give coverage 0.5, so the alpha byte
        // is lround(127.5) = 128 and a red of 1 gives a red byte of 128; a source alpha of 0 gives
        // an all-zero pixel whatever the colour.
        double coverage = ((pixel >> 24) & 0xff) / 255.0 * alpha;
        auto byte = [&](double value) { return static_cast<std::uint32_t>(std::lround(channel(value) * coverage * 255)); };
        pixels.push_back(static_cast<std::uint32_t>(std::lround(coverage * 255)) << 24 | byte(color.red) << 16 | byte(color.green) << 8 | byte(color.blue));
    }
    // The new image keeps the source's pixel size and scale.
    return std::make_shared<ui::Image>(image.pixelWidth(), image.pixelHeight(), image.scale(), std::move(pixels));
}

void KXPageChrome::processToLaunchSocialWith(const std::string& url)
{
    // Nothing happens when no app can open the address.
    if (ui::Application::shared().canOpenURL(url))
        ui::Application::shared().openURL(url);
}
