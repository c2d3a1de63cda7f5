#include "ui/ImageSource.h"

#include "base/Bundle.h"
#include "base/Log.h"
#include "ui/DecodedImageBudget.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace ui {

namespace {

    std::uint32_t premultipliedPixel(const GifColorType& color)
    {
        return 0xFF000000u | (std::uint32_t(color.Red) << 16) | (std::uint32_t(color.Green) << 8) | std::uint32_t(color.Blue);
    }

    // Each palette index's pixel, or none for the transparent index and those past the palette.
    struct FramePalette {
        FramePalette(const ColorMapObject* colors, int transparent)
        {
            for (int index = 0; colors && index < std::min(colors->ColorCount, 256); ++index) {
                drawn[index] = index != transparent;
                pixels[index] = premultipliedPixel(colors->Colors[index]);
            }
        }
        std::uint32_t pixels[256] = {};
        bool drawn[256] = {};
    };

    bool validDescriptor(const GifImageDesc& desc)
    {
        return desc.Width > 0 && desc.Height > 0 && desc.Width <= ImageSource::maxCanvasSide && desc.Height <= ImageSource::maxCanvasSide;
    }

    // Reads an extension record: the graphics control block of the next frame, the loop count.
    bool readExtension(GifFileType* gif, GraphicsControlBlock& control, int* loopCount)
    {
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
            return false;
        bool netscape = false;
        if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
            DGifExtensionToGCB(block[0], block + 1, &control);
        else if (code == APPLICATION_EXT_FUNC_CODE && block && block[0] == 11 && std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0)
            netscape = true;
        while (block) {
            if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                return false;
            if (netscape && block && block[0] >= 3 && block[1] == 1) {
                if (loopCount)
                    *loopCount = block[2] | (block[3] << 8);
                netscape = false;
            }
        }
        return true;
    }

} // namespace

std::shared_ptr<ImageSource> ImageSource::createWithData(const std::vector<std::uint8_t>& bytes)
{
    auto source = std::make_shared<ImageSource>();
    source->m_bytes = bytes;
    source->scan();
    return source;
}

std::shared_ptr<ImageSource> ImageSource::createWithFile(const std::string& path)
{
    auto text = base::readFile(path);
    std::vector<std::uint8_t> bytes;
    if (text)
        bytes.assign(text->begin(), text->end());
    return createWithData(bytes);
}

ImageSource::~ImageSource()
{
    closeDecoder();
}

int ImageSource::readBytes(GifFileType* gif, unsigned char* buffer, int length)
{
    auto* reader = static_cast<Reader*>(gif->UserData);
    size_t available = reader->bytes->size() - reader->offset;
    size_t count = std::min(available, static_cast<size_t>(std::max(length, 0)));
    std::memcpy(buffer, reader->bytes->data() + reader->offset, count);
    reader->offset += count;
    return static_cast<int>(count);
}

double ImageSource::delayAtIndex(size_t index) const
{
    return index < m_delays.size() ? m_delays[index] : 0;
}

void ImageSource::scan()
{
    // The frames' delays and the loop count, from the records alone: the compressed pixels are
    // skipped, not decoded. A frame counts once all its pixel blocks are there.
    if (m_bytes.size() < 6)
        return;
    Reader reader { &m_bytes, 0 };
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, readBytes, &error);
    if (!gif)
        return;
    if (gif->SWidth <= 0 || gif->SHeight <= 0 || gif->SWidth > maxCanvasSide || gif->SHeight > maxCanvasSide) {
        if (gif->SWidth > maxCanvasSide || gif->SHeight > maxCanvasSide)
            base::log("image refused: " + std::to_string(gif->SWidth) + " x " + std::to_string(gif->SHeight) + " pixels is above the size limit of GIF images, "
                + std::to_string(maxCanvasSide) + " pixels a side");
        DGifCloseFile(gif, &error);
        return;
    }
    m_canvas = { double(gif->SWidth), double(gif->SHeight) };
    GraphicsControlBlock control { DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR };
    bool stop = false;
    while (!stop && m_delays.size() < maxFrames) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR)
            break;
        switch (type) {
        case IMAGE_DESC_RECORD_TYPE: {
            if (DGifGetImageDesc(gif) == GIF_ERROR || !validDescriptor(gif->Image)) {
                stop = true;
                break;
            }
            int codeSize = 0;
            GifByteType* block = nullptr;
            if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR) {
                stop = true;
                break;
            }
            while (block) {
                if (DGifGetCodeNext(gif, &block) == GIF_ERROR) {
                    stop = true;
                    break;
                }
            }
            if (stop)
                break;
            m_delays.push_back(control.DelayTime / 100.0);
            control = { DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR };
            break;
        }
        case EXTENSION_RECORD_TYPE:
            stop = !readExtension(gif, control, &m_loopCount);
            break;
        case TERMINATE_RECORD_TYPE:
            stop = true;
            break;
        default:
            break;
        }
    }
    DGifCloseFile(gif, &error);
}

