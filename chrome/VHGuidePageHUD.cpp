/*
 * Builds and runs the first-run guide in one of two forms: a horizontally paging row of still or
 * GIF pages, or a looping movie with a start button. vh_initWithFrame builds the image form in a
 * fixed order: the scroll view first, because pages become its subviews, then the skip button, one
 * page per name, the last page's way in, and the dots. The scroll-view callbacks then keep only
 * nearby pages decoded and track the current page. Every way out (skip, enter, start, a tap on the
 * last page, the swipe rules) goes through buttonClick, which either calls the completion or fades
 * the guide out and removes it.
 */
#include "chrome/VHGuidePageHUD.h"

#include "config/HexColor.h"
#include "config/KXConfig.h"
#include "base/Bundle.h"
#include "base/Log.h"
#include "base/RunLoop.h"
#include "chrome/VHGifImageOperation.h"
#include "ui/Button.h"
#include "ui/GestureRecognizer.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/MoviePlayerController.h"
#include "ui/PageControl.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// The length in seconds of both the start button's fade-in and the dismissal fade-out.
constexpr double fadeDuration = 0.25;

// The platform's named grey levels.
const ui::Color lightGrayColor = ui::Color::gray(2.0 / 3);
const ui::Color grayColor = ui::Color::gray(0.5);

// Reads a bundle resource's whole contents as bytes; a name with no resource, or a file that
// cannot be read, gives an empty vector.
std::vector<std::uint8_t> bundleBytes(const std::string& name)
{
    auto path = base::Bundle::mainBundle().pathForResource(name);
    if (!path)
        return {};
    auto text = base::readFile(*path);
    if (!text)
        return {};
    return std::vector<std::uint8_t>(text->begin(), text->end());
}

} // namespace

VHGuidePageHUD::VHGuidePageHUD(ui::Rect frame)
    : ui::View(frame)
{
}

std::shared_ptr<VHGuidePageHUD> VHGuidePageHUD::vh_initWithFrame(ui::Rect frame, std::vector<std::string> imageNameArray, bool buttonIsHidden)
{
    auto guide = std::make_shared<VHGuidePageHUD>(frame);
    const size_t n = imageNameArray.size();

    // State: the image names are kept only when the start button is hidden.
    guide->m_slideInto = false;
    // Only a set m_imageArray lets scrollViewDidEndDecelerating end the guide by swiping; with the
    // button shown it stays empty, and the last page gets the enter button and tap instead.
    if (buttonIsHidden)
        guide->m_imageArray = imageNameArray;
    // Kept in both cases, because updatePagesOnScreen loads each still page's image by its name.
    guide->m_imageNames = imageNameArray;

    // addPagingScrollView calls shared_from_this, so the guide must already be owned by a
    // shared_ptr; that is why the building happens here and not in the constructor.
    guide->addPagingScrollView(frame, n);
    guide->addSkipButton(frame.width());
    std::string missing;
    for (size_t i = 0; i < n; ++i) {
        auto page = guide->addPage(i, frame.size, imageNameArray[i]);
        // Only the last page becomes the enter page, and only when the button is shown; with no
        // names the loop never runs and there is no enter page.
        if (i + 1 == n && !buttonIsHidden)
            guide->makeEnterPage(*page, frame.size);
        if (!ui::Image::hasFileNamed(imageNameArray[i]))
            missing += (missing.empty() ? "" : ", ") + imageNameArray[i];
    }
    // A page without its picture shows grey: one line tells the bundle's author which are missing.
    if (!missing.empty())
        base::log("guide: no picture in the bundle for " + missing + " (NAME@2x.png, or NAME, NAME.png, NAME@3x.png); those pages show grey");
    guide->addPageDots(frame.size, n);

    // Sized before the first update because updatePagesOnScreen indexes it by page; at offset 0
    // that call loads page 0 and its neighbour, page 1.
    guide->m_pageImageLoaded.assign(n, false);
    guide->updatePagesOnScreen();
    return guide;
}

