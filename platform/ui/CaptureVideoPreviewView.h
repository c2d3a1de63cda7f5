#pragma once

// The live picture of a capture session, drawn aspect-filled (scaled to cover the view, centred,
// the overflow cut), with the conversion of a rectangle of the view into the session's rect of
// interest.
#include "ui/CaptureFrameSource.h"
#include "ui/View.h"

namespace ui {

class CaptureVideoPreviewView : public View {
public:
    CaptureVideoPreviewView(std::shared_ptr<CaptureFrameSource>, Rect frame);
    static std::shared_ptr<CaptureVideoPreviewView> make(std::shared_ptr<CaptureFrameSource> session, Rect frame);
    const char* className() const override { return "AVCaptureVideoPreviewLayer"; }

    std::shared_ptr<CaptureFrameSource> session() const { return m_session; }
    // Where the given rectangle of this view lies in the frames the session reads.
    RectOfInterest metadataOutputRectOfInterestForRect(Rect) const;
    std::shared_ptr<const Image> currentFrame() const { return m_frame; }

    void draw(GraphicsContext&) const override;
    // The frame's rectangle in the view under aspect fill.
    static Rect aspectFillRect(Size frame, Size view);

private:
    std::shared_ptr<CaptureFrameSource> m_session;
    std::shared_ptr<const Image> m_frame;
};

} // namespace ui
