/*
 * Implements the pull-to-refresh state machine shared by the top and bottom controls. The control
 * finds its scroll view when it is added to one, watches that view's content offset (and, for the
 * bottom kind, its content size), and turns each change into a pull value that moves it through
 * Pulling and OverThreshold. A drag released over the threshold records the inset, widens it in
 * startRefreshing and calls the begin block. stopRefreshingWithHintText later puts back the
 * recorded inset and returns to Hidden, while a failure leaves the state at Refreshing and enables
 * taps that call resumeRefreshing. Virtual hooks let each kind choose the pull's origin, the
 * frame, the stop timing and which inset edge is restored.
 */
#include "chrome/RefreshControl.h"

#include "chrome/Arrow.h"
#include "chrome/Indicator.h"
#include "ui/Device.h"
#include "ui/Label.h"

#include <algorithm>

namespace {

constexpr double startDuration = 0.3;
constexpr double stopDuration = 0.5;
constexpr double hintDelay = 1.0;
constexpr unsigned animationOptions = ui::AnimationOptionAllowUserInteraction | ui::AnimationOptionBeginFromCurrentState;
const ui::Color lightGrayColor = ui::Color::gray(2.0 / 3);
// The preferred font of the footnote text style.
const ui::Font footnoteFont = ui::Font::systemFont(13);

} // namespace

// Base.

RefreshControl::RefreshControl() = default;

RefreshControl::~RefreshControl()
{
    if (auto scrollView = m_superScrollView.lock(); scrollView && m_offsetToken)
        scrollView->removeContentOffsetObserver(m_offsetToken);
}

void RefreshControl::init()
{
    // Text only is the default, so the arrow is removed in settingStatusType unless the owner
    // picks another status type. Taps stay off until a failure turns them on.
    setAutoresizingMask(FlexibleWidth);
    m_statusType = static_cast<long>(RefreshControlStatusType::TextOnly);
    setUserInteractionEnabled(false);
    // shared_from_this needs the control to be owned by a shared_ptr already, which is why make()
    // calls init only after make_shared. The handler holds only a weak reference, so it does
    // nothing once the control is gone.
    std::weak_ptr<RefreshControl> weak = std::static_pointer_cast<RefreshControl>(shared_from_this());
    addHandler([weak](ui::Control& sender) {
        if (auto self = weak.lock())
            self->handleTouchEvent(sender);
    },
        ui::ControlEventTouchUpInside);
    // Each getter builds its view on first call, so these three calls create the parts and add
    // them once.
    addSubview(statusLabel());
    addSubview(indicator());
    addSubview(arrow());
}

std::shared_ptr<ui::Label> RefreshControl::statusLabel()
{
    if (!m_statusLabel) {
        m_statusLabel = ui::Label::make();
        m_statusLabel->setFont(footnoteFont);
        m_statusLabel->setTextColor(lightGrayColor);
        m_statusLabel->setTextAlignment(ui::TextAlignment::Center);
        m_statusLabel->setAutoresizingMask(FlexibleWidth);
    }
    return m_statusLabel;
}

std::shared_ptr<Indicator> RefreshControl::indicator()
{
    if (!m_indicator) {
        m_indicator = Indicator::make();
        m_indicator->setHidden(true);
        m_indicator->setAutoresizingMask(FlexibleLeftMargin | FlexibleRightMargin);
    }
    return m_indicator;
}

std::shared_ptr<Arrow> RefreshControl::arrow()
{
    if (!m_arrow) {
        m_arrow = Arrow::make();
        // No autoresizing: settingArrowFrames places the arrow itself on every layout.
        m_arrow->setAutoresizingMask(0);
    }
    return m_arrow;
}

// Placement.

