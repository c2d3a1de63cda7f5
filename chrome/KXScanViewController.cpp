/*
 * Runs the QR scan page. The page creates a scanner view that fills its bounds, acts as that
 * view's delegate, starts the camera when the page loads and stops it when the page disappears.
 * The "相册" item reaches openLibary through an action registered under that name when the file's
 * statics are set up. openLibary checks photo permission, presents one reused photo-library
 * picker, and reads the first text-carrying QR code in the chosen picture. Both the camera path
 * and the picture path end in showAlertMsg, which always offers copying and offers opening only
 * for web, mail and telephone addresses.
 */
#include "chrome/KXScanViewController.h"

#include "base/Log.h"
#include "base/URL.h"
#include "services/QRCodeDetector.h"
#include "ui/AlertController.h"
#include "ui/Application.h"
#include "ui/BarButtonItem.h"
#include "ui/Image.h"
#include "ui/Pasteboard.h"
#include "ui/ProgressOverlay.h"
#include "ui/Runtime.h"
#include "ui/URLOpener.h"

#include <array>

namespace {

// The first lambda accepts only objects of this class as targets. The second casts its target to
// this class by reference and relies on the first having matched it.
const bool actionsRegistered = [] {
    ui::Runtime::registerAction(
        "openLibary",
        [](ui::Object& object) { return dynamic_cast<KXScanViewController*>(&object) != nullptr; },
        [](ui::Object& target, ui::Object*) { dynamic_cast<KXScanViewController&>(target).openLibary(); });
    return true;
}();

} // namespace

KXScanViewController::KXScanViewController()
{
    (void)actionsRegistered;
}

std::shared_ptr<KXScanView> KXScanViewController::scanView()
{
    if (!m_scanView) {
        // The view is sized to the page's bounds at its first read; viewDidLoad reads it first,
        // after the base class has loaded the view.
        m_scanView = KXScanView::make(view()->bounds());
        // The delegate is held weakly by the scanner, so the view does not keep its page alive.
        m_scanView->setDelegate(weakFromThis<KXScanViewController>());
        m_scanView->setShowBorderLine(true);
    }
    return m_scanView;
}

std::shared_ptr<ui::ImagePickerController> KXScanViewController::imagePicker()
{
    if (!m_imagePicker) {
        m_imagePicker = std::make_shared<ui::ImagePickerController>();
        m_imagePicker->setDelegate(weakFromThis<KXScanViewController>());
        m_imagePicker->setSourceType(ui::ImagePickerController::SourceType::PhotoLibrary);
    }
    return m_imagePicker;
}

void KXScanViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    setupViews();
    scanView()->startScanning();
}

void KXScanViewController::viewWillDisappear(bool animated)
{
    ui::ViewController::viewWillDisappear(animated);
    // Leaving the page lets the camera go.
    if (m_scanView)
        m_scanView->stopScanning();
}

void KXScanViewController::setupViews()
{
    view()->setBackgroundColor(ui::Color::black());
    navigationItem()->setRightBarButtonItem(ui::BarButtonItem::makeWithTitle("相册", ui::BarButtonItem::Style::Plain, weakFromThis(), "openLibary"));
    navigationItem()->setTitle("扫一扫");
    view()->addSubview(scanView());
}

bool KXScanViewController::isLibaryAuthStatusCorrect()
{
    auto status = ui::PhotoLibrary::authorizationStatus();
    // NotDetermined counts as allowed, so a user who has not yet been asked gets the picker
    // instead of the permission alert.
    return status == ui::PhotoLibraryAuthorizationStatus::NotDetermined || status == ui::PhotoLibraryAuthorizationStatus::Authorized;
}

void KXScanViewController::openLibary()
{
    if (!isLibaryAuthStatusCorrect()) {
        showAlert("需要相册权限");
        return;
    }
    // Every tap presents the same picker instance, which is created on the first tap.
    presentViewController(imagePicker(), true);
}

