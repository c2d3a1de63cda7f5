#include "ui/ImageSource.h"

#include "base/Bundle.h"
#include "base/Log.h"
#include "ui/DecodedImageBudget.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace ui {

namespace {

    std::uint32_t premultipliedPixel(const GifColorType& color)
    {
        return 0xFF000000u | (std::uint32_t(color.Red) << 16) | (std::uint32_t(color.Green) << 8) | std::uint32_t(color.Blue);
    }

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
        if (!openDecoder())
            return nullptr;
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
    // Room for the new frame's bitmap, asked for before any pixel is decoded.
    auto reservation = DecodedImageBudget::process().reserve(width, height, "animated image frame");
    if (!reservation) {
        m_refused = true;
        return false;
    }
    const GifImageDesc desc = m_gif->Image;
    std::vector<std::uint32_t> canvas = canvasUnderNextFrame();
    if (!keepCanvasToRestore(control, canvas)) {
        m_refused = true;
        return false;
    }
    if (!drawFrame(control, canvas))
        return false;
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

std::vector<std::uint32_t> ImageSource::canvasUnderNextFrame() const
{
    // The last frame as it leaves the canvas: its area cleared, or the canvas it was drawn on.
    const int width = int(m_canvas.width), height = int(m_canvas.height);
    std::vector<std::uint32_t> canvas = m_last ? m_last->pixels() : std::vector<std::uint32_t>(size_t(width) * size_t(height), 0);
    const int* r = m_lastRect;
    if (m_last && m_lastDisposal == DISPOSE_BACKGROUND) {
        for (int y = std::max(0, r[1]); y < std::min(height, r[1] + r[3]); ++y)
            for (int x = std::max(0, r[0]); x < std::min(width, r[0] + r[2]); ++x)
                canvas[size_t(y) * size_t(width) + size_t(x)] = 0;
    } else if (m_last && m_lastDisposal == DISPOSE_PREVIOUS && m_restore.size() == canvas.size()) {
        canvas = m_restore;
    }
    return canvas;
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
    const ColorMapObject* colors = desc.ColorMap ? desc.ColorMap : m_gif->SColorMap;
    // Each palette index's pixel, or none for the transparent index and those past the palette.
    std::uint32_t palette[256];
    bool drawn[256] = {};
    for (int index = 0; colors && index < std::min(colors->ColorCount, 256); ++index) {
        drawn[index] = index != control.TransparentColor;
        palette[index] = premultipliedPixel(colors->Colors[index]);
    }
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
                out[desc.Left + x] = palette[row[size_t(x)]];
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

} // namespace ui