void VHGuidePageHUD::addPagingScrollView(ui::Rect frame, size_t pageCount)
{
    auto scrollView = ui::ScrollView::make(frame);
    scrollView->setBackgroundColor(lightGrayColor);
    // One frame width per page, so paging stops at multiples of the width; 3 pages of 375 give
    // 1125.
    scrollView->setContentSize({ frame.width() * double(pageCount), frame.height() });
    scrollView->setBounces(false);
    scrollView->setPagingEnabled(true);
    scrollView->setShowsHorizontalScrollIndicator(false);
    scrollView->setClipsToBounds(true);
    scrollView->setDelegate(std::static_pointer_cast<VHGuidePageHUD>(shared_from_this()));
    m_scrollView = scrollView;
    addSubview(scrollView);
}

// The handler holds the guide only weakly, so buttons inside the guide's own view tree do not keep
// it alive; once the guide is gone a tap does nothing.
std::function<void(ui::Control&)> VHGuidePageHUD::clickHandler()
{
    std::weak_ptr<VHGuidePageHUD> weakGuide = std::static_pointer_cast<VHGuidePageHUD>(shared_from_this());
    return [weakGuide](ui::Control& sender) {
        if (auto guide = weakGuide.lock())
            guide->buttonClick(&sender);
    };
}

// Placed from the width alone: on a 375-wide guide the 50 by 25 button sits at x 290, y 47.5, and
// a radius of half its height rounds its ends.
void VHGuidePageHUD::addSkipButton(double w)
{
    // Its top follows the width, as the guide's artwork expects.
    auto skip = ui::Button::make({ 0.8 * w - 10, 0.1 * w + 10, 50, 25 });
    skip->setTitle("跳过", ui::ControlStateNormal);
    skip->setTitleFont(ui::Font::systemFont(14));
    skip->setTitleColor(ui::Color::white(), ui::ControlStateNormal);
    skip->setBackgroundColor(grayColor);
    skip->setCornerRadius(skip->bounds().height() / 2);
    skip->addHandler(clickHandler(), ui::ControlEventTouchUpInside);
    m_skipButton = skip;
    addSubview(skip);
}

// Page i starts at i times the width, so page 2 of a 375-wide guide starts at x 750. GIF data
// becomes an animated view built from the bytes already read.
std::shared_ptr<ui::View> VHGuidePageHUD::addPage(size_t index, ui::Size size, const std::string& imageName)
{
    const ui::Rect pageFrame { size.width * double(index), 0, size.width, size.height };
    const auto bytes = bundleBytes(imageName);
    std::shared_ptr<ui::View> page;
    if (VHGifImageOperation::vh_contentTypeForImageData(bytes) == "gif") {
        page = VHGifImageOperation::initWithFrame(pageFrame, bytes);
    } else {
        // The named image comes when the page nears the screen. A name that finds no image
        // leaves the page empty over the grey.
        auto imageView = ui::ImageView::make();
        imageView->setFrame(pageFrame);
        page = imageView;
    }
    m_scrollView->addSubview(page);
    // m_pages shares its indexes with m_imageNames and m_pageImageLoaded, so pages must be
    // appended in name order.
    m_pages.push_back(page);
    return page;
}

// Interaction is enabled so the page receives the tap. The tap is added whether or not the
// configuration asks for the enter button, so tapping anywhere on the last page dismisses.
void VHGuidePageHUD::makeEnterPage(ui::View& page, ui::Size size)
{
    const double w = size.width, h = size.height;
    page.setUserInteractionEnabled(true);
    auto& config = KXConfig::sharedInstance();
    if (config.supportGuideEnterMainPageButton()) {
        const ui::Color color = HexColor(config.guideEnterMainPageButtonColor());
        // For a 375 by 667 page the button is at x 112.5, y 533.6, 150 wide and 40.02 tall.
        auto enter = ui::Button::make({ 0.3 * w, 0.8 * h, 0.4 * w, 0.06 * h });
        enter->setTitle("立即体验", ui::ControlStateNormal);
        enter->setTitleColor(color, ui::ControlStateNormal);
        enter->setBorderColor(color);
        enter->setBorderWidth(1.5);
        enter->setCornerRadius(8);
        enter->setTitleFont(ui::Font::systemFont(18));
        enter->setBackgroundImage(nullptr, ui::ControlStateNormal);
        enter->setBackgroundColor(ui::Color::clear());
        enter->addHandler(clickHandler(), ui::ControlEventTouchUpInside);
        m_enterButton = enter;
        page.addSubview(enter);
    }
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->setNumberOfTapsRequired(1);
    std::weak_ptr<VHGuidePageHUD> weakGuide = std::static_pointer_cast<VHGuidePageHUD>(shared_from_this());
    tap->addHandler([weakGuide](ui::GestureRecognizer& recognizer) {
        // Only a recognized tap dismisses; the recognizer's other states are ignored.
        if (recognizer.state() != ui::GestureRecognizer::State::Recognized)
            return;
        if (auto guide = weakGuide.lock())
            guide->tapLastImageView(recognizer);
    });
    page.addGestureRecognizer(tap);
}

