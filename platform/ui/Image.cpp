/*
 * Creates images from encoded bytes, files and bundle resources. decode is the shared path: it
 * reads the pixel size declared in the header and refuses sizes over the limits. With a drawn
 * size, it picks a smaller target. It reserves memory in the process decode budget, then decodes
 * through the installed ImageDecoder, with GIFs decoded as their first frame. It then checks the
 * limits again, fixes the scale, and leaves a reservation attached to the bitmap. Named images go
 * through a process-wide weak cache; the asynchronous lookup merges requests for the same key on
 * the main thread.
 */
#include "ui/Image.h"

#include "base/Bundle.h"
#include "base/Log.h"
#include "base/RunLoop.h"
#include "ui/Device.h"
#include "ui/ImageContext.h"
#include "ui/ImageSource.h"

#include <algorithm>
#include <limits>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>

#include <filesystem>

namespace ui {

Image::Image(int pixelWidth, int pixelHeight, double scale, std::vector<std::uint32_t> pixels)
    : m_pixelWidth(std::max(0, pixelWidth))
    , m_pixelHeight(std::max(0, pixelHeight))
    , m_scale(scale > 0 ? scale : 1)
    , m_bitmap(std::make_shared<Bitmap>(Bitmap { std::move(pixels), std::nullopt }))
{
    // Negative sides become 0 and a non-positive scale becomes 1; the pixel vector is padded with
    // zeros or cut to width × height, so it always matches the size.
    m_bitmap->pixels.resize(static_cast<size_t>(m_pixelWidth) * static_cast<size_t>(m_pixelHeight), 0);
}

void Image::holdReservation(DecodedImageBudget::Reservation reservation)
{
    // The reservation is stored with the bitmap, not the Image, so it lasts exactly as long as the
    // bitmap does.
    m_bitmap->reservation = std::move(reservation);
}

bool Image::reclaimBitmap(std::shared_ptr<Image>& image, std::vector<std::uint32_t>& pixels, std::optional<DecodedImageBudget::Reservation>& reservation)
{
    // This succeeds only if the caller's pointer is the sole owner of the image and of its bitmap.
    // Then the pixels and reservation move out and the image is released; otherwise nothing
    // changes and the result is false.
    if (!image || image.use_count() != 1 || image->m_bitmap.use_count() != 1)
        return false;
    pixels = std::move(image->m_bitmap->pixels);
    reservation = std::move(image->m_bitmap->reservation);
    image.reset();
    return true;
}

std::shared_ptr<Image> Image::imageWithRenderingMode(RenderingMode mode) const
{
    auto copy = std::make_shared<Image>(*this);
    copy->m_renderingMode = mode;
    return copy;
}

std::shared_ptr<Image> Image::stretchableImageWithLeftCapWidth(int leftCapWidth, int topCapHeight) const
{
    auto copy = std::make_shared<Image>(*this);
    // Negative cap sizes are clamped to 0.
    copy->m_leftCapWidth = std::max(leftCapWidth, 0);
    copy->m_topCapHeight = std::max(topCapHeight, 0);
    return copy;
}

static std::shared_ptr<ImageDecoder>& installedDecoder()
{
    static std::shared_ptr<ImageDecoder> decoder;
    return decoder;
}

ImageDecoder* ImageDecoder::current() { return installedDecoder().get(); }

// Returns the previously installed decoder, so a caller can put it back.
std::shared_ptr<ImageDecoder> ImageDecoder::install(std::shared_ptr<ImageDecoder> decoder) { return std::exchange(installedDecoder(), std::move(decoder)); }

std::string ImageSizeLimits::refusal(int pixelWidth, int pixelHeight) const
{
    // The pixel count is shown in whole millions, using integer division.
    return "image refused: " + std::to_string(pixelWidth) + " x " + std::to_string(pixelHeight) + " pixels is above the size limit of "
        + std::to_string(maximumSide) + " pixels a side and " + std::to_string(maximumPixels / 1'000'000) + " million pixels";
}

const ImageSizeLimits& ImageDecoder::standardLimits()
{
    static const ImageSizeLimits limits;
    return limits;
}

namespace {

