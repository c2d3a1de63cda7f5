#pragma once

// An animated image container read from bytes or a file: its frame count, one full-canvas
// image per frame (in file order) and each frame's own delay. GIF is the one format read here
// (giflib); the frames are decoded and composited once, when the source is made, so drawing a
// frame later costs no decoding. Bytes that are no GIF, or that break before the first frame
// ends, give a source without frames; a file cut short keeps the frames read before the cut.
#include "ui/Image.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class ImageSource {
public:
    static std::shared_ptr<ImageSource> createWithData(const std::vector<std::uint8_t>&);
    static std::shared_ptr<ImageSource> createWithFile(const std::string& path);

    size_t count() const { return m_frames.size(); }
    // The frame's image; nothing past the last frame.
    std::shared_ptr<Image> imageAtIndex(size_t index) const;
    // The delay the file gives the frame, in seconds (0 when it gives none).
    double delayAtIndex(size_t index) const;
    // The file's loop count (0: for ever), when it names one.
    int loopCount() const { return m_loopCount; }
    Size canvasSize() const { return m_canvas; }

    // Limits on what a file may ask for: larger canvases or more frames are cut off here.
    static constexpr int maxCanvasSide = 4096;
    static constexpr size_t maxFrames = 1000;
    static constexpr size_t maxTotalPixels = size_t(32) << 20;

private:
    struct Frame {
        std::shared_ptr<Image> image;
        double delay { 0 };
    };
    void decode(const std::vector<std::uint8_t>&);

    std::vector<Frame> m_frames;
    Size m_canvas;
    int m_loopCount { 0 };
};

} // namespace ui