void VHGuidePageHUD::addPageDots(ui::Size size, size_t pageCount)
{
    // The dots fill the bottom tenth: for height 667 they start at y 600.3 and are 66.7 tall.
    auto dots = ui::PageControl::make({ 0, 0.9 * size.height, size.width, 0.1 * size.height });
    dots->setNumberOfPages(long(pageCount));
    dots->setCurrentPage(0);
    dots->setPageIndicatorTintColor(grayColor);
    dots->setCurrentPageIndicatorTintColor(ui::Color::white());
    m_imagePageControl = dots;
    addSubview(dots);
}

void VHGuidePageHUD::scrollViewDidScroll(ui::ScrollView&)
{
    updatePagesOnScreen();
}

void VHGuidePageHUD::updatePagesOnScreen()
{
    const double width = m_scrollView ? m_scrollView->bounds().width() : 0;
    // Written as !(width > 0) so that a NaN width returns too; before layout nothing is hidden or
    // loaded.
    if (!(width > 0))
        return;
    // The pages the scroll view shows, and one on either side that is decoded ahead.
    const double offset = m_scrollView->contentOffset().x;
    // With width 320 and offset 480, first is 1 and last is ceil(2.5) - 1 = 2, so pages 1 and 2
    // are shown and pages 0 to 3 count as near; at offset 640 only page 2 is shown.
    const double first = std::floor(offset / width), last = std::ceil((offset + width) / width) - 1;
    for (size_t i = 0; i < m_pages.size(); ++i) {
        const double at = double(i);
        const bool onScreen = at >= first && at <= last;
        const bool near = at >= first - 1 && at <= last + 1;
        auto& page = m_pages[i];
        // setHidden is called only when the visibility actually changes.
        if (page->isHidden() == onScreen)
            page->setHidden(!onScreen);
        if (auto gif = std::dynamic_pointer_cast<VHGifImageOperation>(page)) {
            // A page out of sight neither ticks nor holds a frame.
            gif->setOutOfSight(!onScreen);
            if (!onScreen)
                gif->releaseDecodedFrame();
        } else if (auto imageView = std::dynamic_pointer_cast<ui::ImageView>(page); imageView && near != m_pageImageLoaded[i]) {
            m_pageImageLoaded[i] = near;
            if (near)
                imageView->loadImageNamed(m_imageNames[i]);
            else
                imageView->setImage(nullptr);
        }
    }
}