bool ImageSource::openDecoder()
{
    closeDecoder();
    m_reader = { &m_bytes, 0 };
    int error = 0;
    m_gif = DGifOpen(&m_reader, readBytes, &error);
    m_next = 0;
    return m_gif != nullptr;
}

void ImageSource::closeDecoder()
{
    if (m_gif) {
        int error = 0;
        DGifCloseFile(m_gif, &error);
        m_gif = nullptr;
    }
    m_next = 0;
    m_last.reset();
    m_lastDisposal = DISPOSAL_UNSPECIFIED;
    m_restore.clear();
    m_restore.shrink_to_fit();
    m_restoreReservation.reset();
}

void ImageSource::releaseDecodedFrames()
{
    std::lock_guard lock(m_decoderMutex);
    closeDecoder();
    m_refused = false;
}

std::shared_ptr<Image> ImageSource::imageAtIndex(size_t index)
{
    std::lock_guard lock(m_decoderMutex);
    // A frame the budget refused stays absent (and unlogged) until the frames are let go.
    if (index >= count() || m_refused)
        return nullptr;
    if (m_last && m_next == index + 1)
        return m_last;
    if (!m_gif || index < m_next) {
        std::shared_ptr<Image> last = std::move(m_last);
        if (!openDecoder())
            return nullptr;
        if (last) {
            // The first frame is drawn on an empty canvas: the last frame's, cleared whole (in
            // its own memory when nothing else holds it).
            m_last = std::move(last);
            m_lastDisposal = DISPOSE_BACKGROUND;
            m_lastRect[0] = m_lastRect[1] = 0;
            m_lastRect[2] = int(m_canvas.width);
            m_lastRect[3] = int(m_canvas.height);
        }
    }
    while (m_next <= index) {
        if (!decodeNextFrame()) {
            closeDecoder();
            return nullptr;
        }
    }
    return m_last;
}

