/*
 * Saves images as new files in an album folder. writeImageNow picks the bytes (the source bytes
 * when they already start as PNG or JPEG, else a PNG encoding through Cairo), resolves and creates
 * the folder, and writes under a generated name opened so an existing file is not overwritten.
 * writeImage does that work at once on the caller's thread and only posts the completion to the
 * main queue. The folder is an override, else a set pictures directory, else the user's pictures
 * folder, the last two joined with a name read from the bundle.
 */
#include "services/PhotoAlbum.h"

#include "base/Bundle.h"
#include "base/RunLoop.h"
#include "base/UserFolders.h"
#include "ui/CairoHandle.h"
#include "ui/Image.h"

#include <cairo.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>

namespace services {

namespace {

    // The album's folder name: the bundle's display name, else its name; a name that would leave the
    // pictures folder or is empty gives the program's own.
    std::string albumName()
    {
        auto& bundle = base::Bundle::mainBundle();
        // The display name is tried first, then the name; a value that is not a string or is
        // unusable moves on to the next key. Rejecting ".", "..", "/" and NUL keeps the result a
        // single component inside the pictures folder.
        for (const char* key : { "CFBundleDisplayName", "CFBundleName" }) {
            auto value = bundle.objectForInfoDictionaryKey(key);
            if (!value.is_string())
                continue;
            auto name = value.get<std::string>();
            if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
                continue;
            return name;
        }
        return "siteshell";
    }

    // A fresh file name: the time of the write and a random part, so names never repeat or come
    // from anything outside.
    std::string generatedStem()
    {
        // Seeded once per process from random_device mixed with the steady clock; only the low 32
        // bits of each draw go into a name, as eight hex digits.
        static std::mt19937_64 random { std::random_device {}() ^ static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) };
        const std::time_t now = std::time(nullptr);
        std::tm local {};
        localtime_r(&now, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
        char name[64];
        std::snprintf(name, sizeof name, "IMG-%s-%08llx", stamp, static_cast<unsigned long long>(random() & 0xffffffffULL));
        return name;
    }

