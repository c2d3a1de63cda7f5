// Long press on an image in the page: the two lookups of the image under the finger, the option
// sheet (save, and open a QR code found in the image), the QR detection on the image padded with
// a light-grey band, the download-and-save into the photo album and its result message.
#include "web/KXPageChrome.h"

#include "config/KXConfig.h"
#include "base/Log.h"
#include "base/RunLoop.h"
#include "base/URL.h"
#include "chrome/UIImage+InsetEdge.h"
#include "services/PhotoAlbum.h"
#include "services/QRCodeDetector.h"
#include "ui/ActionSheet.h"
#include "ui/Device.h"
#include "ui/GestureRecognizer.h"
#include "ui/Image.h"
#include "ui/ImageFetch.h"
#include "ui/ProgressOverlay.h"
#include "wk/LegacyWebView.h"
#include "wk/WebView.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char* titleSaveOrScan = "保存图片或识别二维码";
constexpr const char* titleSave = "保存图片";
constexpr const char* buttonSave = "保存图片到相册";
constexpr const char* buttonScan = "识别图片中的二维码";
constexpr const char* buttonCancel = "取消";
constexpr double saveTimeout = 30;

std::string elementSourceScript(ui::Point point)
{
    char script[160];
    std::snprintf(script, sizeof script, "document.elementFromPoint(%f, %f).src", point.x, point.y);
    return script;
}

// The script that asks for the source of the element under the finger, in CSS pixels (the point
// in the view divided by the zoom); none unless the press has just begun.
std::optional<std::string> lookupScript(ui::GestureRecognizer& recognizer, wk::WebView* view)
{
    if (recognizer.state() != ui::GestureRecognizer::State::Began || !view)
        return std::nullopt;
    const ui::Point inView = recognizer.locationInView(view);
    const double zoom = view->pageZoom();
    return elementSourceScript({ inView.x / zoom, inView.y / zoom });
}

} // namespace

std::uint64_t KXPageChrome::beginImagePress()
{
    if (m_imageFetch) {
        m_imageFetch->cancel();
        m_imageFetch.reset();
    }
    return ++m_imagePress;
}

void KXPageChrome::lookUpImageAsynchronously(ui::GestureRecognizer& recognizer)
{
    auto view = webView();
    auto script = lookupScript(recognizer, view.get());
    if (!script)
        return;
    const std::uint64_t press = beginImagePress();
    std::weak_ptr<KXPageChrome> weakChrome = weak_from_this();
    view->evaluateJavaScript(*script, [weakChrome, press](const std::optional<base::Json>& result, const std::optional<wk::Error>& error) {
        // Only a non-empty text names an image.
        if (error || !result || !result->is_string() || result->get<std::string>().empty())
            return;
        if (auto chrome = weakChrome.lock(); chrome && chrome->m_imagePress == press)
            chrome->offerImageAt(result->get<std::string>(), press);
    });
}

void KXPageChrome::lookUpImageSynchronously(ui::GestureRecognizer& recognizer)
{
    auto view = webView();
    auto* legacy = dynamic_cast<wk::LegacyWebView*>(view.get());
    auto script = lookupScript(recognizer, legacy);
    if (!script)
        return;
    const std::uint64_t press = beginImagePress();
    const std::string address = legacy->stringByEvaluatingJavaScriptFromString(*script);
    // Only a non-empty text names an image.
    if (!address.empty() && m_imagePress == press)
        offerImageAt(address, press);
}

void KXPageChrome::offerImageAt(const std::string& address, std::uint64_t press)
{
    if (m_differences.logsImageAddress)
        base::log("image url：" + address);
    // The address comes from the page: only network and data: addresses are read, bounded in
    // time, bytes and pixels, and never on the main thread (a slow server or a huge image would
    // freeze the app). The image is only looked at for a code, so it is decoded no larger than
    // the screen shows it.
    ui::ImageFetchLimits limits;
    const ui::Size screen = ui::Screen::mainBounds().size;
    const double side = std::max(screen.width, screen.height);
    limits.drawnSize = ui::Size { side, side };
    std::weak_ptr<KXPageChrome> weakChrome = weak_from_this();
    m_imageFetch = ui::ImageFetch::fetch(
        address, [weakChrome, address, press](ui::ImageFetchResult fetched) {
            auto chrome = weakChrome.lock();
            if (!chrome || chrome->m_imagePress != press)
                return;
            chrome->m_imageFetch.reset();
            if (!fetched.image && chrome->m_differences.logsImageAddress)
                base::log("image not read: " + fetched.message);
            // An address of a kind that is never read has nothing to save either.
            if (fetched.status == ui::ImageFetchResult::Status::UnsupportedAddress)
                return;
            // Without an image there is no code to look for, but saving needs only the address.
            chrome->showImageOptionsWithUrl(address, fetched.image);
        },
        limits);
}

