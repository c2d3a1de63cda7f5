#pragma once

// An animated image container read from bytes or a file: its frame count, each frame's own
// delay and the loop count, from one scan of the file that decodes no pixels; and one
// full-canvas image per frame, decoded when it is asked for. GIF is the one format read here
// (giflib). No frame is kept: the source holds only the last frame it decoded (the canvas the
// next one is drawn on), shared with whoever shows it, so a player that asks for the frames in
// order holds one frame's bitmap at any time (and, for a frame that restores the canvas it was
// drawn on, a copy of that canvas, counted in the decoded-image budget as a frame is). A frame
// that nothing else holds when the next one is decoded (a player that shows the frames shrunk)
// becomes the next one, drawn over in its own memory. Bytes that are no GIF, or that break
// before the first frame ends, give a source without frames; a file cut short keeps the frames read
// before the cut. A player may decode on a worker thread: the decoder's state is locked while a
// frame is decoded or let go, and a frame once handed out is never written again.
#include "ui/Image.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

typedef struct GifFileType GifFileType;
typedef struct GraphicsControlBlock GraphicsControlBlock;

namespace ui {

class ImageSource {
public:
    static std::shared_ptr<ImageSource> createWithData(const std::vector<std::uint8_t>&);
    static std::shared_ptr<ImageSource> createWithFile(const std::string& path);
    ImageSource() = default;
    ~ImageSource();
    ImageSource(const ImageSource&) = delete;
    ImageSource& operator=(const ImageSource&) = delete;

    size_t count() const { return m_delays.size(); }
    // The frame's image, decoded now: the next frame costs one frame's decoding, an earlier one
    // starts again from the first. Nothing past the last frame, for pixels that turn out broken,
    // or when the decoded-image budget refuses the frame (then no frame, until released).
    std::shared_ptr<Image> imageAtIndex(size_t index);
    // Lets go of the last frame and the decoder's state (what is left to decode from: the bytes).
    void releaseDecodedFrames();
    // The delay the file gives the frame, in seconds (0 when it gives none).
    double delayAtIndex(size_t index) const;
    // The file's loop count (0: for ever), when it names one.
    int loopCount() const { return m_loopCount; }
    Size canvasSize() const { return m_canvas; }

    // Limits on what a file may ask for. Every frame is a bitmap of the whole canvas, and a
    // player may hold three at once (the frame shown, the next one, and the canvas kept for a
    // frame that restores it), so a GIF's canvas is held to a smaller side than a still image's;
    // a larger one is refused, as any GIF (still or not), with one line that names this limit.
    // Frames past the count are cut off.
    static constexpr int maxCanvasSide = 4096;
    static constexpr size_t maxFrames = 1000;

private:
    void scan();
    bool openDecoder();
    void closeDecoder();
    // Decodes the frame the decoder is at onto the last one; false when the file breaks.
    bool decodeNextFrame();
    // Its steps: the extensions and descriptor before the frame's pixels; the canvas the last
    // frame leaves; the copy kept for a frame that restores it (false when the budget refuses);
    // the frame's rows drawn onto the canvas.
    bool readFrameHeader(GraphicsControlBlock&);
    void rowUnderNextFrame(int y, std::uint32_t* row) const;
    void canvasUnderNextFrame(std::vector<std::uint32_t>& canvas) const;
    bool keepCanvasToRestore(const GraphicsControlBlock&, const std::vector<std::uint32_t>& canvas);
    bool drawFrame(const GraphicsControlBlock&, std::vector<std::uint32_t>& canvas);
    // The same for a frame whose rows come in order and that keeps no canvas to restore: the
    // canvas is written once, row by row.
    bool drawFrameByRows(const GraphicsControlBlock&, std::vector<std::uint32_t>& canvas);
    // The last frame's own bitmap made the canvas it leaves (cleared, or given back as it was).
    void leaveCanvas(std::vector<std::uint32_t>& canvas) const;

    std::vector<std::uint8_t> m_bytes;
    std::vector<double> m_delays;
    // Guards the decoder's state below (the scan's results above never change).
    std::mutex m_decoderMutex;
    Size m_canvas;
    int m_loopCount { 0 };

    // The decoder's state: where it is in the bytes, the frame it decodes next, the last frame
    // decoded (with how that frame leaves the canvas), and what a frame that restores the
    // previous state goes back to.
    struct Reader {
        const std::vector<std::uint8_t>* bytes { nullptr };
        size_t offset { 0 };
    };
    static int readBytes(GifFileType*, unsigned char* buffer, int length);
    Reader m_reader;
    GifFileType* m_gif { nullptr };
    size_t m_next { 0 };
    std::shared_ptr<Image> m_last;
    int m_lastDisposal { 0 };
    int m_lastRect[4] { 0, 0, 0, 0 };
    std::vector<std::uint32_t> m_restore;
    std::optional<DecodedImageBudget::Reservation> m_restoreReservation;
    bool m_refused { false };
};

} // namespace ui