void RefreshControl::willMoveToSuperview(ui::View* newSuperview)
{
    // Observation must end before the weak pointer is reset, since stopObserving needs the old
    // scroll view to remove its token. A superview that is not a scroll view, or none, leaves the
    // control unattached, and most methods then return early.
    stopObserving();
    m_superScrollView.reset();
    if (auto* scrollView = dynamic_cast<ui::ScrollView*>(newSuperview)) {
        m_superScrollView = std::static_pointer_cast<ui::ScrollView>(scrollView->shared_from_this());
        observeSuperview(*scrollView);
    }
}

void RefreshControl::observeSuperview(ui::ScrollView& scrollView)
{
    std::weak_ptr<RefreshControl> weak = std::static_pointer_cast<RefreshControl>(shared_from_this());
    m_offsetToken = scrollView.addContentOffsetObserver([weak](ui::Point, ui::Point) {
        if (auto self = weak.lock())
            self->observeValueForKeyPath("contentOffset");
    });
}

void RefreshControl::stopObserving()
{
    // Only an observation that was made is removed.
    if (auto scrollView = m_superScrollView.lock(); scrollView && m_offsetToken)
        scrollView->removeContentOffsetObserver(m_offsetToken);
    // The token is cleared even when the scroll view is already gone, so a later stop never
    // removes a stale token.
    m_offsetToken = 0;
}

void RefreshControl::didMoveToSuperview()
{
    settingFrames();
    settingStatusType();
}

// Frames.

void RefreshControl::settingFrames()
{
    if (!superScrollView())
        return;
    auto label = statusLabel();
    label->setBounds(bounds());
    label->setCenter(bounds().center());
    auto spinner = indicator();
    spinner->setBounds({ 0, 0, partSide, partSide });
    spinner->setCenter(bounds().center());
}

void RefreshControl::settingStatusType()
{
    if (m_statusType == static_cast<long>(RefreshControlStatusType::TextOnly)) {
        // The arrow is taken out of the view tree, not just hidden.
        arrow()->removeFromSuperview();
    } else if (m_statusType == static_cast<long>(RefreshControlStatusType::ArrowOnly)) {
        // With the three texts cleared, statusTextMaxBoundingLength returns 0 and the arrow sits
        // at the centre.
        m_pullToRefreshing.clear();
        m_pullReleaseToRefreshing.clear();
        m_pullRefreshing.clear();
        settingArrowFrames();
    } else {
        settingArrowFrames();
    }
}

void RefreshControl::settingArrowFrames()
{
    auto arrowView = arrow();
    // A turned arrow keeps its turn: only its size and place change.
    arrowView->setBounds({ 0, 0, partSide, partSide });
    ui::Point center = bounds().center();
    // The arrow moves left of the widest state text, with a gap of half its side. Example: centre
    // x 160, widest text 52 gives x = 160 - 26 - 20 = 114, so the arrow ends at 124 and the text
    // starts at 134.
    if (const double width = statusTextMaxBoundingLength(); width > 0)
        center.x -= width / 2 + partSide;
    arrowView->setCenter(center);
}

double RefreshControl::statusTextMaxBoundingLength()
{
    return std::max({ statusButtonTitleBoundingLengthForText(m_pullRefreshing), statusButtonTitleBoundingLengthForText(m_pullReleaseToRefreshing),
        statusButtonTitleBoundingLengthForText(m_pullToRefreshing) });
}

double RefreshControl::statusButtonTitleBoundingLengthForText(const std::string& text)
{
    // An empty text takes no room, so the arrow stays centred when every text is empty.
    if (text.empty())
        return 0;
    // Measured in the label's font, cut to the label's width as the last line is truncated.
    const double width = ui::TextMeasurer::measureText(text, statusLabel()->font()).width;
    return std::min(width, statusLabel()->bounds().width());
}

void RefreshControl::layoutSubviews()
{
    ui::Control::layoutSubviews();
    // The inset is recorded on the first layout that has a scroll view. scrollViewDidEndDragging
    // refreshes the record just before each refresh widens the inset.
    if (!m_initInset) {
        if (auto scrollView = superScrollView()) {
            m_scrollViewInsetRecord = scrollView->contentInset();
            m_initInset = true;
        }
    }
    settingArrowFrames();
}

