// Long press on an image in the page: the option sheet (save, and open a QR code found in the
// image), the QR detection on the image padded with a light-grey band, the download-and-save
// into the photo album and its result message, and the base lookup of the image under the
// finger for the legacy web view.
#include "web/KXWebViewController.h"

#include "app/KXConfig.h"
#include "base/Log.h"
#include "base/RunLoop.h"
#include "chrome/UIImage+InsetEdge.h"
#include "services/PhotoAlbum.h"
#include "services/QRCodeDetector.h"
#include "ui/ActionSheet.h"
#include "ui/Image.h"
#include "ui/ImageFetch.h"
#include "ui/ProgressOverlay.h"
#include "ui/Runtime.h"
#include "wk/LegacyWebView.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

// The long-press recogniser reaches the page by this name; its sender is the recogniser.
const bool longPressRegistered = [] {
    ui::Runtime::registerAction(
        "longPressed:",
        [](ui::Object& target) { return dynamic_cast<KXWebViewController*>(&target) != nullptr; },
        [](ui::Object& target, ui::Object* sender) {
            if (auto* recognizer = dynamic_cast<ui::GestureRecognizer*>(sender))
                static_cast<KXWebViewController&>(target).longPressed(*recognizer);
        });
    return true;
}();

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

// A code's text is outside input: only an http or https address with something after the
// scheme is loaded as a page; anything else (javascript:, file:, other apps' schemes, plain
// text) is not.
bool isWebAddress(const std::string& text)
{
    auto startsWith = [&](std::string_view prefix) {
        if (text.size() <= prefix.size())
            return false;
        for (size_t i = 0; i < prefix.size(); ++i) {
            if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
                return false;
        }
        return true;
    };
    if (!startsWith("http://") && !startsWith("https://"))
        return false;
    return std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; });
}

} // namespace

void KXWebViewController::longPressed(ui::GestureRecognizer& recognizer)
{
    // Only when the press begins, on the legacy web view.
    if (recognizer.state() != ui::GestureRecognizer::State::Began)
        return;
    auto* legacy = dynamic_cast<wk::LegacyWebView*>(m_kxWebView.get());
    if (!legacy)
        return;
    // Ask the page for the source of the element under the finger.
    const ui::Point inView = recognizer.locationInView(m_kxWebView.get());
    const double zoom = m_kxWebView->pageZoom();
    const std::string result = legacy->stringByEvaluatingJavaScriptFromString(elementSourceScript({ inView.x / zoom, inView.y / zoom }));
    // Only a non-empty text names an image.
    if (result.empty())
        return;
    // The address comes from the page: read through the bounded image fetch.
    auto fetched = ui::ImageFetch::fetch(result);
    if (fetched.image)
        showImageOptionsWithUrl(result, fetched.image);
    else
        base::log("image not read: " + fetched.message);
}

void KXWebViewController::showImageOptionsWithUrl(const std::string& url, std::shared_ptr<ui::Image> image)
{
    const bool offerCode = KXConfig::sharedInstance().supportQRCode() && image && isAvailableQRcodeIn(*image);
    std::vector<std::string> buttons { buttonSave };
    if (offerCode)
        buttons.emplace_back(buttonScan);
    std::weak_ptr<KXWebViewController> weakPage = weakFromThis<KXWebViewController>();
    auto sheet = ui::ActionSheet::make(std::string(offerCode ? titleSaveOrScan : titleSave), buttonCancel, std::move(buttons),
        [weakPage, url](ui::ActionSheet&, long index) {
            auto page = weakPage.lock();
            if (!page)
                return;
            if (index == 0)
                page->saveImageToDiskWithUrl(url);
            else if (index == 1)
                page->processQRCodeDetect();
        });
    if (view())
        sheet->showInView(*view());
}

bool KXWebViewController::isAvailableQRcodeIn(const ui::Image& image)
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

void KXWebViewController::processQRCodeDetect()
{
    if (!m_kxWebView)
        return;
    if (isWebAddress(m_qrCodeString)) {
        m_kxWebView->loadRequest(wk::URLRequest::withURL(m_qrCodeString));
        return;
    }
    // Not a web page: the user sees what the code says, and nothing is opened.
    base::log("qr code is no web address, not loaded");
    ui::ProgressOverlay::showInfoWithStatus(m_qrCodeString);
}

void KXWebViewController::saveImageToDiskWithUrl(const std::string& url)
{
    std::weak_ptr<KXWebViewController> weakPage = weakFromThis<KXWebViewController>();
    ui::ImageFetchLimits limits;
    limits.timeout = saveTimeout;
    // The download runs on a worker through the same bounded fetch as the lookup; the album
    // write and its result come back to the main queue.
    ui::ImageFetch::fetch(
        url, [weakPage](ui::ImageFetchResult fetched) {
            auto page = weakPage.lock();
            if (!page)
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
                page->didFinishSavingWithError(nullptr, services::PhotoAlbumError { fetched.message }, nullptr);
                return;
            }
            auto image = fetched.image;
            services::PhotoAlbum::shared().writeImage(*image, &fetched.data, [weakPage, image](const std::filesystem::path&, const std::optional<services::PhotoAlbumError>& error) {
                if (auto page = weakPage.lock())
                    page->didFinishSavingWithError(image, error, nullptr);
            });
        },
        limits);
}

void KXWebViewController::didFinishSavingWithError(std::shared_ptr<ui::Image>, const std::optional<services::PhotoAlbumError>& error, void*)
{
    if (!error)
        ui::ProgressOverlay::showSuccessWithStatus("保存成功");
    else
        ui::ProgressOverlay::showErrorWithStatus("保存失败");
}
