#pragma once

// Pixels of a PNG screenshot, read back for colour checks.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include <cstdlib>

namespace testsupport {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "rgb(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// A colour as drawn: each channel within 3 of the expected one.
inline void expectColour(const Rgb& actual, const Rgb& expected, const char* where)
{
    EXPECT_NEAR(actual.r, expected.r, 3) << where;
    EXPECT_NEAR(actual.g, expected.g, 3) << where;
    EXPECT_NEAR(actual.b, expected.b, 3) << where;
}

// A colour as drawn over a blend or an edge: each channel within `tolerance` of the other's.
inline bool near(const Rgb& a, const Rgb& b, int tolerance = 8)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

class Screenshot {
public:
    // Not valid() when the file cannot be read as an image.
    explicit Screenshot(const std::string& path)
        : m_pixbuf(gdk_pixbuf_new_from_file(path.c_str(), nullptr))
    {
    }
    ~Screenshot()
    {
        if (m_pixbuf)
            g_object_unref(m_pixbuf);
    }
    Screenshot(const Screenshot&) = delete;
    Screenshot& operator=(const Screenshot&) = delete;

    bool valid() const { return m_pixbuf; }
    int width() const { return gdk_pixbuf_get_width(m_pixbuf); }
    int height() const { return gdk_pixbuf_get_height(m_pixbuf); }
    Rgb at(int x, int y) const
    {
        const guint8* p = gdk_pixbuf_read_pixels(m_pixbuf) + y * gdk_pixbuf_get_rowstride(m_pixbuf) + x * gdk_pixbuf_get_n_channels(m_pixbuf);
        return { p[0], p[1], p[2] };
    }
    // Pixels of the rectangle [x0, x1) x [y0, y1) darker than mid-grey: text was drawn there.
    int darkPixels(int x0, int y0, int x1, int y1) const
    {
        int count = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                auto c = at(x, y);
                count += c.r + c.g + c.b < 3 * 128;
            }
        }
        return count;
    }

    // Pixels of the rectangle [x0, x1) x [y0, y1) that differ clearly from the background:
    // something was drawn there.
    int drawnPixels(int x0, int y0, int x1, int y1, const Rgb& background) const
    {
        int count = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                auto c = at(x, y);
                count += std::abs(c.r - background.r) + std::abs(c.g - background.g) + std::abs(c.b - background.b) > 60;
            }
        }
        return count;
    }

private:
    GdkPixbuf* m_pixbuf;
};

} // namespace testsupport