// Observation.

void RefreshControl::observeValueForKeyPath(const std::string& keyPath)
{
    if (keyPath != "contentOffset")
        return;
    auto scrollView = superScrollView();
    if (!scrollView)
        return;
    // Only the change from dragging to not dragging counts as a release. Updating m_dragging
    // afterwards makes each release handled once.
    if (scrollView->isDragging() != m_dragging) {
        if (!scrollView->isDragging())
            scrollViewDidEndDragging(*scrollView, false);
        m_dragging = scrollView->isDragging();
    }
    scrollViewDidScroll(*scrollView);
}

void RefreshControl::scrollViewDidScroll(ui::ScrollView& scrollView)
{
    // The type's sign makes pulling positive for both kinds. Example, top with origin 0: offset
    // -45 gives pull 45, which is at most 60, so Pulling; offset -75 gives 75, so OverThreshold. A
    // pull below the origin changes nothing.
    const double pull = scrollView.contentOffset().y * double(m_type);
    const double origin = properVerticalPullValue();
    if (pull < origin || m_state == Refreshing)
        return;
    setRefreshControlState(pull <= origin + threshold ? Pulling : OverThreshold);
}

void RefreshControl::scrollViewDidEndDragging(ui::ScrollView& scrollView, bool)
{
    // In failure mode, releasing a new drag retries the refresh instead of starting another.
    if (m_state == Refreshing && m_refreshFailure) {
        resumeRefreshing();
        return;
    }
    if (m_state != OverThreshold)
        return;
    m_scrollViewInsetRecord = scrollView.contentInset();
    // Refreshing from now, though it still looks over the threshold until the inset is open.
    m_state = Refreshing;
    std::weak_ptr<RefreshControl> weak = std::static_pointer_cast<RefreshControl>(shared_from_this());
    startRefreshing([weak] {
        if (auto self = weak.lock())
            self->adaptStateRefreshing();
    });
}

// Refreshing.

void RefreshControl::startRefreshing()
{
    // Runs the same inset animation and begin block; the state is left as it is.
    startRefreshing([] {});
}

void RefreshControl::startRefreshing(std::function<void()> completion)
{
    auto scrollView = superScrollView();
    if (!scrollView)
        return;
    // The content height is recorded so the stop can measure how much the content grew.
    m_scrollViewContentSizeRecord = scrollView->contentSize();
    const ui::EdgeInsets record = m_scrollViewInsetRecord;
    const long type = m_type;
    const double over = scrollViewOverViewHeight();
    std::weak_ptr<ui::ScrollView> weakScrollView = scrollView;
    std::weak_ptr<RefreshControl> weak = std::static_pointer_cast<RefreshControl>(shared_from_this());
    animateWithDuration(
        startDuration, 0, animationOptions, [weakScrollView, record, type, over] {
        auto scrollView = weakScrollView.lock();
        if (!scrollView)
            return;
        ui::EdgeInsets inset = scrollView->contentInset();
        if (type == static_cast<long>(RefreshControlType::Top)) {
            inset.top = record.top + threshold;
            scrollView->setContentInset(inset);
            // Offsetting by the whole widened inset brings the top control fully into view.
            scrollView->setContentOffset({ 0, -(record.top + threshold) });
        } else {
            // Short content adds the missing height. Example: frame 600, recorded insets 0,
            // content 400 gives over -200, so the bottom inset becomes 0 + 60 + 200 = 260 and the
            // view scrolls to 660, the end of a control placed at 600.
            inset.bottom = record.bottom + threshold + (over < 0 ? -over : 0);
            scrollView->setContentInset(inset);
        } }, [weak, completion](bool) {
        auto self = weak.lock();
        if (!self)
            return;
        if (self->m_begainRefreshing) {
            // A copy is called, so a block that sets a new begin block does not destroy the one
            // that is running.
            auto block = self->m_begainRefreshing;
            block();
        }
        if (completion)
            completion(); });
}

