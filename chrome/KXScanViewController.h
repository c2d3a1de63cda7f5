#pragma once

// The QR scan page that the "@scan" items push: reads a code live from the camera (through the
// scanner view) or from a picture chosen in the photo album, and offers the code's text for
// copying or for opening by the system. It reports nothing back; the user returns with the
// navigation bar's back button.
#include "chrome/KXScanView.h"
#include "ui/ImagePickerController.h"
#include "ui/ViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class KXScanViewController : public ui::ViewController, public ui::ImagePickerControllerDelegate, public KXScanDelegate {
public:
    KXScanViewController();

    // Made on first read.
    std::shared_ptr<KXScanView> scanView();
    void setScanView(std::shared_ptr<KXScanView> view) { m_scanView = std::move(view); }
    std::shared_ptr<ui::ImagePickerController> imagePicker();
    void setImagePicker(std::shared_ptr<ui::ImagePickerController> picker) { m_imagePicker = std::move(picker); }

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void setupViews();
    // The "相册" item's action.
    void openLibary();
    static bool isLibaryAuthStatusCorrect();
    // The text of the first QR code in the picture that has one; nothing for no picture.
    static std::optional<std::string> messageFromQRCodeImage(const std::shared_ptr<ui::Image>&);

    void didFinishPickingMediaWithInfo(ui::ImagePickerController&, const ui::ImagePickerInfo&) override;
    void pickUpMessage(KXScanView&, const std::string& message) override;

    void showAlert(const std::string& message, std::function<void()> action = {});
    // The result alert. The two blocks are not used; every caller passes none.
    void showAlertMsg(const std::string& message, std::function<void()> actionCopy = {}, std::function<void()> actionOpen = {});

    // Whether "打开" is offered for a code's text: web, mail and telephone addresses only; any
    // other text is only copied.
    static bool canOpenScannedText(const std::string& text);

private:
    std::shared_ptr<KXScanView> m_scanView;
    std::shared_ptr<ui::ImagePickerController> m_imagePicker;
};