void KXPageChrome::showImageOptionsWithUrl(const std::string& url, std::shared_ptr<ui::Image> image)
{
    const bool offerCode = KXConfig::sharedInstance().supportQRCode() && image && isAvailableQRcodeIn(*image);
    std::vector<std::string> buttons { buttonSave };
    if (offerCode)
        buttons.emplace_back(buttonScan);
    std::weak_ptr<KXPageChrome> weakChrome = weak_from_this();
    auto sheet = ui::ActionSheet::make(std::string(offerCode ? titleSaveOrScan : titleSave), buttonCancel, std::move(buttons),
        [weakChrome, url](ui::ActionSheet&, long index) {
            auto chrome = weakChrome.lock();
            if (!chrome)
                return;
            if (index == 0)
                chrome->saveImageToDiskWithUrl(url);
            else if (index == 1)
                chrome->processQRCodeDetect();
        });
    if (auto pageView = m_page.view())
        sheet->showInView(*pageView);
}

bool KXPageChrome::isAvailableQRcodeIn(const ui::Image& image)
{
    // Pad with a light-grey band: it lets the detector find a code that touches the image's edge.
    auto padded = imageByInsetEdge(image, { -20, -20, -20, -20 }, ui::Color::lightGray());
    if (!padded)
        return false;
    // The first code with a text wins.
    for (auto& feature : services::QRCodeDetector::featuresInImage(*padded)) {
        if (feature.messageString) {
            m_qrCodeString = *feature.messageString;
            return true;
        }
    }
    return false;
}

void KXPageChrome::processQRCodeDetect()
{
    auto view = webView();
    if (!view)
        return;
    // A code's text is outside input: only a loadable web address is loaded as a page; anything
    // else (javascript:, file:, other apps' schemes, plain text) is not.
    if (base::isLoadableWebAddress(m_qrCodeString)) {
        view->loadRequest(wk::URLRequest::withURL(m_qrCodeString));
        return;
    }
    // Not a web page: the user sees what the code says, and nothing is opened.
    base::log("qr code is no web address, not loaded");
    ui::ProgressOverlay::showInfoWithStatus(m_qrCodeString);
}

void KXPageChrome::saveImageToDiskWithUrl(const std::string& url)
{
    std::weak_ptr<KXPageChrome> weakChrome = weak_from_this();
    ui::ImageFetchLimits limits;
    limits.timeout = saveTimeout;
    // The download runs on a worker through the same bounded fetch as the lookup; the album
    // write and its result come back to the main queue.
    ui::ImageFetch::fetch(
        url, [weakChrome](ui::ImageFetchResult fetched) {
            auto chrome = weakChrome.lock();
            if (!chrome)
                return;
            using Status = ui::ImageFetchResult::Status;
            // A download that failed or timed out shows nothing.
            if (fetched.status == Status::Failed || fetched.status == Status::TimedOut) {
                base::log("image not saved: " + fetched.message);
                return;
            }
            // Bytes that make no image (or none this app will decode) are a failed save, never a
            // success.
            if (!fetched.image) {
                chrome->didFinishSavingWithError(nullptr, services::PhotoAlbumError { fetched.message });
                return;
            }
            auto image = fetched.image;
            services::PhotoAlbum::shared().writeImage(*image, &fetched.data, [weakChrome, image](const std::filesystem::path&, const std::optional<services::PhotoAlbumError>& error) {
                if (auto chrome = weakChrome.lock())
                    chrome->didFinishSavingWithError(image, error);
            });
        },
        limits);
}

void KXPageChrome::didFinishSavingWithError(std::shared_ptr<ui::Image>, const std::optional<services::PhotoAlbumError>& error)
{
    if (!error)
        ui::ProgressOverlay::showSuccessWithStatus("保存成功");
    else
        ui::ProgressOverlay::showErrorWithStatus("保存失败");
}
