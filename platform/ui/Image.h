#pragma once

// A decoded bitmap with its scale (points = pixels / scale). Images are decoded by the
// backend's decoder (gdk-pixbuf on the desktop; GIFs by their first frame, ui/ImageSource.h);
// images of the bundle are found by name. Copies share the bitmap, and a decoded bitmap holds
// its share of the process's decoded-image budget (ui/DecodedImageBudget.h) while it lives.
#include "ui/DecodedImageBudget.h"
#include "ui/Geometry.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ui {

class Image {
public:
    // Premultiplied ARGB32 pixels in native byte order (Cairo's image format), row by row.
    Image(int pixelWidth, int pixelHeight, double scale, std::vector<std::uint32_t> pixels);

    int pixelWidth() const { return m_pixelWidth; }
    int pixelHeight() const { return m_pixelHeight; }
    double scale() const { return m_scale; }
    Size size() const { return { m_pixelWidth / m_scale, m_pixelHeight / m_scale }; }
    const std::vector<std::uint32_t>& pixels() const { return m_bitmap->pixels; }
    // The decoder's reservation for this bitmap, kept until the last copy goes.
    void holdReservation(DecodedImageBudget::Reservation);
    // The bitmap's pixels and reservation, taken back from the last holder of the bitmap (no
    // other pointer to the image, no copy sharing its bitmap) so that a decoder can write its
    // next image into the same memory; the image goes. False, and nothing changed, otherwise.
    static bool reclaimBitmap(std::shared_ptr<Image>&, std::vector<std::uint32_t>& pixels, std::optional<DecodedImageBudget::Reservation>&);

    // How an image view draws the image: as it is, or (template) only its shape in the view's
    // tint colour.
    enum class RenderingMode { Automatic,
        AlwaysOriginal,
        AlwaysTemplate };
    RenderingMode renderingMode() const { return m_renderingMode; }
    // A copy drawn in that mode.
    std::shared_ptr<Image> imageWithRenderingMode(RenderingMode) const;

    // A copy that carries the left and top caps (in points) to keep when the image is
    // stretched. A button's own image is drawn at its size, so there they change nothing.
    std::shared_ptr<Image> stretchableImageWithLeftCapWidth(int leftCapWidth, int topCapHeight) const;
    int leftCapWidth() const { return m_leftCapWidth; }
    int topCapHeight() const { return m_topCapHeight; }

    // The bundle image of that name: "name", "name.png", then "name@2x.png" and "name@3x.png"
    // (scale from the suffix). Names that would leave the bundle find nothing.
    static std::shared_ptr<Image> imageNamed(std::string_view name);
    // The same image decoded no larger than it can be drawn within `drawnSize` points at the
    // screen's scale: the same size in points, fewer pixels. Only the scaled bitmap is kept.
    static std::shared_ptr<Image> imageNamed(std::string_view name, Size drawnSize);
    // The same, decoded on a worker so that no image of any size holds the main thread: the
    // bundle is searched now, and `ready` runs later on the main queue with the image (nothing
    // when no file of the name decodes). An image of the name already decoded for that size is
    // handed over at once. False, and `ready` never runs, when the bundle has no image of the
    // name.
    static bool imageNamed(std::string_view name, Size drawnSize, std::function<void(std::shared_ptr<Image>)> ready);
    // Whether the bundle holds a file for the name (under any of the names above), without
    // reading it.
    static bool hasFileNamed(std::string_view name) { return !namedFiles(name).empty(); }
    // Decodes the bytes; an image whose declared size exceeds the standard limits, or whose
    // pixels would pass the decoded-image budget, is refused (and logged) before it is decoded.
    static std::shared_ptr<Image> imageWithData(const std::vector<std::uint8_t>& data, double scale = 1);
    // The same decoded no larger than it can be drawn within `drawnSize` points at the screen's
    // scale (the same size in points, fewer pixels).
    static std::shared_ptr<Image> imageWithData(const std::vector<std::uint8_t>& data, double scale, Size drawnSize);
    static std::shared_ptr<Image> imageWithContentsOfFile(const std::string& path);

private:
    struct Bitmap {
        std::vector<std::uint32_t> pixels;
        std::optional<DecodedImageBudget::Reservation> reservation;
    };
    static std::shared_ptr<Image> decode(const std::vector<std::uint8_t>& data, double scale, std::optional<Size> drawnSize, std::string_view what);
    static std::shared_ptr<Image> imageNamed(std::string_view name, std::optional<Size> drawnSize);
    // The bundle's files for the name, in the order they are tried, each with the name it was
    // found by.
    using NamedFile = std::pair<std::filesystem::path, std::string>;
    static std::vector<NamedFile> namedFiles(std::string_view name);
    static std::shared_ptr<Image> decodeNamedFile(const NamedFile&, std::optional<Size> drawnSize);

    int m_pixelWidth;
    int m_pixelHeight;
    double m_scale;
    std::shared_ptr<Bitmap> m_bitmap;
    RenderingMode m_renderingMode { RenderingMode::Automatic };
    int m_leftCapWidth { 0 };
    int m_topCapHeight { 0 };
};

// The largest image the app decodes. Decoded pixels take four bytes each, so a small file that
// declares a huge size (a PNG of 30000 x 30000 is a few megabytes) would take gigabytes: such
// an image is refused from the size its header declares, before any pixel is decoded.
struct ImageSizeLimits {
    int maximumSide { 8192 };
    std::uint64_t maximumPixels { 40'000'000 };

    bool allows(int pixelWidth, int pixelHeight) const
    {
        return pixelWidth > 0 && pixelHeight > 0 && pixelWidth <= maximumSide && pixelHeight <= maximumSide
            && static_cast<std::uint64_t>(pixelWidth) * static_cast<std::uint64_t>(pixelHeight) <= maximumPixels;
    }
    // The line logged for an image refused for its size, naming these limits.
    std::string refusal(int pixelWidth, int pixelHeight) const;
};

struct PixelSize {
    int width { 0 };
    int height { 0 };
    bool operator==(const PixelSize&) const = default;
};

class ImageDecoder {
public:
    virtual ~ImageDecoder() = default;
    // Nothing when the bytes are no image the decoder knows, or an image above the standard
    // size limits.
    virtual std::shared_ptr<Image> decode(const std::vector<std::uint8_t>& data, double scale) = 0;
    // The image decoded to `pixelSize` (smaller than it declares). The default decodes it
    // whole and scales it down; a decoder that can scale while it decodes does so.
    virtual std::shared_ptr<Image> decodeScaled(const std::vector<std::uint8_t>& data, double scale, PixelSize pixelSize);
    // Whether a scaled decode of the bytes holds the whole image on the way (the default does);
    // when it does not, the decode takes budget for the scaled bitmap only.
    virtual bool decodesWholeToScale(const std::vector<std::uint8_t>& data) { return true; }
    // The pixel size the bytes declare, read from the header without decoding the pixels;
    // nothing when the decoder cannot tell. The default reads PNG, GIF, JPEG and BMP headers.
    virtual std::optional<PixelSize> declaredPixelSize(const std::vector<std::uint8_t>& data);
    // The one size limit of every decode.
    static const ImageSizeLimits& standardLimits();

    static ImageDecoder* current();
    // Installs the decoder of the process and gives back the one it replaces.
    static std::shared_ptr<ImageDecoder> install(std::shared_ptr<ImageDecoder>);
};

} // namespace ui
