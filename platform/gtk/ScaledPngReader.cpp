#include "gtk/ScaledPngReader.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>
#include <optional>

namespace gtkbackend {

namespace {

    // Shrinks rows of straight-alpha RGBA pixels by area averaging. On an axis of
    // (source side x output side) units, source pixel x spans [x * out, (x + 1) * out) and output
    // pixel o spans [o * in, (o + 1) * in): a source pixel's weight in an output pixel is the
    // length of their overlap, so the weights of every output pixel add up to exactly
    // in-width x in-height and nothing is rounded before the final division. A source pixel is
    // never wider than an output pixel, so it lends to at most two of them along each axis.
    class AreaShrinker {
    public:
        AreaShrinker(ui::PixelSize source, ui::PixelSize output)
            : m_source(source)
            , m_output(output)
            , m_columns(static_cast<size_t>(source.width))
            , m_rowSums(static_cast<size_t>(output.width + 1) * 4)
            , m_current(m_rowSums.size())
            , m_next(m_rowSums.size())
            , m_pixels(static_cast<size_t>(output.width) * static_cast<size_t>(output.height))
        {
            const std::int64_t in = source.width, out = output.width;
            for (std::int64_t x = 0; x < in; ++x) {
                const std::int64_t start = x * out;
                const std::int64_t column = start / in;
                m_columns[static_cast<size_t>(x)] = { static_cast<std::uint32_t>(column),
                    static_cast<std::uint32_t>(std::min(start + out, (column + 1) * in) - start) };
            }
        }

        // The next row of the source, four bytes a pixel.
        void addRow(const std::uint8_t* rgba)
        {
            std::fill(m_rowSums.begin(), m_rowSums.end(), 0);
            // A source pixel is as many units wide as the output is pixels.
            const std::uint32_t outputWidth = static_cast<std::uint32_t>(m_output.width);
            for (size_t x = 0; x < m_columns.size(); ++x, rgba += 4) {
                const std::uint32_t a = rgba[3];
                // Premultiplied with rounding, as a whole-size decode gives them.
                const std::uint32_t p[4] = { (rgba[0] * a + 127) / 255, (rgba[1] * a + 127) / 255, (rgba[2] * a + 127) / 255, a };
                const auto [column, first] = m_columns[x];
                const std::uint32_t second = outputWidth - first;
                std::uint32_t* sums = &m_rowSums[column * 4];
                for (int c = 0; c < 4; ++c) {
                    sums[c] += first * p[c];
                    sums[c + 4] += second * p[c];
                }
            }
            // The same split along the other axis: this row's share of the output row being
            // filled, and what is left of it to the next.
            const std::int64_t in = m_source.height, out = m_output.height;
            const std::int64_t start = std::int64_t(m_sourceRow) * out;
            const std::int64_t rowEnd = std::int64_t(m_outputRow + 1) * in;
            const std::uint64_t first = static_cast<std::uint64_t>(std::min(start + out, rowEnd) - start);
            const std::uint64_t second = static_cast<std::uint64_t>(out) - first;
            for (size_t i = 0; i < static_cast<size_t>(outputWidth) * 4; ++i) {
                m_current[i] += first * m_rowSums[i];
                m_next[i] += second * m_rowSums[i];
            }
            ++m_sourceRow;
            if (start + out >= rowEnd)
                finishOutputRow();
        }

        bool complete() const { return m_outputRow == m_output.height; }
        ui::PixelSize outputSize() const { return m_output; }
        std::vector<std::uint32_t> takePixels() { return std::move(m_pixels); }

    private:
        void finishOutputRow()
        {
            const std::uint64_t total = std::uint64_t(m_source.width) * std::uint64_t(m_source.height);
            auto average = [total](std::uint64_t sum) { return static_cast<std::uint32_t>((sum + total / 2) / total); };
            std::uint32_t* out = &m_pixels[static_cast<size_t>(m_outputRow) * static_cast<size_t>(m_output.width)];
            for (int x = 0; x < m_output.width; ++x) {
                const std::uint64_t* sums = &m_current[static_cast<size_t>(x) * 4];
                out[x] = (average(sums[3]) << 24) | (average(sums[0]) << 16) | (average(sums[1]) << 8) | average(sums[2]);
            }
            std::swap(m_current, m_next);
            std::fill(m_next.begin(), m_next.end(), 0);
            ++m_outputRow;
        }

