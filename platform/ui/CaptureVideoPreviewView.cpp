/*
 * Shows the newest frame its session delivered, aspect-filled and clipped to the bounds. make
 * registers a handler that stores each frame and asks for a redraw, and draw scales whatever frame
 * is stored.
 */
#include "ui/CaptureVideoPreviewView.h"

#include "ui/GraphicsContext.h"
#include "ui/Image.h"

#include <algorithm>

namespace ui {

CaptureVideoPreviewView::CaptureVideoPreviewView(std::shared_ptr<CaptureFrameSource> session, Rect frame)
    : View(frame)
    , m_session(std::move(session))
{
    // The preview takes no touches and draws nothing past its bounds.
    setUserInteractionEnabled(false);
    setClipsToBounds(true);
}

std::shared_ptr<CaptureVideoPreviewView> CaptureVideoPreviewView::make(std::shared_ptr<CaptureFrameSource> session, Rect frame)
{
    auto view = std::make_shared<CaptureVideoPreviewView>(session, frame);
    if (session) {
        // The handler holds the view weakly so the session does not keep it alive; once the view
        // is gone, frames are dropped.
        session->setFrameHandler([weakView = std::weak_ptr<CaptureVideoPreviewView>(view)](std::shared_ptr<const Image> image) {
            if (auto preview = weakView.lock()) {
                preview->m_frame = std::move(image);
                preview->setNeedsDisplay();
            }
        });
    }
    return view;
}

RectOfInterest CaptureVideoPreviewView::metadataOutputRectOfInterestForRect(Rect rect) const
{
    // The rectangle goes on unchanged together with the preview size, which with the frames' size
    // fixes where it falls under aspect fill.
    return { rect, bounds().size };
}

Rect CaptureVideoPreviewView::aspectFillRect(Size frame, Size view)
{
    // A frame with no area gives an empty rectangle.
    if (frame.width <= 0 || frame.height <= 0)
        return {};
    // The larger ratio makes the frame cover the view: 1920 x 1080 in 375 x 667 scales by about
    // 0.618 to about 1186 x 667, placed at x about -405, y 0.
    double scale = std::max(view.width / frame.width, view.height / frame.height);
    Size shown { frame.width * scale, frame.height * scale };
    return { { (view.width - shown.width) / 2, (view.height - shown.height) / 2 }, shown };
}

void CaptureVideoPreviewView::draw(GraphicsContext& context) const
{
    if (!m_frame)
        return;
    context.save();
    context.clipToRect(bounds());
    context.drawImage(*m_frame, aspectFillRect({ double(m_frame->pixelWidth()), double(m_frame->pixelHeight()) }, bounds().size));
    context.restore();
}

} // namespace ui