void RefreshControl::stopTiming(double growth, bool hinted, double& duration, double& delay)
{
    auto scrollView = superScrollView();
    // Growth is only acted on when the recorded content was taller than the view. The offset moves
    // down by the growth at once, with no animation or hint delay.
    if (growth >= threshold && scrollView && m_scrollViewContentSizeRecord.height > scrollView->bounds().height()) {
        // The content grew under the control: show the new part where the control was.
        ui::Point offset = scrollView->contentOffset();
        offset.y += growth;
        scrollView->setContentOffset(offset);
        duration = 0;
        delay = 0;
        return;
    }
    duration = stopDuration;
    // A hint keeps the control open for one second so the text can be read.
    delay = hinted ? hintDelay : 0;
}

ui::EdgeInsets RefreshControl::restoredInset(ui::EdgeInsets present) const
{
    present.top = m_scrollViewInsetRecord.top;
    return present;
}

void RefreshControl::stopRefreshingWithHintText(std::optional<std::string> hint)
{
    auto scrollView = superScrollView();
    if (!scrollView)
        return;
    // A stop also ends a failure: the control is no longer tappable.
    m_refreshFailure = false;
    setUserInteractionEnabled(false);

    // Growth is the content height now minus the height recorded when the refresh started.
    const double growth = scrollView->contentSize().height - m_scrollViewContentSizeRecord.height;
    double duration = 0, delay = 0;
    stopTiming(growth, hint.has_value(), duration, delay);
    if (hint) {
        statusLabel()->setText(*hint);
        indicator()->setHidden(true);
        arrow()->setHidden(true);
    }
    std::weak_ptr<ui::ScrollView> weakScrollView = scrollView;
    std::weak_ptr<RefreshControl> weak = std::static_pointer_cast<RefreshControl>(shared_from_this());
    animateWithDuration(
        duration, delay, animationOptions, [weakScrollView, weak] {
        auto scrollView = weakScrollView.lock();
        auto self = weak.lock();
        if (scrollView && self)
            scrollView->setContentInset(self->restoredInset(scrollView->contentInset())); }, [weak](bool) {
        auto self = weak.lock();
        if (!self)
            return;
        // setRefreshControlState(Hidden) shows the arrow again and stops the spinner. It does
        // nothing if the state is already Hidden.
        self->setRefreshControlState(Hidden);
        self->removeBackgroundView();
        if (self->m_endRefreshing) {
            auto block = self->m_endRefreshing;
            block();
        } });
}

void RefreshControl::refreshFailureWithHintText(std::optional<std::string> hint)
{
    // The state stays Refreshing. Taps are turned on so that handleTouchEvent can retry, and a
    // missing hint shows the configured failure text.
    m_refreshFailure = true;
    setUserInteractionEnabled(true);
    indicator()->stopAnimation();
    indicator()->setHidden(true);
    statusLabel()->setText(hint ? *hint : m_refreshingFailureHintText);
}

void RefreshControl::handleTouchEvent(ui::Control&)
{
    // An owner's tap block replaces the default retry entirely.
    if (m_touchUpInsideEvent) {
        auto block = m_touchUpInsideEvent;
        block(*this);
        return;
    }
    resumeRefreshing();
}

void RefreshControl::resumeRefreshing()
{
    // The state is not changed: the control is still Refreshing, now spinning again, and taps are
    // turned off until the next failure.
    m_refreshFailure = false;
    indicator()->setHidden(false);
    indicator()->startAnimation();
    statusLabel()->setText({});
    if (m_begainRefreshing) {
        auto block = m_begainRefreshing;
        block();
    }
    setUserInteractionEnabled(false);
}

// States.

