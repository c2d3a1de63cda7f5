#pragma once

// A camera view that reads QR codes. Started, it checks that the machine has a usable camera
// and that the app may use it, builds a capture session that looks for QR codes only, and shows
// the live picture under a half-dark mask with a clear square (the scan rectangle), orange
// corner marks, an optional white border and an orange line sweeping down the square. The text
// of each code it sees goes to its delegate, which also presents its warnings and decides when
// to stop.
#include "base/RunLoop.h"
#include "services/Camera.h"
#include "ui/View.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {
class CaptureVideoPreviewView;
}

class KXScanView;

class KXScanDelegate {
public:
    virtual ~KXScanDelegate() = default;
    // scanView:pickUpMessage:
    virtual void pickUpMessage(KXScanView&, const std::string& message) = 0;
};

class KXScanView : public ui::View {
public:
    // initWithFrame:
    explicit KXScanView(ui::Rect frame);
    static std::shared_ptr<KXScanView> make(ui::Rect frame) { return std::make_shared<KXScanView>(frame); }

    bool isShowScanLine() const { return m_showScanLine; }
    void setShowScanLine(bool value) { m_showScanLine = value; }
    bool isShowBorderLine() const { return m_showBorderLine; }
    void setShowBorderLine(bool value) { m_showBorderLine = value; }
    bool isShowCornerLine() const { return m_showCornerLine; }
    void setShowCornerLine(bool value) { m_showCornerLine = value; }
    std::shared_ptr<KXScanDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<KXScanDelegate> delegate) { m_delegate = std::move(delegate); }

    // Made on first read.
    std::shared_ptr<ui::View> maskView();
    std::shared_ptr<ui::View> scanLine();
    std::shared_ptr<ui::View> middleView();
    ui::Color scanLineColor();
    void setScanLineColor(ui::Color color) { m_scanLineColor = color; }
    ui::Color cornerLineColor();
    void setCornerLineColor(ui::Color color) { m_cornerLineColor = color; }
    ui::Color borderLineColor();
    void setBorderLineColor(ui::Color color) { m_borderLineColor = color; }

    std::shared_ptr<services::CaptureSession> session() const { return m_session; }
    std::shared_ptr<ui::CaptureVideoPreviewView> previewLayer() const { return m_previewLayer; }
    std::shared_ptr<ui::View> cornerLayer() const { return m_cornerLayer; }
    std::shared_ptr<ui::View> borderLayer() const { return m_borderLayer; }

    // An empty rectangle becomes the centred square of 3/4 of the width on first read.
    ui::Rect scanRect();
    void setScanRect(ui::Rect rect) { m_scanRect = rect; }

    void startScanning();
    void stopScanning();
    bool statusCheck();
    void showWarn(const std::string& message);
    // The camera did not open or its capture failed: the scanning frame goes and the camera-error
    // warning shows.
    void cameraDidFail(const std::string& reason);
    void setupViews();
    void configCameraAndStart();
    void showScanLine(bool show);
    void addScanLineAnimation();
    void removeScanLineAnimation();
    bool isScanLineAnimating() const { return static_cast<bool>(m_sweep); }
    void addCornerLines();
    void addScanBorderLine();

    static bool isCameraAvailable();
    static bool isRearCameraAvailable();
    static bool isFrontCameraAvailable();
    static bool isCameraAuthStatusCorrect();

    // captureOutput:didOutputMetadataObjects:fromConnection:
    void didOutputMetadataObjects(const std::vector<services::MetadataObject>&);

    static constexpr double scanLineHeight = 42;
    static constexpr double sweepDuration = 3.0;
    static constexpr int sweepRepeatCount = 10240;

private:
    void sweepTick();

    bool m_showScanLine { true };
    bool m_showBorderLine { false };
    bool m_showCornerLine { true };
    std::weak_ptr<KXScanDelegate> m_delegate;
    std::shared_ptr<ui::View> m_maskView;
    std::optional<ui::Color> m_scanLineColor;
    std::optional<ui::Color> m_cornerLineColor;
    std::optional<ui::Color> m_borderLineColor;
    std::shared_ptr<services::CaptureSession> m_session;
    std::shared_ptr<ui::View> m_scanLine;
    std::shared_ptr<ui::View> m_middleView;
    std::shared_ptr<ui::CaptureVideoPreviewView> m_previewLayer;
    std::shared_ptr<ui::View> m_cornerLayer;
    std::shared_ptr<ui::View> m_borderLayer;
    ui::Rect m_scanRect;
    // The camera is being set up in the background: a second start waits for it.
    bool m_settingUp { false };

    // The "scanLineAnimation": translation.y from `from` to `to`, ease-in-ease-out, repeated.
    struct Sweep {
        double start { 0 };
        double from { 0 };
        double to { 0 };
        std::shared_ptr<base::Timer> timer;
    };
    std::optional<Sweep> m_sweep;
};