    std::uint32_t bigEndian32(const std::vector<std::uint8_t>& data, size_t at)
    {
        // The caller makes sure bytes at through at + 3 exist.
        return (std::uint32_t(data[at]) << 24) | (std::uint32_t(data[at + 1]) << 16) | (std::uint32_t(data[at + 2]) << 8) | data[at + 3];
    }

    int clampedSide(std::int64_t side)
    {
        // A declared side beyond int is as refused as any other huge one.
        return static_cast<int>(std::min<std::int64_t>(side, std::numeric_limits<int>::max()));
    }

    std::optional<PixelSize> jpegPixelSize(const std::vector<std::uint8_t>& data)
    {
        // Starts after the two-byte start marker FF D8, which the caller has already matched.
        size_t at = 2;
        while (at + 4 <= data.size()) {
            // Every segment must start with FF; anything else means the size is unknown.
            if (data[at] != 0xFF)
                return std::nullopt;
            std::uint8_t marker = data[at + 1];
            if (marker == 0xFF) {
                // A fill byte FF before a marker is skipped one byte at a time.
                ++at;
                continue;
            }
            // Markers without a length field (start of image, TEM and the restart markers) are two
            // bytes long.
            if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
                at += 2;
                continue;
            }
            size_t length = (size_t(data[at + 2]) << 8) | data[at + 3];
            // Start-of-frame markers (all but DHT C4, JPG C8 and DAC CC) carry the size.
            bool startOfFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
            if (startOfFrame) {
                // Height is read from bytes 5–6 and width from 7–8 after the marker, so at least
                // nine bytes must be present.
                if (at + 9 > data.size())
                    return std::nullopt;
                int height = (data[at + 5] << 8) | data[at + 6];
                int width = (data[at + 7] << 8) | data[at + 8];
                return PixelSize { width, height };
            }
            // The length includes its own two bytes; a value below 2 would not advance past the
            // header, so parsing stops.
            if (length < 2)
                return std::nullopt;
            at += 2 + length;
        }
        return std::nullopt;
    }

} // namespace