void RefreshControl::setRefreshControlState(long state)
{
    // A number outside the four states is kept and shows nothing new.
    if (state == m_state)
        return;
    // Only a change of state reaches the adapt methods below.
    m_state = static_cast<State>(state);
    switch (m_state) {
    case Hidden:
        adaptStateHidden();
        break;
    case Pulling:
        adaptStatePulling();
        break;
    case OverThreshold:
        adaptStateOveredThreshold();
        break;
    case Refreshing:
        adaptStateRefreshing();
        break;
    }
}

void RefreshControl::adaptStateHidden()
{
    arrow()->setHidden(false);
    indicator()->stopAnimation();
    indicator()->setHidden(true);
}

void RefreshControl::adaptStatePulling()
{
    statusLabel()->setText(m_pullToRefreshing);
    arrow()->setHidden(false);
    // The two kinds turn the arrow in opposite states, Pulling here and OverThreshold below.
    if (isTop())
        arrow()->rotation();
    else
        arrow()->identity();
}

void RefreshControl::adaptStateOveredThreshold()
{
    statusLabel()->setText(m_pullReleaseToRefreshing);
    arrow()->setHidden(false);
    if (isTop())
        arrow()->identity();
    else
        arrow()->rotation();
}

void RefreshControl::adaptStateRefreshing()
{
    statusLabel()->setText({});
    arrow()->setHidden(true);
    indicator()->setHidden(false);
    indicator()->startAnimation();
}

// Top.

std::shared_ptr<TopRefreshControl> TopRefreshControl::make()
{
    auto control = std::make_shared<TopRefreshControl>();
    // init runs only now, once the control is owned by a shared_ptr.
    control->init();
    return control;
}

TopRefreshControl::TopRefreshControl() = default;

void TopRefreshControl::init()
{
    RefreshControl::init();
    setRefreshControlType(static_cast<long>(RefreshControlType::Top));
    setPullToRefreshing("下拉刷新");
    setPullReleaseToRefreshing("松开刷新");
    setPullRefreshing("刷新中...");
    setRefreshingFailureHintText("刷新失败，请点击重新刷新！");
}

double TopRefreshControl::properVerticalPullValue() const
{
    auto scrollView = superScrollView();
    // With the Pull type the origin is the top inset. Example: inset 64 and offset -100 give pull
    // 100, which is at most 124, so Pulling.
    if (pullsFromInset() && scrollView)
        return scrollView->contentInset().top;
    return 0;
}

void TopRefreshControl::settingFrames()
{
    auto scrollView = superScrollView();
    if (!scrollView)
        return;
    // The control sits just above the content, spanning y -60 to 0, as wide as the scroll view.
    setFrame({ 0, -controlHeight, scrollView->bounds().width(), controlHeight });
    RefreshControl::settingFrames();
}

void TopRefreshControl::layoutSubviews()
{
    RefreshControl::layoutSubviews();
    if (m_backgroundView) {
        const ui::Size size = m_backgroundView->bounds().size;
        // Once in the scroll view, the background view's bottom edge lies at the content's top,
        // where the control ends too.
        m_backgroundView->setFrame({ 0, -size.height, size.width, size.height });
    }
}

void TopRefreshControl::scrollViewDidScroll(ui::ScrollView& scrollView)
{
    RefreshControl::scrollViewDidScroll(scrollView);
    if (!m_backgroundView)
        return;
    m_backgroundView->setHidden(false);
    if (!m_alreadyAddedBackgroundView) {
        // The background view is inserted behind all other subviews, once, on the first scroll
        // after it is set.
        scrollView.insertSubview(m_backgroundView, 0);
        m_alreadyAddedBackgroundView = true;
    }
}

void TopRefreshControl::removeBackgroundView()
{
    // The background view is hidden but stays in the scroll view, so the next scroll only shows it
    // again.
    if (m_alreadyAddedBackgroundView && m_backgroundView)
        m_backgroundView->setHidden(true);
}

// Bottom.

std::shared_ptr<BottomRefreshControl> BottomRefreshControl::make()
{
    auto control = std::make_shared<BottomRefreshControl>();
    control->init();
    return control;
}

BottomRefreshControl::BottomRefreshControl() = default;