        struct Column {
            std::uint32_t output; // the output column the source column starts in
            std::uint32_t weight; // its weight there; the rest goes to the next output column
        };
        ui::PixelSize m_source;
        ui::PixelSize m_output;
        std::vector<Column> m_columns;
        // The current source row shrunk along its width (one spare pixel at the end takes the
        // zero-weight share of the last column).
        std::vector<std::uint32_t> m_rowSums;
        std::vector<std::uint64_t> m_current;
        std::vector<std::uint64_t> m_next;
        std::vector<std::uint32_t> m_pixels;
        int m_sourceRow { 0 };
        int m_outputRow { 0 };
    };

    struct Source {
        const std::uint8_t* bytes;
        size_t size;
        size_t at;
    };

    // A read's state, owned by the caller of the libpng calls so that an error, which jumps
    // back over them, leaves nothing behind.
    struct PngRead {
        Source source;
        ui::PixelSize requested;
        png_structp png { nullptr };
        png_infop info { nullptr };
        std::vector<std::uint8_t> row;
        std::optional<AreaShrinker> shrinker;

        PngRead(const std::vector<std::uint8_t>& data, ui::PixelSize requested)
            : source { data.data(), data.size(), 0 }
            , requested(requested)
        {
        }
        PngRead(PngRead&&) = delete;
        ~PngRead() { png_destroy_read_struct(&png, &info, nullptr); }

        void start(ui::PixelSize size)
        {
            row.resize(static_cast<size_t>(size.width) * 4);
            const ui::PixelSize output { std::clamp(requested.width, 1, size.width), std::clamp(requested.height, 1, size.height) };
            shrinker.emplace(size, output);
        }
    };

    void readBytes(png_structp png, png_bytep out, size_t length)
    {
        auto* source = static_cast<Source*>(png_get_io_ptr(png));
        if (length > source->size - source->at)
            png_error(png, "cut short");
        std::memcpy(out, source->bytes + source->at, length);
        source->at += length;
    }

    [[noreturn]] void fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
    void ignore(png_structp, png_const_charp) { }

    // Every libpng call of the read. libpng reports an error by jumping back to the setjmp
    // below: nothing in this frame has a destructor, nothing it jumps over is C++ with state, and
    // no local changed after the setjmp is read after the jump.
    bool readRows(PngRead& read)
    {
        png_structp png = read.png;
        png_infop info = read.info;
        if (setjmp(png_jmpbuf(png)))
            return false;
        const auto& limits = ui::ImageDecoder::standardLimits();
        png_set_read_fn(png, &read.source, readBytes);
        // libpng itself refuses a wider or taller header; the pixel count is checked below.
        png_set_user_limits(png, static_cast<png_uint_32>(limits.maximumSide), static_cast<png_uint_32>(limits.maximumSide));
        png_read_info(png, info);
        const png_uint_32 width = png_get_image_width(png, info);
        const png_uint_32 height = png_get_image_height(png, info);
        if (!limits.allows(static_cast<int>(width), static_cast<int>(height)) || png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
            return false;
        // Every colour type and depth as 8-bit RGBA: palettes and grey expanded, a
        // transparent colour (tRNS) as alpha, 16 bits cut to their high 8 (as gdk-pixbuf does
        // for the whole-size decode, so both sizes show the same colours), opaque alpha added.
        // No gamma is applied, as in the whole-size decode.
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
        png_read_update_info(png, info);
        if (png_get_bit_depth(png, info) != 8 || png_get_channels(png, info) != 4 || png_get_rowbytes(png, info) != size_t(width) * 4)
            return false;
        read.start({ static_cast<int>(width), static_cast<int>(height) });
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, read.row.data(), nullptr);
            read.shrinker->addRow(read.row.data());
        }
        return read.shrinker->complete();
    }

} // namespace

bool isSequentialPng(const std::vector<std::uint8_t>& data)
{
    // The signature, then IHDR: its interlace method is the header's last byte.
    return data.size() >= 29 && png_sig_cmp(data.data(), 0, 8) == 0 && std::memcmp(data.data() + 12, "IHDR", 4) == 0 && data[28] == PNG_INTERLACE_NONE;
}

std::shared_ptr<ui::Image> readScaledPng(const std::vector<std::uint8_t>& data, double scale, ui::PixelSize pixelSize)
{
    if (data.size() < 8 || png_sig_cmp(data.data(), 0, 8) != 0)
        return nullptr;
    try {
        PngRead read(data, pixelSize);
        read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, ignore);
        if (!read.png || !(read.info = png_create_info_struct(read.png)))
            return nullptr;
        if (!readRows(read))
            return nullptr;
        const ui::PixelSize size = read.shrinker->outputSize();
        return std::make_shared<ui::Image>(size.width, size.height, scale > 0 ? scale : 1, read.shrinker->takePixels());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace gtkbackend
