#pragma once

// A view that plays an animated GIF by showing its frames one after another on a fixed
// 0.06-second timer, and whose class methods tell an image's type from its first bytes or
// from its address. A frame is decoded when it is due and the view is drawn (or asked for it),
// and it replaces the one before: the view holds one frame's bitmap, none while it is not drawn.
// The timer stops when the view leaves the window it was shown in (its guide went away) and
// when it is destroyed.
#include "ui/ImageSource.h"
#include "ui/View.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace base {
class Timer;
}

class VHGifImageOperation : public ui::View {
public:
    // "jpeg", "png", "gif", "tiff", "webp", or nothing.
    static std::optional<std::string> vh_contentTypeForImageData(const std::vector<std::uint8_t>&);
    // "jpeg", "gif" or "png" by the address's path extension, or nothing.
    static std::optional<std::string> vh_contentTypeForImageURL(const std::string& address);

    // initWithFrame:gifImageData: and initWithFrame:gifImagePath: (frame players, already
    // playing), initWithFrame:gifImageName: (the bundle GIF shown through a web view).
    static std::shared_ptr<VHGifImageOperation> initWithFrame(ui::Rect, const std::vector<std::uint8_t>& gifImageData);
    static std::shared_ptr<VHGifImageOperation> initWithFrame(ui::Rect, const std::filesystem::path& gifImagePath);
    static std::shared_ptr<VHGifImageOperation> initWithFrame(ui::Rect, const std::string& gifImageName);

    explicit VHGifImageOperation(ui::Rect frame);
    ~VHGifImageOperation() override;
    const char* className() const override { return "VHGifImageOperation"; }

    // Shows the next frame (the timer's action).
    void play();
    // Stops the timer, then leaves the superview.
    void removeFromSuperview();
    void activiTap(ui::Object* sender);

    // What the view shows and how it runs (tests).
    size_t index() const { return m_index; }
    size_t count() const { return m_count; }
    // The frame on screen, decoded now when it is not yet.
    std::shared_ptr<ui::Image> currentImage() const;
    bool isTimerRunning() const;
    // Lets go of the decoded frame (the view is far off screen); it is decoded again when the
    // view is next drawn.
    void releaseDecodedFrame();
    // A page scrolled out of sight (still in the window) stops ticking; back in sight it goes on.
    void setOutOfSight(bool);

    void draw(ui::GraphicsContext&) const override;

protected:
    void didMoveToWindow() override;

private:
    void startFramePlayer(std::shared_ptr<ui::ImageSource>);
    void scheduleTimer();
    void stopTimer();

    std::shared_ptr<ui::ImageSource> m_gif;
    size_t m_index { 0 };
    size_t m_count { 0 };
    std::shared_ptr<base::Timer> m_timer;
    // The frame due on screen, and its image once decoded.
    std::optional<size_t> m_shownIndex;
    mutable std::shared_ptr<ui::Image> m_contents;
    mutable std::optional<size_t> m_contentsIndex;
    bool m_wasInWindow { false };
    bool m_stoppedOffScreen { false };
    bool m_outOfSight { false };
};
