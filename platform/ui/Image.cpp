#include "ui/Image.h"

#include "base/Bundle.h"

#include <filesystem>

namespace ui {

Image::Image(int pixelWidth, int pixelHeight, double scale, std::vector<std::uint32_t> pixels)
    : m_pixelWidth(std::max(0, pixelWidth))
    , m_pixelHeight(std::max(0, pixelHeight))
    , m_scale(scale > 0 ? scale : 1)
    , m_pixels(std::move(pixels))
{
    m_pixels.resize(static_cast<size_t>(m_pixelWidth) * static_cast<size_t>(m_pixelHeight), 0);
}

std::shared_ptr<Image> Image::imageWithRenderingMode(RenderingMode mode) const
{
    auto copy = std::make_shared<Image>(*this);
    copy->m_renderingMode = mode;
    return copy;
}

static std::shared_ptr<ImageDecoder>& installedDecoder()
{
    static std::shared_ptr<ImageDecoder> decoder;
    return decoder;
}

ImageDecoder* ImageDecoder::current() { return installedDecoder().get(); }

void ImageDecoder::install(std::shared_ptr<ImageDecoder> decoder) { installedDecoder() = std::move(decoder); }

std::shared_ptr<Image> Image::imageWithData(const std::vector<std::uint8_t>& data, double scale)
{
    auto* decoder = ImageDecoder::current();
    if (!decoder || data.empty())
        return nullptr;
    return decoder->decode(data, scale > 0 ? scale : 1);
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
    return imageWithData(std::vector<std::uint8_t>(bytes->begin(), bytes->end()), scaleOfFileName(path));
}

static bool leavesBundle(std::string_view name)
{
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
    if (leavesBundle(name))
        return nullptr;
    auto& bundle = base::Bundle::mainBundle();
    std::string base(name);
    const std::string candidates[] = { base, base + ".png", base + "@2x.png", base + "@3x.png" };
    for (auto& candidate : candidates) {
        auto path = bundle.pathForResource(candidate);
        if (!path || !std::filesystem::is_regular_file(*path))
            continue;
        if (auto image = imageWithContentsOfFile(path->string()))
            return image;
    }
    return nullptr;
}

} // namespace ui
