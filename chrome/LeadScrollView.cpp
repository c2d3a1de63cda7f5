#include "chrome/LeadScrollView.h"

#include "base/Log.h"
#include "chrome/GuideView.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Device.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Window.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// The shortest text that reads back as the same number ("375", "0.5").
std::string number(double value)
{
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string pointText(ui::Point p) { return "{" + number(p.x) + ", " + number(p.y) + "}"; }

std::string rectText(ui::Rect r)
{
    return "{" + pointText(r.origin) + ", {" + number(r.size.width) + ", " + number(r.size.height) + "}}";
}

std::shared_ptr<ui::Image> stretchable(const char* name)
{
    auto image = ui::Image::imageNamed(name);
    return image ? image->stretchableImageWithLeftCapWidth(20, 20) : nullptr;
}

} // namespace

std::mt19937& LeadScrollView::colourGenerator()
{
    static std::mt19937 generator { std::random_device {}() };
    return generator;
}

LeadScrollView::LeadScrollView()
    : ui::ScrollView(ui::Rect {})
{
}

std::shared_ptr<LeadScrollView> LeadScrollView::init()
{
    auto view = std::make_shared<LeadScrollView>();
    view->setPagingEnabled(true);
    view->setBounces(false);
    view->setDelegate(std::static_pointer_cast<ui::ScrollViewDelegate>(view));
    view->setShowsHorizontalScrollIndicator(false);
    view->createScrollView();
    return view;
}

void LeadScrollView::createScrollView()
{
    // Sized from the window the application delegate holds; without one the view is empty-sized.
    auto window = ui::Application::shared().delegateWindow();
    const ui::Rect windowFrame = window ? window->frame() : ui::Rect {};
    const double w = windowFrame.width(), h = windowFrame.height();

    setFrame({ 0, 0, w, h });
    setContentSize({ 2 * w, h });
    for (int i = 1; i <= 2; ++i)
        addSubview(addSubviewImage("loading" + std::to_string(i), { w * double(i - 1), 0, w, h }));

    auto next = ui::Button::make({ (w - 54) / 2, h - 80, 54, 54 });
    next->setTag(1);
    next->setImage(stretchable("loading_btn_n"), ui::ControlStateNormal);
    next->setImage(stretchable("loading_btn_s"), ui::ControlStateHighlighted);
    std::weak_ptr<LeadScrollView> weak = sharedFromThis<LeadScrollView>();
    next->addHandler([weak](ui::Control& sender) {
        if (auto self = weak.lock())
            self->buttonClick(static_cast<ui::Button&>(sender));
    },
        ui::ControlEventTouchUpInside);
    m_nextButton = next;
    addSubview(next);

    if (window)
        showButton(*window);
    else
        showButton(ui::View({ 0, 0, w, h }));

    auto dots = GuideView::make({ 0, 0, 90, 20 });
    dots->setDotColorCurrentPage(ui::Color { 1, 0, 0, 1 });
    dots->setCenter({ w / 2, h - 20 });
    dots->setNumberOfPages(2);
    m_guideView = dots;
    // In the scroll view itself: the dots lie over the first page and scroll away with it.
    addSubview(dots);
}

std::shared_ptr<ui::ImageView> LeadScrollView::addSubviewImage(const std::string& imageName, ui::Rect rect)
{
    auto imageView = ui::ImageView::make();
    auto& generator = colourGenerator();
    // Modulo 255, not 256: each channel is one of 0 ... 254 out of 255.
    const double red = double(generator() % 255) / 255;
    const double green = double(generator() % 255) / 255;
    const double blue = double(generator() % 255) / 255;
    imageView->setBackgroundColor(ui::Color { red, green, blue, 1 });
    imageView->setFrame(rect);
    // A page is a screenful of picture: decoded off the main thread at the size it is drawn, and
    // shown over its colour once it is there.
    imageView->loadImageNamed(imageName);
    return imageView;
}

void LeadScrollView::showButton(const ui::View& sizeView)
{
    const double w = sizeView.frame().width(), h = sizeView.frame().height();
    auto enter = ui::Button::make({ w + 105, h - 70, w - 200, 33 });
    enter->setBackgroundImage(ui::Image::imageNamed("loading_btn_x_n"), ui::ControlStateNormal);
    enter->setBackgroundImage(ui::Image::imageNamed("loading_btn_x_s"), ui::ControlStateHighlighted);
    enter->setTitle("立即体验", ui::ControlStateNormal);
    std::weak_ptr<LeadScrollView> weak = sharedFromThis<LeadScrollView>();
    enter->addHandler([weak](ui::Control& sender) {
        if (auto self = weak.lock())
            self->hiddenScroller(&sender);
    },
        ui::ControlEventTouchUpInside);
    m_enterButton = enter;
    addSubview(enter);
}

void LeadScrollView::buttonClick(ui::Button& button)
{
    setContentOffset({ ui::Screen::mainBounds().width() * double(button.tag()), 0 }, true);
}

void LeadScrollView::hiddenScroller(ui::Object*)
{
    // Hiding does not animate: both vanish at once, and the view stays in its superview.
    std::weak_ptr<LeadScrollView> weak = sharedFromThis<LeadScrollView>();
    ui::View::animateWithDuration(
        2.0, [weak] {
        if (auto self = weak.lock()) {
            self->setHidden(true);
            if (self->m_guideView)
                self->m_guideView->setHidden(true);
        } }, [](bool) {});
}

void LeadScrollView::scrollViewDidScroll(ui::ScrollView& scrollView)
{
    base::log(pointText(scrollView.contentOffset()) + "---" + rectText(scrollView.frame()));
    if (!m_guideView)
        return;
    // Before the view has a width there is no page to tell: leave the dots as they are.
    const double width = scrollView.frame().width();
    if (!(width > 0))
        return;
    const double page = std::trunc(scrollView.contentOffset().x / width);
    if (page < double(std::numeric_limits<std::int64_t>::min()) || page > double(std::numeric_limits<std::int64_t>::max()))
        return;
    m_guideView->setCurrentPage(std::int64_t(page));
}