bool ImageSource::decodeNextFrame()
{
    const int width = int(m_canvas.width), height = int(m_canvas.height);
    GraphicsControlBlock control { DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR };
    if (!readFrameHeader(control))
        return false;
    const GifImageDesc desc = m_gif->Image;
    std::vector<std::uint32_t> canvas;
    std::optional<DecodedImageBudget::Reservation> reservation;
    // When nothing else holds the last frame, the new one is drawn over it in its memory, which
    // keeps its room in the budget: nothing is copied, and a large canvas is not handed back to
    // the system and faulted in again page by page, which cost more than decoding it.
    const bool overTheLast = Image::reclaimBitmap(m_last, canvas, reservation);
    if (overTheLast)
        leaveCanvas(canvas);
    // Room for the new frame's bitmap, asked for before any pixel is decoded.
    if (!reservation)
        reservation = DecodedImageBudget::process().reserve(width, height, "animated image frame");
    if (!reservation) {
        m_refused = true;
        return false;
    }
    if (overTheLast || control.DisposalMode == DISPOSE_PREVIOUS || desc.Interlace) {
        // The canvas is there whole before the frame is drawn over it: the last frame's own, or
        // a copy when the canvas under the frame is kept to go back to or the frame's rows come
        // in passes.
        if (!overTheLast)
            canvasUnderNextFrame(canvas);
        if (!keepCanvasToRestore(control, canvas)) {
            m_refused = true;
            return false;
        }
        if (!drawFrame(control, canvas))
            return false;
    } else {
        // Row by row, the canvas under the frame taken only where the frame leaves some of it
        // (a frame over the whole canvas copies nothing), then the kept canvas let go.
        if (!drawFrameByRows(control, canvas))
            return false;
        keepCanvasToRestore(control, canvas);
    }
    // The last frame goes as the new one comes: only the one on screen is kept.
    m_last.reset();
    m_last = std::make_shared<Image>(width, height, 1, std::move(canvas));
    m_last->holdReservation(std::move(*reservation));
    m_lastDisposal = control.DisposalMode;
    m_lastRect[0] = desc.Left;
    m_lastRect[1] = desc.Top;
    m_lastRect[2] = desc.Width;
    m_lastRect[3] = desc.Height;
    ++m_next;
    return true;
}

bool ImageSource::readFrameHeader(GraphicsControlBlock& control)
{
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(m_gif, &type) == GIF_ERROR)
            return false;
        if (type == EXTENSION_RECORD_TYPE) {
            if (!readExtension(m_gif, control, nullptr))
                return false;
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            return false;
        break;
    }
    return DGifGetImageDesc(m_gif) != GIF_ERROR && validDescriptor(m_gif->Image);
}

void ImageSource::rowUnderNextFrame(int y, std::uint32_t* out) const
{
    // The last frame as it leaves the canvas: its area cleared, or the canvas it was drawn on.
    const size_t width = size_t(m_canvas.width);
    if (!m_last) {
        std::fill_n(out, width, 0u);
        return;
    }
    const std::vector<std::uint32_t>& last = m_last->pixels();
    if (m_lastDisposal == DISPOSE_PREVIOUS && m_restore.size() == last.size()) {
        std::copy_n(m_restore.data() + size_t(y) * width, width, out);
        return;
    }
    std::copy_n(last.data() + size_t(y) * width, width, out);
    const int* r = m_lastRect;
    if (m_lastDisposal == DISPOSE_BACKGROUND && y >= r[1] && y < r[1] + r[3]) {
        for (int x = std::max(0, r[0]); x < std::min(int(width), r[0] + r[2]); ++x)
            out[x] = 0;
    }
}

void ImageSource::canvasUnderNextFrame(std::vector<std::uint32_t>& canvas) const
{
    const int width = int(m_canvas.width), height = int(m_canvas.height);
    canvas.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        rowUnderNextFrame(y, canvas.data() + size_t(y) * size_t(width));
}

void ImageSource::leaveCanvas(std::vector<std::uint32_t>& canvas) const
{
    const int width = int(m_canvas.width), height = int(m_canvas.height);
    const int* r = m_lastRect;
    if (m_lastDisposal == DISPOSE_BACKGROUND) {
        const int left = std::clamp(r[0], 0, width), right = std::clamp(r[0] + r[2], left, width);
        for (int y = std::max(0, r[1]); y < std::min(height, r[1] + r[3]); ++y) {
            std::uint32_t* row = canvas.data() + size_t(y) * size_t(width);
            std::fill(row + left, row + right, 0u);
        }
    } else if (m_lastDisposal == DISPOSE_PREVIOUS && m_restore.size() == canvas.size()) {
        std::copy(m_restore.begin(), m_restore.end(), canvas.begin());
    }
}

bool ImageSource::keepCanvasToRestore(const GraphicsControlBlock& control, const std::vector<std::uint32_t>& canvas)
{
    if (control.DisposalMode != DISPOSE_PREVIOUS) {
        m_restore.clear();
        m_restore.shrink_to_fit();
        m_restoreReservation.reset();
        return true;
    }
    // The canvas this frame is drawn on, kept to go back to: one more whole bitmap.
    if (!m_restoreReservation && !(m_restoreReservation = DecodedImageBudget::process().reserve(int(m_canvas.width), int(m_canvas.height), "animated image frame to restore")))
        return false;
    m_restore = canvas;
    return true;
}

