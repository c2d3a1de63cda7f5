#pragma once

// A view that plays an animated GIF by showing its frames one after another on a fixed
// 0.06-second timer, and whose class methods tell an image's type from its first bytes or
// from its address. Frames are decoded on a worker thread, never on the main one: the first
// when the view is first drawn, then each one a frame ahead of its time, so a tick only swaps
// in a frame that is ready. A frame not ready at its tick (a large canvas on a busy machine)
// shows as soon as it is, and the pace goes on from there. The view holds the frame on screen
// and the one decoded ahead; once let go (far off screen) none, until it is drawn again. The
// timer stops when the view leaves the window it was shown in (its guide went away) and when
// it is destroyed.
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
    // The frame on screen; nothing while its first decoding is under way.
    std::shared_ptr<ui::Image> currentImage() const;
    // The frame decoded ahead for the next tick, when it is ready.
    std::optional<size_t> aheadIndex() const { return m_ahead ? std::optional<size_t>(m_aheadIndex) : std::nullopt; }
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
    // Asks a worker for the frame; one decoding at a time, the latest wish wins.
    void decode(size_t index) const;
    void frameDecoded(size_t index, std::shared_ptr<ui::Image>, std::uint64_t generation);
    void show(size_t index, std::shared_ptr<ui::Image>);

    std::shared_ptr<ui::ImageSource> m_gif;
    size_t m_index { 0 };
    size_t m_count { 0 };
    std::shared_ptr<base::Timer> m_timer;
    // The frame due on screen, and its image once decoded.
    std::optional<size_t> m_shownIndex;
    std::shared_ptr<ui::Image> m_contents;
    std::optional<size_t> m_contentsIndex;
    // The next frame, decoded ahead of its tick.
    std::shared_ptr<ui::Image> m_ahead;
    size_t m_aheadIndex { 0 };
    // The decoding under way and the one wished for after it; a let-go view ignores what was
    // asked before (the generation).
    mutable bool m_decoding { false };
    mutable size_t m_decodingIndex { 0 };
    mutable std::optional<size_t> m_wanted;
    std::uint64_t m_generation { 0 };
    bool m_releaseWhenDecoded { false };
    // A tick came before its frame was ready.
    bool m_late { false };
    bool m_wasInWindow { false };
    bool m_stoppedOffScreen { false };
    bool m_outOfSight { false };
};