BottomRefreshControl::~BottomRefreshControl()
{
    // The base destructor then removes the offset observation.
    if (auto scrollView = m_superScrollView.lock(); scrollView && m_sizeToken)
        scrollView->removeContentSizeObserver(m_sizeToken);
}

void BottomRefreshControl::init()
{
    RefreshControl::init();
    setRefreshControlType(static_cast<long>(RefreshControlType::Bottom));
    setPullToRefreshing("上拉加载更多");
    setPullReleaseToRefreshing("松开加载");
    setPullRefreshing("加载中...");
    setRefreshingFailureHintText("加载失败，请点击重新加载！");
}

void BottomRefreshControl::observeSuperview(ui::ScrollView& scrollView)
{
    RefreshControl::observeSuperview(scrollView);
    std::weak_ptr<BottomRefreshControl> weak = std::static_pointer_cast<BottomRefreshControl>(shared_from_this());
    // Watching the content size lets the control follow the content's end when rows are added.
    m_sizeToken = scrollView.addContentSizeObserver([weak](ui::Size) {
        if (auto self = weak.lock())
            self->observeValueForKeyPath("contentSize");
    });
}

void BottomRefreshControl::stopObserving()
{
    if (auto scrollView = m_superScrollView.lock(); scrollView && m_sizeToken)
        scrollView->removeContentSizeObserver(m_sizeToken);
    m_sizeToken = 0;
    RefreshControl::stopObserving();
}

void BottomRefreshControl::observeValueForKeyPath(const std::string& keyPath)
{
    RefreshControl::observeValueForKeyPath(keyPath);
    // The base ignores "contentSize"; both keys re-place the frame here.
    if (keyPath == "contentOffset" || keyPath == "contentSize")
        settingFrames();
}

double BottomRefreshControl::scrollViewOverViewHeight() const
{
    auto scrollView = superScrollView();
    if (!scrollView)
        return 0;
    const ui::EdgeInsets record = scrollViewInsetRecord();
    // The content height minus the visible height (the frame less the recorded vertical insets).
    // Example: frame 600, insets 64 and 0, content 1000 gives 1000 - 536 = 464.
    return scrollView->contentSize().height - (scrollView->frame().height() - (record.top + record.bottom));
}

double BottomRefreshControl::properVerticalPullValue() const
{
    const double over = scrollViewOverViewHeight();
    const ui::EdgeInsets record = scrollViewInsetRecord();
    if (over > 0)
        return over - record.top - (pullsFromInset() ? 0 : threshold);
    // Content no taller than the visible area: the origin is the resting offset, with the
    // content's top at the inset.
    return -record.top;
}

void BottomRefreshControl::settingFrames()
{
    auto scrollView = superScrollView();
    if (!scrollView)
        return;
    const ui::EdgeInsets record = scrollViewInsetRecord();
    // The control goes under the content, or under the visible area when the content is shorter.
    // In the start example that is max(400, 600) = 600.
    const double y = std::max(scrollView->contentSize().height, scrollView->frame().height() - (record.top + record.bottom));
    setFrame({ 0, y, scrollView->frame().width(), controlHeight });
    RefreshControl::settingFrames();
}

void BottomRefreshControl::stopTiming(double growth, bool hinted, double& duration, double& delay)
{
    auto scrollView = superScrollView();
    // Growth counts only when the new content plus 60 is taller than the screen. The stop then
    // runs at once, without the hint delay, and leaves the offset alone.
    const bool grown = scrollView && growth >= threshold && scrollView->contentSize().height + threshold > ui::Screen::mainBounds().height();
    duration = grown ? 0 : stopDuration;
    delay = hinted && !grown ? hintDelay : 0;
}

ui::EdgeInsets BottomRefreshControl::restoredInset(ui::EdgeInsets present) const
{
    // Only the bottom edge goes back to its record; the top inset is kept as it is now.
    present.bottom = scrollViewInsetRecord().bottom;
    return present;
}
