#include "chrome/VHGifImageOperation.h"

#include "base/Bundle.h"
#include "base/Log.h"
#include "base/RunLoop.h"
#include "ui/AreaShrinker.h"
#include "ui/Button.h"
#include "ui/Device.h"
#include "ui/GraphicsContext.h"
#include "ui/ImageContext.h"
#include "wk/LegacyWebView.h"
#include "wk/WebView.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>

namespace {

constexpr double frameInterval = 0.06;

std::string base64(const std::string& bytes)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t chunk = std::uint32_t(std::uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size())
            chunk |= std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size())
            chunk |= std::uint8_t(bytes[i + 2]);
        out += alphabet[(chunk >> 18) & 63];
        out += alphabet[(chunk >> 12) & 63];
        out += i + 1 < bytes.size() ? alphabet[(chunk >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? alphabet[chunk & 63] : '=';
    }
    return out;
}

} // namespace

std::optional<std::string> VHGifImageOperation::vh_contentTypeForImageData(const std::vector<std::uint8_t>& data)
{
    if (data.empty())
        return std::nullopt;
    switch (data[0]) {
    case 0xFF:
        return "jpeg";
    case 0x89:
        return "png";
    case 0x47:
        return "gif";
    case 0x49:
    case 0x4D:
        return "tiff";
    case 0x52: {
        if (data.size() < 12)
            return std::nullopt;
        const std::string head(data.begin(), data.begin() + 12);
        if (head.compare(0, 4, "RIFF") == 0 && head.compare(8, 4, "WEBP") == 0)
            return "webp";
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<std::string> VHGifImageOperation::vh_contentTypeForImageURL(const std::string& address)
{
    // The path of the address: no query or fragment, then the text after its last dot.
    std::string path = address.substr(0, address.find_first_of("?#"));
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::nullopt;
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (extension == "jpeg" || extension == "gif" || extension == "png")
        return extension;
    return std::nullopt;
}

VHGifImageOperation::VHGifImageOperation(ui::Rect frame)
    : ui::View(frame)
{
}

VHGifImageOperation::~VHGifImageOperation()
{
    stopTimer();
}

std::shared_ptr<VHGifImageOperation> VHGifImageOperation::initWithFrame(ui::Rect frame, const std::vector<std::uint8_t>& gifImageData)
{
    auto view = std::make_shared<VHGifImageOperation>(frame);
    view->startFramePlayer(ui::ImageSource::createWithData(gifImageData));
    return view;
}

std::shared_ptr<VHGifImageOperation> VHGifImageOperation::initWithFrame(ui::Rect frame, const std::filesystem::path& gifImagePath)
{
    auto view = std::make_shared<VHGifImageOperation>(frame);
    view->startFramePlayer(ui::ImageSource::createWithFile(gifImagePath.string()));
    return view;
}

std::shared_ptr<VHGifImageOperation> VHGifImageOperation::initWithFrame(ui::Rect frame, const std::string& gifImageName)
{
    auto view = std::make_shared<VHGifImageOperation>(frame);
    std::string name = gifImageName;
    for (size_t at; (at = name.find(".gif")) != std::string::npos;)
        name.erase(at, 4);
    std::string bytes;
    if (auto path = base::Bundle::mainBundle().pathForResource(name, "gif")) {
        if (auto text = base::readFile(*path))
            bytes = std::move(*text);
    }
    auto webView = wk::LegacyWebView::make(frame);
    webView->setBackgroundColor(ui::Color::clear());
    webView->scrollView()->setScrollEnabled(false);
    webView->loadRequest(wk::URLRequest::withURL("data:image/gif;base64," + base64(bytes)));
    auto button = ui::Button::make(webView->bounds());
    button->setBackgroundColor(ui::Color::clear());
    std::weak_ptr<VHGifImageOperation> weakView = view;
    button->addHandler([weakView](ui::Control&) {
        if (auto view = weakView.lock())
            view->activiTap(nullptr);
    },
        ui::ControlEventTouchUpInside);
    webView->addSubview(button);
    view->addSubview(webView);
    return view;
}

void VHGifImageOperation::startFramePlayer(std::shared_ptr<ui::ImageSource> source)
{
    m_gif = std::move(source);
    m_count = m_gif->count();
    m_index = 0;
    scheduleTimer();
    // The first frame is on screen before the view is handed out.
    play();
}

void VHGifImageOperation::scheduleTimer()
{
    stopTimer();
    // One frame or none is a still image: nothing to tick for.
    if (m_count < 2)
        return;
    std::weak_ptr<VHGifImageOperation> weakView = std::static_pointer_cast<VHGifImageOperation>(weak_from_this().lock());
    m_timer = base::Timer::scheduled(frameInterval, true, [weakView](base::Timer& timer) {
        if (auto view = weakView.lock())
            view->play();
        else
            timer.invalidate();
    });
}

void VHGifImageOperation::stopTimer()
{
    if (m_timer) {
        m_timer->invalidate();
        m_timer.reset();
    }
}

bool VHGifImageOperation::isTimerRunning() const
{
    return m_timer && m_timer->isValid();
}

void VHGifImageOperation::play()
{
    if (m_count == 0) {
        static std::once_flag logged;
        std::call_once(logged, [] { base::log("[VHGifImageOperation]:请检测网络或者http协议"); });
        return;
    }
    const size_t due = m_index;
    if (m_ahead && m_aheadIndex == due) {
        show(due, std::move(m_ahead));
        m_index = (due + 1) % m_count;
        decode(m_index);
        return;
    }
    if (!m_contents) {
        // Nothing drawn yet, or let go: the frame is decoded when the view is drawn, so a page
        // that is not drawn decodes nothing.
        m_shownIndex = due;
        m_index = (due + 1) % m_count;
        setNeedsDisplay();
        return;
    }
    // Its frame is not ready: the one on screen stays until it is.
    m_late = true;
    decode(due);
}

void VHGifImageOperation::show(size_t index, std::shared_ptr<ui::Image> image)
{
    // The frame before goes as this one takes its place.
    m_contents.reset();
    m_contents = std::move(image);
    m_contentsIndex = index;
    m_shownIndex = index;
    setNeedsDisplay();
}

void VHGifImageOperation::decode(size_t index) const
{
    if (m_decoding) {
        if (m_decodingIndex != index)
            m_wanted = index;
        return;
    }
    m_decoding = true;
    m_decodingIndex = index;
    m_wanted.reset();
    auto* self = const_cast<VHGifImageOperation*>(this);
    std::weak_ptr<VHGifImageOperation> weakView = std::static_pointer_cast<VHGifImageOperation>(self->weak_from_this().lock());
    // A canvas larger than the view is shrunk to the view's pixels on the worker too: drawing a
    // 2000-pixel frame scaled down took the main thread longer than a frame.
    const double scale = std::max(ui::Device::current().scale, 1.0);
    const ui::Size drawn { std::ceil(bounds().width() * scale), std::ceil(bounds().height() * scale) };
    base::GlobalQueue::async([weakView, source = m_gif, index, generation = m_generation, drawn] {
        auto image = source->imageAtIndex(index);
        if (image && drawn.width >= 1 && drawn.height >= 1 && (image->pixelWidth() > drawn.width || image->pixelHeight() > drawn.height)) {
            // Smaller on both sides: averaged into the view's pixels, several times cheaper than a
            // filtered draw, which on a busy machine made a 2000-pixel frame miss its tick.
            std::shared_ptr<ui::Image> shrunk = ui::shrinkImage(*image, { static_cast<int>(drawn.width), static_cast<int>(drawn.height) }, 1);
            if (!shrunk) {
                ui::ImageContext context(drawn, false, 1);
                context.drawImage(*image, { 0, 0, drawn.width, drawn.height });
                shrunk = context.image();
            }
            if (shrunk)
                image = std::move(shrunk);
        }
        base::MainQueue::async([weakView, index, image = std::move(image), generation]() mutable {
            if (auto view = weakView.lock())
                view->frameDecoded(index, std::move(image), generation);
        });
    });
}

void VHGifImageOperation::frameDecoded(size_t index, std::shared_ptr<ui::Image> image, std::uint64_t generation)
{
    m_decoding = false;
    if (m_releaseWhenDecoded) {
        m_releaseWhenDecoded = false;
        m_gif->releaseDecodedFrames();
    }
    if (generation == m_generation && image) {
        if (m_shownIndex == index && m_contentsIndex != index) {
            // The frame due on screen: the first one, or one drawn again after it was let go.
            show(index, std::move(image));
            if (isTimerRunning())
                decode(m_index);
        } else if (index == m_index) {
            m_ahead = std::move(image);
            m_aheadIndex = index;
            if (m_late) {
                // Its tick has passed: it shows now.
                m_late = false;
                play();
            }
        }
    }
    if (auto wanted = m_wanted; wanted && m_gif) {
        m_wanted.reset();
        if (!(m_ahead && m_aheadIndex == *wanted) && m_contentsIndex != wanted)
            decode(*wanted);
    }
}

std::shared_ptr<ui::Image> VHGifImageOperation::currentImage() const
{
    return m_contents;
}

void VHGifImageOperation::releaseDecodedFrame()
{
    ++m_generation;
    m_contents.reset();
    m_contentsIndex.reset();
    m_ahead.reset();
    m_wanted.reset();
    m_late = false;
    // A decoding under way holds the decoder: its state goes when that decoding comes back,
    // so the main thread never waits for a worker.
    if (m_decoding)
        m_releaseWhenDecoded = true;
    else if (m_gif)
        m_gif->releaseDecodedFrames();
}

void VHGifImageOperation::setOutOfSight(bool outOfSight)
{
    if (outOfSight == m_outOfSight)
        return;
    m_outOfSight = outOfSight;
    if (outOfSight)
        stopTimer();
    else if (m_gif && !m_stoppedOffScreen)
        scheduleTimer();
}

void VHGifImageOperation::removeFromSuperview()
{
    stopTimer();
    ui::View::removeFromSuperview();
}

void VHGifImageOperation::activiTap(ui::Object*)
{
    base::log("[VHGifImageOperation]:activiTap:recognizer");
}

void VHGifImageOperation::didMoveToWindow()
{
    // A view that was on screen and is no longer (it or an ancestor left the window) stops
    // ticking; shown again, it goes on.
    if (window()) {
        m_wasInWindow = true;
        if (m_stoppedOffScreen && m_gif) {
            m_stoppedOffScreen = false;
            if (!m_outOfSight)
                scheduleTimer();
        }
    } else if (m_wasInWindow && m_timer) {
        stopTimer();
        m_stoppedOffScreen = true;
    }
}

void VHGifImageOperation::draw(ui::GraphicsContext& context) const
{
    if (m_contents)
        context.drawImage(*m_contents, bounds());
    else if (m_gif && m_shownIndex)
        decode(*m_shownIndex);
}