    cairo_status_t appendToVector(void* closure, const unsigned char* data, unsigned int length)
    {
        // Cairo's PNG stream callback: the closure is the output vector, and each chunk is
        // appended in the order Cairo emits it.
        auto* bytes = static_cast<std::vector<std::uint8_t>*>(closure);
        bytes->insert(bytes->end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
    }

} // namespace

PhotoAlbum& PhotoAlbum::shared()
{
    static PhotoAlbum album;
    return album;
}

std::filesystem::path PhotoAlbum::folder() const
{
    // Precedence is the override, then a set pictures directory, then the user's pictures folder;
    // the album name is appended to the last two only.
    if (!m_folderOverride.empty())
        return m_folderOverride;
    if (!m_picturesDirectory.empty())
        return m_picturesDirectory / albumName();
    // Without a home there is no album: never a folder under the current one.
    auto pictures = base::UserFolders::pictures();
    return pictures ? *pictures / albumName() : std::filesystem::path();
}

void PhotoAlbum::setPicturesDirectory(std::filesystem::path directory) { m_picturesDirectory = std::move(directory); }

void PhotoAlbum::setFolderOverride(std::filesystem::path folder) { m_folderOverride = std::move(folder); }

void PhotoAlbum::reset()
{
    m_picturesDirectory.clear();
    m_folderOverride.clear();
}

std::optional<std::string> PhotoAlbum::storedKindOf(const std::vector<std::uint8_t>& bytes)
{
    static const std::uint8_t png[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    static const std::uint8_t jpeg[] = { 0xff, 0xd8, 0xff };
    // Input shorter than a signature cannot match it, so an empty vector gives nothing.
    if (bytes.size() >= sizeof png && std::memcmp(bytes.data(), png, sizeof png) == 0)
        return "png";
    if (bytes.size() >= sizeof jpeg && std::memcmp(bytes.data(), jpeg, sizeof jpeg) == 0)
        return "jpg";
    return std::nullopt;
}

std::vector<std::uint8_t> PhotoAlbum::pngData(const ui::Image& image)
{
    const int width = image.pixelWidth();
    const int height = image.pixelHeight();
    if (width <= 0 || height <= 0)
        return {};
    // Cairo reads the same premultiplied native-endian words the image holds.
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    // Cairo's row stride may exceed width*4, so rows are copied one by one from the tightly packed
    // pixels into a buffer laid out with Cairo's stride.
    std::vector<unsigned char> copy(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(copy.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride), image.pixels().data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width), static_cast<std::size_t>(width) * 4);
    // The surface borrows copy, which is declared first and so outlives it.
    ui::CairoPtr<cairo_surface_t> surface(cairo_image_surface_create_for_data(copy.data(), CAIRO_FORMAT_ARGB32, width, height, stride));
    std::vector<std::uint8_t> bytes;
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS || cairo_surface_write_to_png_stream(surface.get(), appendToVector, &bytes) != CAIRO_STATUS_SUCCESS)
        bytes.clear();
    return bytes;
}

std::filesystem::path PhotoAlbum::writeImageNow(const ui::Image& image, const std::vector<std::uint8_t>* sourceData, std::optional<PhotoAlbumError>& error)
{
    error.reset();
    std::string kind = "png";
    std::vector<std::uint8_t> encoded;
    const std::vector<std::uint8_t>* bytes = nullptr;
    if (sourceData) {
        // Source bytes are kept as they are only when they carry a PNG or JPEG signature; anything
        // else, or no source, falls back to encoding the image.
        if (auto stored = storedKindOf(*sourceData)) {
            kind = *stored;
            bytes = sourceData;
        }
    }
    if (!bytes) {
        encoded = pngData(image);
        bytes = &encoded;
    }
    if (bytes->empty()) {
        error = PhotoAlbumError { "the image has no pixels" };
        return {};
    }

    const auto directory = folder();
    if (directory.empty()) {
        error = PhotoAlbumError { "there is no pictures folder for the album" };
        return {};
    }
    std::error_code code;
    std::filesystem::create_directories(directory, code);
    // The is_directory check also catches a path that exists but is not a folder.
    if (code || !std::filesystem::is_directory(directory)) {
        error = PhotoAlbumError { "cannot make the album folder " + directory.string() };
        return {};
    }

    // A name already taken is never replaced: the file is created only when it is new.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const auto target = directory / (generatedStem() + "." + kind);
        // The "x" flag makes fopen fail with EEXIST instead of truncating an existing file; only
        // that failure tries another name, up to eight times.
        std::FILE* file = std::fopen(target.c_str(), "wbx");
        if (!file) {
            if (errno == EEXIST)
                continue;
            error = PhotoAlbumError { "cannot write into the album folder " + directory.string() };
            return {};
        }
        const bool written = std::fwrite(bytes->data(), 1, bytes->size(), file) == bytes->size();
        // A short write or a failed close removes the partial file before reporting; the removal's
        // own error is ignored.
        if (std::fclose(file) != 0 || !written) {
            std::filesystem::remove(target, code);
            error = PhotoAlbumError { "cannot write into the album folder " + directory.string() };
            return {};
        }
        return target;
    }
    error = PhotoAlbumError { "no free file name in the album folder" };
    return {};
}

void PhotoAlbum::writeImage(const ui::Image& image, const std::vector<std::uint8_t>* sourceData, Completion completion)
{
    std::optional<PhotoAlbumError> error;
    auto written = writeImageNow(image, sourceData, error);
    // The result is computed before posting; the lambda owns the path and error by move, and a
    // null completion is skipped.
    base::MainQueue::async([completion = std::move(completion), written = std::move(written), error = std::move(error)] {
        if (completion)
            completion(written, error);
    });
}

} // namespace services
