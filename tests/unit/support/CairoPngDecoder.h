/*
 * Decodes PNG bytes with Cairo's stream reader into ui::Image pixel arrays, and turns bytes into
 * base64 data addresses. decode checks the signature, then lets Cairo pull bytes through read,
 * which walks a Reader over the caller's vector. It then copies each surface row into a tightly
 * packed 32-bit pixel array.
 */
#pragma once

// A real PNG decoder for unit tests (Cairo's reader): whole pictures come back as the platform's
// images, so tests can follow an image from bytes to pixels.
#include "ui/Image.h"

#include <cairo.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace pngtest {

class CairoPngDecoder final : public ui::ImageDecoder {
public:
    std::shared_ptr<ui::Image> decode(const std::vector<std::uint8_t>& data, double scale) override
    {
        static const std::uint8_t signature[] = { 0x89, 'P', 'N', 'G' };
        // Anything under eight bytes, or not starting with the four signature bytes, returns null
        // before Cairo is called.
        if (data.size() < 8 || std::memcmp(data.data(), signature, 4) != 0)
            return nullptr;
        Reader reader { &data, 0 };
        // Cairo calls read repeatedly with the Reader as closure; on failure it still returns a
        // surface, so its status is tested below.
        cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(read, &reader);
        std::shared_ptr<ui::Image> image;
        if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
            cairo_surface_flush(surface);
            const int width = cairo_image_surface_get_width(surface);
            const int height = cairo_image_surface_get_height(surface);
            const int stride = cairo_image_surface_get_stride(surface);
            // RGB24 leaves the top byte of each 32-bit pixel unused, so opaque pictures get it
            // forced to 0xff below.
            const bool opaque = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24;
            std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
            for (int y = 0; y < height; ++y) {
                // Rows are copied one at a time because the stride may exceed width*4; width 3
                // with stride 16 copies 12 bytes per row and skips 4.
                std::memcpy(pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width), cairo_image_surface_get_data(surface) + static_cast<size_t>(y) * static_cast<size_t>(stride), static_cast<size_t>(width) * 4);
                if (opaque)
                    for (int x = 0; x < width; ++x)
                        pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] |= 0xff000000u;
            }
            image = std::make_shared<ui::Image>(width, height, scale, std::move(pixels));
        }
        cairo_surface_destroy(surface);
        return image;
    }

private:
    struct Reader {
        const std::vector<std::uint8_t>* data;
        size_t offset;
    };
    static cairo_status_t read(void* closure, unsigned char* out, unsigned int length)
    {
        auto* reader = static_cast<Reader*>(closure);
        // A request past the end fails the read, so a truncated PNG makes Cairo report an error
        // instead of reading beyond the vector.
        if (reader->offset + length > reader->data->size())
            return CAIRO_STATUS_READ_ERROR;
        std::memcpy(out, reader->data->data() + reader->offset, length);
        reader->offset += length;
        return CAIRO_STATUS_SUCCESS;
    }
};

inline std::string base64(const std::vector<std::uint8_t>& bytes)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // Packs up to three bytes into 24 bits, with missing ones as zero; "Ma" gives 0x4D6100,
        // whose 6-bit groups 19, 22, 4 print "TWE", then one '='.
        const unsigned n = (bytes[i] << 16) | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0) | (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? alphabet[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? alphabet[n & 63] : '=';
    }
    return out;
}

inline std::string dataAddress(const std::vector<std::uint8_t>& png) { return "data:image/png;base64," + base64(png); }

} // namespace pngtest