// The video form has no scroll view, pages or dots; the player is kept so that removeGuidePageHUD
// can stop it.
std::shared_ptr<VHGuidePageHUD> VHGuidePageHUD::vh_initWithFrame(ui::Rect frame, const std::string& videoURL)
{
    auto guide = std::make_shared<VHGuidePageHUD>(frame);
    // Captured weakly so that the start button's handler does not keep the guide alive.
    std::weak_ptr<VHGuidePageHUD> weakGuide = guide;
    const double w = frame.width(), h = frame.height();

    auto player = ui::MoviePlayerController::make(videoURL);
    guide->m_playerController = player;
    player->view()->setFrame(frame);
    player->view()->setAlpha(1);
    player->setControlStyle(ui::MoviePlayerController::ControlStyle::None);
    // Repeats the movie until the guide removes itself.
    player->setRepeatMode(ui::MoviePlayerController::RepeatMode::One);
    player->setShouldAutoplay(true);
    // Where the movie cannot be played, the start button stands over the black view.
    player->setFailureHandler([](const std::string& reason) {
        base::log("[VHGuidePageHUD]: the guide video cannot be played here (" + reason + "); the start button shows over a black view");
    });
    player->prepareToPlay();
    guide->addSubview(player->view());

    // Inset 20 on each side and 70 from the bottom: on 375 by 667 it is at x 20, y 597, 335 wide;
    // a radius of 20 is half its 40 height.
    auto start = ui::Button::make({ 20, h - 70, w - 40, 40 });
    start->setBorderWidth(1);
    start->setBorderColor(ui::Color::white());
    start->setCornerRadius(20);
    start->setTitle("开始体验", ui::ControlStateNormal);
    // Starts transparent; the animation below fades it in over fadeDuration.
    start->setAlpha(0);
    player->view()->addSubview(start);
    start->addHandler([weakGuide](ui::Control& sender) {
        if (auto guide = weakGuide.lock())
            guide->buttonClick(&sender);
    },
        ui::ControlEventTouchUpInside);
    guide->m_startButton = start;
    ui::View::animateWithDuration(fadeDuration, [start] { start->setAlpha(1); });
    return guide;
}

void VHGuidePageHUD::buttonClick(ui::Object*)
{
    // A completion replaces the fade-out.
    if (m_completion) {
        m_completion();
        return;
    }
    // Fade-out: the guide fades out; its removal follows in two steps of the fade's length. The
    // blocks keep the guide until it is gone.
    auto self = std::static_pointer_cast<VHGuidePageHUD>(shared_from_this());
    animateWithDuration(fadeDuration, [self] { self->setAlpha(0); });
    // The removal runs twice fadeDuration after the click, 0.5 s, so it comes after the 0.25 s
    // fade has finished.
    base::MainQueue::after(std::chrono::duration<double>(fadeDuration), [self] {
        base::MainQueue::after(std::chrono::duration<double>(fadeDuration), [self] {
            self->removeGuidePageHUD();
        });
    });
}

// The last page's tap: logs, then dismisses like the buttons, with no sender.
void VHGuidePageHUD::tapLastImageView(ui::GestureRecognizer&)
{
    base::log("last image tap.");
    buttonClick(nullptr);
}

void VHGuidePageHUD::scrollViewDidEndDecelerating(ui::ScrollView& scrollView)
{
    // Current page. A guide without width (not laid out yet) stays on its first page.
    const double width = scrollView.bounds().width();
    // Truncation picks the page whose left edge has been passed: offset 750 at width 375 gives
    // page 2.
    double position = width > 0 ? std::trunc(scrollView.contentOffset().x / width) : 0;
    // NaN or infinite results, and values outside int32, are corrected first so that the cast
    // below is defined.
    if (!std::isfinite(position))
        position = 0;
    position = std::clamp(position, double(std::numeric_limits<std::int32_t>::min()), double(std::numeric_limits<std::int32_t>::max()));
    const auto page = static_cast<std::int32_t>(position);
    if (m_imagePageControl)
        m_imagePageControl->setCurrentPage(page);

    // Only a guide without a start button ends by swiping.
    if (!m_imageArray)
        return;

    // Swiping past the last page ends the guide.
    const auto last = static_cast<std::int64_t>(m_imageArray->size()) - 1;
    if (page == last && !m_slideInto) {
        buttonClick(nullptr);
    } else if (page < last && m_slideInto) {
        // With slideInto set, settling before the last page sets the count to 1, and each settle
        // on the last page adds one; the guide ends when it reaches exactly 3. From 1, that takes
        // two settles on the last page.
        m_slideIntoNumber = 1;
    } else if (page == last && m_slideInto) {
        if (++m_slideIntoNumber == 3)
            buttonClick(nullptr);
    }
}

void VHGuidePageHUD::removeGuidePageHUD()
{
    // The movie stops with the guide; the GIF pages stop as they leave the window.
    if (m_playerController)
        m_playerController->stop();
    removeFromSuperview();
}