std::optional<PixelSize> ImageDecoder::declaredPixelSize(const std::vector<std::uint8_t>& data)
{
    static const std::uint8_t png[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    // PNG: an 8-byte signature, then the IHDR width and height as big-endian values at offsets 16
    // and 20.
    if (data.size() >= 24 && std::equal(std::begin(png), std::end(png), data.begin()))
        return PixelSize { clampedSide(bigEndian32(data, 16)), clampedSide(bigEndian32(data, 20)) };
    if (data.size() >= 10 && data[0] == 'G' && data[1] == 'I' && data[2] == 'F')
        return PixelSize { data[6] | (data[7] << 8), data[8] | (data[9] << 8) };
    if (data.size() >= 4 && data[0] == 0xFF && data[1] == 0xD8)
        return jpegPixelSize(data);
    if (data.size() >= 26 && data[0] == 'B' && data[1] == 'M') {
        // BMP: width at offset 18 and height at 22 as signed little-endian values; a negative
        // height, which marks a top-down bitmap, counts by its absolute value.
        auto little32 = [&](size_t at) { return std::int32_t(data[at] | (data[at + 1] << 8) | (data[at + 2] << 16) | (std::uint32_t(data[at + 3]) << 24)); };
        std::int64_t width = little32(18);
        std::int64_t height = little32(22);
        return PixelSize { clampedSide(width < 0 ? -width : width), clampedSide(height < 0 ? -height : height) };
    }
    // Other formats declare no size; decode still checks the decoded image against the limits.
    return std::nullopt;
}

std::shared_ptr<Image> ImageDecoder::decodeScaled(const std::vector<std::uint8_t>& data, double scale, PixelSize pixelSize)
{
    auto whole = decode(data, scale);
    // The whole image is decoded first. If it already fits within the target on both sides it is
    // returned as is; otherwise it is drawn into a context of the target size.
    if (!whole || (whole->pixelWidth() <= pixelSize.width && whole->pixelHeight() <= pixelSize.height))
        return whole;
    ImageContext context({ double(pixelSize.width), double(pixelSize.height) }, false, 1);
    context.drawImage(*whole, { 0, 0, double(pixelSize.width), double(pixelSize.height) });
    auto scaled = context.image();
    if (!scaled)
        return nullptr;
    // The context draws at scale 1, so the result is rewrapped with the caller's scale.
    return std::make_shared<Image>(scaled->pixelWidth(), scaled->pixelHeight(), scale, scaled->pixels());
}

namespace {

    bool isGif(const std::vector<std::uint8_t>& data)
    {
        return data.size() >= 6 && data[0] == 'G' && data[1] == 'I' && data[2] == 'F';
    }

    // The pixel size that draws an image of `declared` pixels within `drawnSize` points on the
    // screen, keeping its proportions; never larger than declared.
    PixelSize scaledPixelSize(PixelSize declared, Size drawnSize)
    {
        // The screen scale is taken as at least 1.
        const double screenScale = std::max(Device::current().scale, 1.0);
        double factor = 1;
        if (declared.width > 0 && declared.height > 0)
            factor = std::min({ 1.0, drawnSize.width * screenScale / declared.width, drawnSize.height * screenScale / declared.height });
        // Each side is at least one pixel after rounding.
        return { std::max(1, int(std::lround(declared.width * factor))), std::max(1, int(std::lround(declared.height * factor))) };
    }

} // namespace

std::shared_ptr<Image> Image::imageWithData(const std::vector<std::uint8_t>& data, double scale)
{
    return decode(data, scale, std::nullopt, "image data");
}

std::shared_ptr<Image> Image::imageWithData(const std::vector<std::uint8_t>& data, double scale, Size drawnSize)
{
    return decode(data, scale, drawnSize, "image data");
}

std::shared_ptr<Image> Image::decode(const std::vector<std::uint8_t>& data, double scale, std::optional<Size> drawnSize, std::string_view what)
{
    auto* decoder = ImageDecoder::current();
    // Returns nothing when no decoder is installed or the data is empty.
    if (!decoder || data.empty())
        return nullptr;
    scale = scale > 0 ? scale : 1;
    auto size = decoder->declaredPixelSize(data);
    // An oversized declared size is refused before any memory is reserved or any decoding is done.
    if (size && !ImageDecoder::standardLimits().allows(size->width, size->height)) {
        base::log(ImageDecoder::standardLimits().refusal(size->width, size->height));
        return nullptr;
    }
    // A target exists only when both the header size and a drawn size are known; scaled means the
    // target actually differs from the declared size.
    const std::optional<PixelSize> target = size && drawnSize ? std::optional(scaledPixelSize(*size, *drawnSize)) : std::nullopt;
    const bool scaled = target && *target != *size;
    auto& budget = DecodedImageBudget::process();
    // What the decode itself takes: the whole bitmap, given back when the scaled one is made, or
    // only the scaled one from a decoder that shrinks the image while it reads it.
    std::optional<DecodedImageBudget::Reservation> whole;
    if (size) {
        // Reserves only the target size when the decoder shrinks while reading, which excludes
        // GIFs and decoders that decode whole to scale. Otherwise it reserves the full declared
        // size, because the whole bitmap exists during the decode.
        const PixelSize held = scaled && !isGif(data) && !decoder->decodesWholeToScale(data) ? *target : *size;
        // When the budget refuses, the function returns before decoding.
        if (!(whole = budget.reserve(held.width, held.height, what)))
            return nullptr;
    }
    std::shared_ptr<Image> image;
    if (isGif(data)) {
        // A GIF is its first frame: no other frame is decoded.
        whole.reset();
        // The frame's size is set by ImageSource; the reservation for the result is taken at the
        // end.
        auto frame = ImageSource::createWithData(data)->imageAtIndex(0);
        if (frame && scaled) {
            ImageContext context({ double(target->width), double(target->height) }, false, 1);
            context.drawImage(*frame, { 0, 0, double(target->width), double(target->height) });
            // If the context yields no image, frame becomes null and the call returns nullptr
            // below.
            frame = context.image();
        }
        if (frame) {
            image = std::make_shared<Image>(*frame);
            image->m_scale = scale;
        }
    } else {
        image = scaled ? decoder->decodeScaled(data, scale, *target) : decoder->decode(data, scale);
    }
    // A decoder that could not tell the size beforehand still never hands out a huge image.
    if (!image || !ImageDecoder::standardLimits().allows(image->pixelWidth(), image->pixelHeight()))
        return nullptr;
    if (scaled && size) {
        // The same size in points as the whole image: the pixels are fewer, not the points.
        image->m_scale = scale * double(image->pixelWidth()) / double(size->width);
    }
    if (!image->m_bitmap->reservation) {
        // An image without a reservation takes one for its own pixel size. The earlier reservation
        // is reused when its byte count matches; otherwise it is released before reserving again,
        // so the budget never counts both. A failed reservation drops the image.
        if (!whole || whole->bytes() != DecodedImageBudget::bytesFor(image->pixelWidth(), image->pixelHeight())) {
            whole.reset();
            whole = budget.reserve(image->pixelWidth(), image->pixelHeight(), what);
            if (!whole)
                return nullptr;
        }
        image->holdReservation(std::move(*whole));
    }
    return image;
}

// The scale a file name's "@2x" or "@3x" suffix gives (before the extension), else 1.
static double scaleOfFileName(const std::filesystem::path& path)
{
    std::string stem = path.stem().string();
    if (stem.size() > 3 && stem.compare(stem.size() - 3, 3, "@2x") == 0)
        return 2;
    if (stem.size() > 3 && stem.compare(stem.size() - 3, 3, "@3x") == 0)
        return 3;
    return 1;
}

std::shared_ptr<Image> Image::imageWithContentsOfFile(const std::string& path)
{
    auto bytes = base::readFile(path);
    if (!bytes)
        return nullptr;
    return decode(std::vector<std::uint8_t>(bytes->begin(), bytes->end()), scaleOfFileName(path), std::nullopt, path);
}

static bool leavesBundle(std::string_view name)
{
    // Empty names, absolute paths and any path with a ".." part are rejected, so lookups stay
    // inside the bundle.
    if (name.empty() || name.front() == '/' || name.front() == '\\')
        return true;
    std::filesystem::path path { std::string(name) };
    for (auto& part : path) {
        if (part == "..")
            return true;
    }
    return false;
}

std::shared_ptr<Image> Image::imageNamed(std::string_view name)
{
    return imageNamed(name, std::optional<Size>());
}

std::shared_ptr<Image> Image::imageNamed(std::string_view name, Size drawnSize)
{
    return imageNamed(name, std::optional(drawnSize));
}

namespace {

    // Named images alive somewhere in the app, by file and the size they were decoded for: a
    // name shown in several places is decoded once while any of them shows it. Nothing is kept
    // that no view holds.
    class NamedImages {
    public:
        using Key = std::tuple<std::string, double, double, const ImageDecoder*>;
        static Key key(const std::filesystem::path& path, std::optional<Size> drawnSize)
        {
            // The key includes the current decoder, so installing another decoder decodes again.
            // Without a drawn size the key uses (-1, -1), which differs from any real size.
            return { path.string(), drawnSize ? drawnSize->width : -1, drawnSize ? drawnSize->height : -1, ImageDecoder::current() };
        }
        std::shared_ptr<Image> find(const Key& key)
        {
            std::lock_guard lock(m_mutex);
            auto it = m_images.find(key);
            // An expired entry reads as a miss, and the caller decodes again.
            return it == m_images.end() ? nullptr : it->second.lock();
        }
        void add(const Key& key, const std::shared_ptr<Image>& image)
        {
            std::lock_guard lock(m_mutex);
            // Dead entries are pruned on every add, so the map holds only images that are still
            // alive plus the new one.
            std::erase_if(m_images, [](const auto& entry) { return entry.second.expired(); });
            m_images[key] = image;
        }

    private:
        std::mutex m_mutex;
        std::map<Key, std::weak_ptr<Image>> m_images;
    };

    NamedImages& namedImages()
    {
        // The cache is allocated once and never destroyed, so it stays usable for calls made while
        // static objects are being destroyed.
        static auto* images = new NamedImages;
        return *images;
    }

} // namespace

std::vector<Image::NamedFile> Image::namedFiles(std::string_view name)
{
    std::vector<NamedFile> files;
    if (leavesBundle(name))
        return files;
    auto& bundle = base::Bundle::mainBundle();
    std::string base(name);
    // Candidates are tried in this order: the exact name, then .png, @2x.png and @3x.png; each one
    // that exists as a regular file is kept in that order.
    for (auto& candidate : { base, base + ".png", base + "@2x.png", base + "@3x.png" }) {
        auto path = bundle.pathForResource(candidate);
        if (path && std::filesystem::is_regular_file(*path))
            files.emplace_back(*path, candidate);
    }
    return files;
}

std::shared_ptr<Image> Image::decodeNamedFile(const NamedFile& file, std::optional<Size> drawnSize)
{
    const auto& [path, candidate] = file;
    const auto key = NamedImages::key(path, drawnSize);
    if (auto image = namedImages().find(key))
        return image;
    auto bytes = base::readFile(path);
    if (!bytes)
        return nullptr;
    // The candidate name is used to label the decode's reservation and refusal messages.
    auto image = decode(std::vector<std::uint8_t>(bytes->begin(), bytes->end()), scaleOfFileName(path), drawnSize, candidate);
    if (image)
        namedImages().add(key, image);
    return image;
}

std::shared_ptr<Image> Image::imageNamed(std::string_view name, std::optional<Size> drawnSize)
{
    for (auto& file : namedFiles(name)) {
        // If a file fails to decode, the next candidate is tried.
        if (auto image = decodeNamedFile(file, drawnSize))
            return image;
    }
    return nullptr;
}

bool Image::imageNamed(std::string_view name, Size drawnSize, std::function<void(std::shared_ptr<Image>)> ready)
{
    auto files = namedFiles(name);
    // Returns false, without ever calling ready, when no file matches. Returns true when ready
    // will be called: at once on a cache hit, otherwise later on the main queue.
    if (files.empty())
        return false;
    // The key uses the first candidate's path, although the worker may end up decoding a later
    // file.
    const auto key = NamedImages::key(files.front().first, drawnSize);
    if (auto image = namedImages().find(key)) {
        ready(std::move(image));
        return true;
    }
    // One decoding a name and size: the icon shown by six items is decoded once, not six times
    // at the same time. (The waiters are the main thread's own.)
    static auto* waiting = new std::map<NamedImages::Key, std::vector<std::function<void(std::shared_ptr<Image>)>>>;
    auto [entry, first] = waiting->try_emplace(key);
    entry->second.push_back(std::move(ready));
    // Only the first waiter for a key starts a decode; later callers just join its list.
    if (!first)
        return true;
    // The decode runs on the global queue, while waiting is touched only on the main queue.
    base::GlobalQueue::async([files = std::move(files), drawnSize, key]() mutable {
        std::shared_ptr<Image> image;
        for (auto& file : files) {
            if ((image = decodeNamedFile(file, drawnSize)))
                break;
        }
        base::MainQueue::async([image = std::move(image), key] {
            // The entry is removed before the callbacks run, so a callback asking for the same
            // name starts a fresh request. Every waiter receives the same image, which may be
            // null.
            auto node = waiting->extract(key);
            for (auto& ready : node.mapped())
                ready(image);
        });
    });
    return true;
}

} // namespace ui