std::optional<std::string> KXScanViewController::messageFromQRCodeImage(const std::shared_ptr<ui::Image>& image)
{
    if (!image)
        return std::nullopt;
    // A code that carries bytes rather than text has no message.
    for (auto& feature : services::QRCodeDetector::featuresInImage(*image)) {
        if (feature.messageString)
            return feature.messageString;
    }
    return std::nullopt;
}

void KXScanViewController::didFinishPickingMediaWithInfo(ui::ImagePickerController& picker, const ui::ImagePickerInfo& info)
{
    // The picture is read before dismissal, and the result is captured by value into the
    // completion block, so the block no longer needs the picker's info.
    auto message = messageFromQRCodeImage(info.originalImage);
    std::weak_ptr<KXScanViewController> weakPage = weakFromThis<KXScanViewController>();
    // The answer is shown once the picker has gone: a page that still presents it could show nothing else.
    picker.dismissViewController(true, [weakPage, message] {
        auto page = weakPage.lock();
        if (!page)
            return;
        // Empty text counts as no code, so a code holding "" ends in "未识别到二维码".
        if (message && !message->empty())
            page->showAlertMsg(*message);
        else
            page->showAlert("未识别到二维码");
    });
}

void KXScanViewController::pickUpMessage(KXScanView& view, const std::string& message)
{
    // Scanning stops before the alert so that one code gives one alert; nothing in this class
    // starts it again.
    view.stopScanning();
    showAlertMsg(message);
}

void KXScanViewController::showAlert(const std::string& message, std::function<void()> action)
{
    auto alert = ui::AlertController::make(std::nullopt, message, ui::AlertController::Style::Alert);
    // This runs when the only button, of cancel style, is tapped; the captured action may be
    // empty.
    alert->addAction(ui::AlertAction::make("好", ui::AlertAction::Style::Cancel, [action](ui::AlertAction&) {
        if (action)
            action();
    }));
    presentViewController(alert, true);
}

bool KXScanViewController::canOpenScannedText(const std::string& text)
{
    // A web address must be one a browser loads; mail and phone addresses need something after
    // the scheme.
    static const std::array<const char*, 2> openable = { "mailto", "tel" };
    // Worked example: "tel:" has the scheme "tel" and size 4, which is not greater than 3 + 1, so
    // it is refused; "tel:110" has size 7 and is accepted.
    const std::string scheme = base::URL::schemeOf(text);
    if (base::URL::isWebScheme(scheme))
        return base::isLoadableWebAddress(text);
    // Comparing the std::string scheme with each const char* entry compares their contents, not
    // their pointers.
    if (std::find(openable.begin(), openable.end(), scheme) == openable.end())
        return false;
    return text.size() > scheme.size() + 1;
}

void KXScanViewController::showAlertMsg(const std::string& message, std::function<void()>, std::function<void()>)
{
    auto alert = ui::AlertController::make(std::nullopt, message, ui::AlertController::Style::Alert);
    alert->addAction(ui::AlertAction::make("复制", ui::AlertAction::Style::Cancel, [message](ui::AlertAction&) {
        // The full text is copied, even when it is too long to show in the alert.
        ui::Pasteboard::general().setString(message);
        ui::ProgressOverlay::showSuccessWithStatus("已复制");
        ui::ProgressOverlay::dismissWithDelay(1.0);
    }));
    // Only addresses the system opens with a browser, a mail or a telephone app are handed to it:
    // a code's text is outside input and must not reach arbitrary handlers.
    if (canOpenScannedText(message)) {
        alert->addAction(ui::AlertAction::make("打开", ui::AlertAction::Style::Default, [message](ui::AlertAction&) {
            // The text goes to the system unchanged, with empty options and no completion.
            ui::Application::shared().openURL(message, base::Json::object(), {});
        }));
    }
    presentViewController(alert, true);
}
