#include "ui/ImageSource.h"

#include "base/Bundle.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace ui {

namespace {

    struct Reader {
        const std::vector<std::uint8_t>& bytes;
        size_t offset { 0 };
    };

    int readBytes(GifFileType* gif, GifByteType* buffer, int length)
    {
        auto* reader = static_cast<Reader*>(gif->UserData);
        size_t available = reader->bytes.size() - reader->offset;
        size_t count = std::min(available, static_cast<size_t>(std::max(length, 0)));
        std::memcpy(buffer, reader->bytes.data() + reader->offset, count);
        reader->offset += count;
        return static_cast<int>(count);
    }

    std::uint32_t premultipliedPixel(const GifColorType& color)
    {
        return 0xFF000000u | (std::uint32_t(color.Red) << 16) | (std::uint32_t(color.Green) << 8) | std::uint32_t(color.Blue);
    }

} // namespace

std::shared_ptr<ImageSource> ImageSource::createWithData(const std::vector<std::uint8_t>& bytes)
{
    auto source = std::make_shared<ImageSource>();
    source->decode(bytes);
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

std::shared_ptr<Image> ImageSource::imageAtIndex(size_t index) const
{
    return index < m_frames.size() ? m_frames[index].image : nullptr;
}

double ImageSource::delayAtIndex(size_t index) const
{
    return index < m_frames.size() ? m_frames[index].delay : 0;
}

void ImageSource::decode(const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() < 6)
        return;
    Reader reader { bytes };
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, readBytes, &error);
    if (!gif)
        return;
    const int width = gif->SWidth, height = gif->SHeight;
    if (width <= 0 || height <= 0 || width > maxCanvasSide || height > maxCanvasSide) {
        DGifCloseFile(gif, &error);
        return;
    }
    m_canvas = { double(width), double(height) };

    // The canvas the frames are drawn on in turn, and what a frame that restores the previous
    // state goes back to.
    std::vector<std::uint32_t> canvas(size_t(width) * size_t(height), 0);
    std::vector<std::uint32_t> previous;
    GraphicsControlBlock control { DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR };
    bool stop = false;
    // Frames are kept whole: a file may not ask for more pixels in all than this.
    const size_t framesAllowed = std::min(maxFrames, maxTotalPixels / canvas.size());
    while (!stop && m_frames.size() < framesAllowed) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR)
            break;
        switch (type) {
        case IMAGE_DESC_RECORD_TYPE: {
            if (DGifGetImageDesc(gif) == GIF_ERROR) {
                stop = true;
                break;
            }
            const GifImageDesc& desc = gif->Image;
            const ColorMapObject* colors = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
            if (desc.Width <= 0 || desc.Height <= 0 || desc.Width > maxCanvasSide || desc.Height > maxCanvasSide) {
                stop = true;
                break;
            }
            std::vector<GifPixelType> raster(size_t(desc.Width) * size_t(desc.Height));
            // Interlaced images come in four passes of rows.
            std::vector<int> rows;
            if (desc.Interlace) {
                static const int starts[] = { 0, 4, 2, 1 }, steps[] = { 8, 8, 4, 2 };
                for (int pass = 0; pass < 4; ++pass)
                    for (int row = starts[pass]; row < desc.Height; row += steps[pass])
                        rows.push_back(row);
            } else {
                for (int row = 0; row < desc.Height; ++row)
                    rows.push_back(row);
            }
            bool complete = true;
            for (int row : rows) {
                if (DGifGetLine(gif, raster.data() + size_t(row) * size_t(desc.Width), desc.Width) == GIF_ERROR) {
                    complete = false;
                    break;
                }
            }
            if (!complete) {
                stop = true;
                break;
            }
            if (control.DisposalMode == DISPOSE_PREVIOUS)
                previous = canvas;
            for (int y = 0; y < desc.Height; ++y) {
                int cy = desc.Top + y;
                if (cy < 0 || cy >= height)
                    continue;
                for (int x = 0; x < desc.Width; ++x) {
                    int cx = desc.Left + x;
                    if (cx < 0 || cx >= width)
                        continue;
                    int index = raster[size_t(y) * size_t(desc.Width) + size_t(x)];
                    if (index == control.TransparentColor || !colors || index >= colors->ColorCount)
                        continue;
                    canvas[size_t(cy) * size_t(width) + size_t(cx)] = premultipliedPixel(colors->Colors[index]);
                }
            }
            m_frames.push_back({ std::make_shared<Image>(width, height, 1, canvas), control.DelayTime / 100.0 });
            // What the frame leaves behind for the next one.
            if (control.DisposalMode == DISPOSE_BACKGROUND) {
                for (int y = std::max(0, desc.Top); y < std::min(height, desc.Top + desc.Height); ++y)
                    for (int x = std::max(0, desc.Left); x < std::min(width, desc.Left + desc.Width); ++x)
                        canvas[size_t(y) * size_t(width) + size_t(x)] = 0;
            } else if (control.DisposalMode == DISPOSE_PREVIOUS && !previous.empty()) {
                canvas = previous;
            }
            control = { DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR };
            break;
        }
        case EXTENSION_RECORD_TYPE: {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) {
                stop = true;
                break;
            }
            bool netscape = false;
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
                DGifExtensionToGCB(block[0], block + 1, &control);
            else if (code == APPLICATION_EXT_FUNC_CODE && block && block[0] == 11 && std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0)
                netscape = true;
            while (block) {
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) {
                    stop = true;
                    break;
                }
                if (netscape && block && block[0] >= 3 && block[1] == 1) {
                    m_loopCount = block[2] | (block[3] << 8);
                    netscape = false;
                }
            }
            break;
        }
        case TERMINATE_RECORD_TYPE:
            stop = true;
            break;
        default:
            break;
        }
    }
    DGifCloseFile(gif, &error);
}

} // namespace ui
