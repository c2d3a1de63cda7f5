#pragma once

// QR codes drawn as test pictures: the code's modules from the encoder, then painted into
// pixels of any layout the detector reads, or into a platform image.
#include "services/QRCodeDetector.h"
#include "ui/Image.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace qrtest {

// Dark modules of a code of `text`, `modulePixels` pixels each, with `quietModules` light
// modules around it (0: the code touches the picture's edge). Row by row, true for dark.
struct Code {
    int size { 0 };
    std::vector<bool> dark;
    bool at(int x, int y) const { return dark[static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)]; }
};

inline Code encode(const std::string& text, int modulePixels = 4, int quietModules = 4)
{
    ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
    writer.setMargin(0);
    writer.setEncoding(ZXing::CharacterSet::UTF8);
    auto matrix = writer.encode(text, 0, 0);
    Code code;
    const int modules = matrix.width();
    code.size = (modules + 2 * quietModules) * modulePixels;
    code.dark.assign(static_cast<size_t>(code.size) * static_cast<size_t>(code.size), false);
    for (int y = 0; y < code.size; ++y) {
        for (int x = 0; x < code.size; ++x) {
            const int mx = x / modulePixels - quietModules;
            const int my = y / modulePixels - quietModules;
            if (mx >= 0 && my >= 0 && mx < modules && my < modules && matrix.get(mx, my))
                code.dark[static_cast<size_t>(y) * static_cast<size_t>(code.size) + static_cast<size_t>(x)] = true;
        }
    }
    return code;
}

// One pixel of a picture in the given layout: dark or light, opaque or fully transparent.
inline void putPixel(std::uint8_t* pixel, services::PixelFormat format, bool dark, bool transparent)
{
    using F = services::PixelFormat;
    const std::uint8_t value = dark ? 0 : 255;
    const std::uint8_t alpha = transparent ? 0 : 255;
    auto rgb = [&](int r, int g, int b) { pixel[r] = value; pixel[g] = value; pixel[b] = value; };
    switch (format) {
    case F::Gray8:
        pixel[0] = value;
        break;
    case F::RGB:
    case F::BGR:
        rgb(0, 1, 2);
        break;
    case F::RGBA:
    case F::BGRA:
        rgb(0, 1, 2);
        pixel[3] = alpha;
        break;
    case F::ARGB:
    case F::ABGR:
        pixel[0] = alpha;
        rgb(1, 2, 3);
        break;
    case F::RGBX:
    case F::BGRX:
        rgb(0, 1, 2);
        pixel[3] = 0x5a;
        break;
    case F::XRGB:
    case F::XBGR:
        pixel[0] = 0x5a;
        rgb(1, 2, 3);
        break;
    case F::PremultipliedARGB32: {
        const std::uint32_t word = transparent ? 0u : (dark ? 0xff000000u : 0xffffffffu);
        std::memcpy(pixel, &word, 4);
        break;
    }
    }
}

// A picture of `width` x `height` pixels holding the code with its top left at (left, top);
// the rest is light (or transparent, where the light modules are too). Rows carry `padding`
// extra bytes.
struct Picture {
    std::vector<std::uint8_t> bytes;
    services::PixelBuffer buffer;
};

inline Picture paint(const Code& code, services::PixelFormat format, int width, int height, int left, int top, bool transparentLight = false, size_t padding = 0)
{
    const size_t bpp = static_cast<size_t>(services::bytesPerPixel(format));
    const size_t stride = static_cast<size_t>(width) * bpp + padding;
    Picture picture;
    picture.bytes.assign(stride * static_cast<size_t>(height), 0x77);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int cx = x - left;
            const int cy = y - top;
            const bool dark = cx >= 0 && cy >= 0 && cx < code.size && cy < code.size && code.at(cx, cy);
            putPixel(picture.bytes.data() + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * bpp, format, dark, transparentLight && !dark);
        }
    }
    picture.buffer = { picture.bytes.data(), width, height, padding ? stride : 0, format };
    return picture;
}

// The code as a platform image (opaque black on white), `extra` light pixels on every side.
inline std::shared_ptr<ui::Image> image(const Code& code, int extra = 0, double scale = 1)
{
    const int side = code.size + 2 * extra;
    std::vector<std::uint32_t> pixels(static_cast<size_t>(side) * static_cast<size_t>(side), 0xffffffffu);
    for (int y = 0; y < code.size; ++y)
        for (int x = 0; x < code.size; ++x)
            if (code.at(x, y))
                pixels[static_cast<size_t>(y + extra) * static_cast<size_t>(side) + static_cast<size_t>(x + extra)] = 0xff000000u;
    return std::make_shared<ui::Image>(side, side, scale, std::move(pixels));
}

// A plain image of one colour (no code).
inline std::shared_ptr<ui::Image> plainImage(int width, int height, std::uint32_t argb = 0xff3366ccu, double scale = 1)
{
    return std::make_shared<ui::Image>(width, height, scale, std::vector<std::uint32_t>(static_cast<size_t>(width) * static_cast<size_t>(height), argb));
}

} // namespace qrtest
