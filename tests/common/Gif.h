#pragma once

// GIF files made for tests with giflib's encoder: frames of one palette colour each (red, green,
// blue, black), so a large animated image is small on disk.
#include <gif_lib.h>

#include <cstdint>
#include <vector>

namespace testsupport {

// One frame: the whole canvas in one palette colour, shown for `delay` hundredths of a second.
struct GifFrame {
    int colorIndex;
    int delay;
};

inline std::vector<std::uint8_t> makeGif(int width, int height, const std::vector<GifFrame>& frames)
{
    std::vector<std::uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(
        &out, [](GifFileType* file, const GifByteType* bytes, int length) {
            auto* sink = static_cast<std::vector<std::uint8_t>*>(file->UserData);
            sink->insert(sink->end(), bytes, bytes + length);
            return length;
        },
        &error);
    GifColorType colors[4] = { { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 }, { 0, 0, 0 } };
    ColorMapObject* map = GifMakeMapObject(4, colors);
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, width, height, 2, 0, map);
    for (const auto& frame : frames) {
        GraphicsControlBlock control { DISPOSAL_UNSPECIFIED, false, frame.delay, NO_TRANSPARENT_COLOR };
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
        EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
        std::vector<GifPixelType> row(size_t(width), GifPixelType(frame.colorIndex));
        for (int y = 0; y < height; ++y)
            EGifPutLine(gif, row.data(), width);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

} // namespace testsupport