bool ImageSource::drawFrame(const GraphicsControlBlock& control, std::vector<std::uint32_t>& canvas)
{
    const int width = int(m_canvas.width), height = int(m_canvas.height);
    const GifImageDesc desc = m_gif->Image;
    const FramePalette palette(desc.ColorMap ? desc.ColorMap : m_gif->SColorMap, control.TransparentColor);
    const auto& drawn = palette.drawn;
    // Rows are drawn as they are read (interlaced images come in four passes), clipped to the
    // canvas.
    const int firstColumn = std::max(0, -desc.Left), endColumn = std::min(desc.Width, width - desc.Left);
    std::vector<GifPixelType> row(size_t(desc.Width));
    auto readRow = [&](int y) {
        if (DGifGetLine(m_gif, row.data(), desc.Width) == GIF_ERROR)
            return false;
        const int cy = desc.Top + y;
        if (cy < 0 || cy >= height)
            return true;
        std::uint32_t* out = canvas.data() + size_t(cy) * size_t(width);
        for (int x = firstColumn; x < endColumn; ++x) {
            if (drawn[row[size_t(x)]])
                out[desc.Left + x] = palette.pixels[row[size_t(x)]];
        }
        return true;
    };
    if (desc.Interlace) {
        static const int starts[] = { 0, 4, 2, 1 }, steps[] = { 8, 8, 4, 2 };
        for (int pass = 0; pass < 4; ++pass)
            for (int y = starts[pass]; y < desc.Height; y += steps[pass])
                if (!readRow(y))
                    return false;
    } else {
        for (int y = 0; y < desc.Height; ++y)
            if (!readRow(y))
                return false;
    }
    return true;
}

bool ImageSource::drawFrameByRows(const GraphicsControlBlock& control, std::vector<std::uint32_t>& canvas)
{
    const int width = int(m_canvas.width), height = int(m_canvas.height);
    const GifImageDesc desc = m_gif->Image;
    const FramePalette palette(desc.ColorMap ? desc.ColorMap : m_gif->SColorMap, control.TransparentColor);
    const int firstColumn = std::max(0, -desc.Left), endColumn = std::min(desc.Width, width - desc.Left);
    const bool acrossTheCanvas = desc.Left == 0 && desc.Width >= width;
    std::vector<GifPixelType> row(size_t(desc.Width));
    std::vector<std::uint32_t> line(static_cast<size_t>(width));
    canvas.clear();
    canvas.reserve(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const int frameRow = y - desc.Top;
        if (frameRow < 0 || frameRow >= desc.Height) {
            rowUnderNextFrame(y, line.data());
        } else {
            if (DGifGetLine(m_gif, row.data(), desc.Width) == GIF_ERROR)
                return false;
            bool everyPixelDrawn = acrossTheCanvas;
            if (acrossTheCanvas) {
                for (int x = 0; x < width; ++x) {
                    line[size_t(x)] = palette.pixels[row[size_t(x)]];
                    everyPixelDrawn &= palette.drawn[row[size_t(x)]];
                }
            }
            if (!everyPixelDrawn) {
                rowUnderNextFrame(y, line.data());
                for (int x = firstColumn; x < endColumn; ++x) {
                    if (palette.drawn[row[size_t(x)]])
                        line[size_t(desc.Left + x)] = palette.pixels[row[size_t(x)]];
                }
            }
        }
        canvas.insert(canvas.end(), line.begin(), line.end());
    }
    // The frame's rows below the canvas are read all the same.
    for (int frameRow = std::max(0, height - desc.Top); frameRow < desc.Height; ++frameRow) {
        if (DGifGetLine(m_gif, row.data(), desc.Width) == GIF_ERROR)
            return false;
    }
    return true;
}

} // namespace ui
