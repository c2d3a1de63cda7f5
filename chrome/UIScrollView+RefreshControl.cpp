/*
 * Attaches at most one top and one bottom refresh control to each scroll view through a static
 * table keyed by the scroll view's address, which holds the view and both controls only weakly.
 * Every public call first goes through slotsOf, which prunes dead entries and makes an entry for a
 * new view, then through present, which forgets a control that is no longer a subview of that
 * scroll view. Adding reuses a present control and only swaps its block; otherwise it makes,
 * configures, records and adds a new one. The other calls forward to the control when it is found
 * and otherwise do nothing, or return nullopt or RefreshControl::Hidden.
 */
#include "chrome/UIScrollView+RefreshControl.h"

#include "chrome/Arrow.h"
#include "chrome/Indicator.h"
#include "ui/Label.h"

#include <map>

namespace {

// The weak scroll view pointer tells whether the entry's address still belongs to a live view, so
// a new view that reuses a dead view's address never inherits its controls.
struct Slots {
    std::weak_ptr<ui::Object> scrollView;
    std::weak_ptr<TopRefreshControl> top;
    std::weak_ptr<BottomRefreshControl> bottom;
};

// The slots of each scroll view, kept beside it; an entry whose scroll view has gone is dropped.
std::map<const ui::ScrollView*, Slots>& slotTable()
{
    // Built on first use and shared by every scroll view in the program.
    static std::map<const ui::ScrollView*, Slots> table;
    return table;
}

// The scroll view must be owned by a shared_ptr: otherwise weak_from_this is empty, the entry
// counts as expired, and the next call erases it with its slots.
Slots& slotsOf(ui::ScrollView& scrollView)
{
    auto& table = slotTable();
    // Sweeps the whole table on every call, so the cost grows with the number of entries.
    std::erase_if(table, [](const auto& entry) { return entry.second.scrollView.expired(); });
    auto& slots = table[&scrollView];
    // A live entry is kept as it is, with its slots; an entry just made by operator[] has an empty
    // weak pointer and is filled with this view and two empty slots.
    if (slots.scrollView.expired())
        slots = Slots { scrollView.weak_from_this(), {}, {} };
    return slots;
}

// The control of a slot while it is still a subview of the scroll view.
template <typename Control>
std::shared_ptr<Control> present(ui::ScrollView& scrollView, std::weak_ptr<Control>& slot)
{
    auto control = slot.lock();
    // A control that was removed, or moved into another view, has its slot cleared, so later calls
    // skip it too; an empty slot gives nullptr.
    if (control && control->superview().get() != &scrollView) {
        slot.reset();
        return nullptr;
    }
    return control;
}

// A control still present is reused, and its pull and status types stay as they were first set;
// only its block is replaced. For example, a second add with different types changes only the
// block.
template <typename Control>
void addControl(ui::ScrollView& scrollView, std::weak_ptr<Control>& slot, std::function<void()> block, RefreshControlPullType pullType, RefreshControlStatusType statusType)
{
    auto control = present(scrollView, slot);
    if (!control) {
        control = Control::make();
        control->setRefreshControlPullType(static_cast<long>(pullType));
        control->setRefreshControlStatusType(static_cast<long>(statusType));
        // The slot is weak, so once the local control goes out of scope, the scroll view's subview
        // list is what keeps the control alive.
        slot = control;
        scrollView.addSubview(control);
    }
    // Runs on both paths, so each add replaces the block of an existing control.
    control->setBegainRefreshing(std::move(block));
}

} // namespace

// Slots.

std::shared_ptr<TopRefreshControl> UIScrollViewRefreshControl::topRefreshControl(ui::ScrollView& scrollView)
{
    return present(scrollView, slotsOf(scrollView).top);
}

void UIScrollViewRefreshControl::setTopRefreshControl(ui::ScrollView& scrollView, std::shared_ptr<TopRefreshControl> control)
{
    // Records the control only, without adding it as a subview; unless it is already in this
    // scroll view, the next lookup finds nothing and clears the slot.
    slotsOf(scrollView).top = control;
}

std::shared_ptr<BottomRefreshControl> UIScrollViewRefreshControl::bottomRefreshControl(ui::ScrollView& scrollView)
{
    return present(scrollView, slotsOf(scrollView).bottom);
}

void UIScrollViewRefreshControl::setBottomRefreshControl(ui::ScrollView& scrollView, std::shared_ptr<BottomRefreshControl> control)
{
    slotsOf(scrollView).bottom = control;
}

// Top.

void UIScrollViewRefreshControl::addTopRefreshControlUsingBlock(ui::ScrollView& scrollView, Block block)
{
    // The short form uses Normal pull and TextOnly status.
    addTopRefreshControlUsingBlock(scrollView, std::move(block), RefreshControlPullType::Normal, RefreshControlStatusType::TextOnly);
}

void UIScrollViewRefreshControl::addTopRefreshControlUsingBlock(ui::ScrollView& scrollView, Block block, RefreshControlPullType pullType, RefreshControlStatusType statusType)
{
    addControl(scrollView, slotsOf(scrollView).top, std::move(block), pullType, statusType);
}

void UIScrollViewRefreshControl::topRefreshControlStopRefreshing(ui::ScrollView& scrollView)
{
    topRefreshControlStopRefreshingWithHintText(scrollView, std::nullopt);
}

void UIScrollViewRefreshControl::topRefreshControlStopRefreshingWithHintText(ui::ScrollView& scrollView, std::optional<std::string> hint)
{
    auto control = topRefreshControl(scrollView);
    // A stop in any state other than Refreshing is ignored, so stopping twice does nothing the
    // second time.
    if (control && control->refreshControlState() == RefreshControl::Refreshing)
        control->stopRefreshingWithHintText(std::move(hint));
}

void UIScrollViewRefreshControl::removeTopRefreshControl(ui::ScrollView& scrollView)
{
    if (auto control = topRefreshControl(scrollView))
        control->removeFromSuperview();
    // The slot is cleared even when no present control was found.
    slotsOf(scrollView).top.reset();
}

void UIScrollViewRefreshControl::topRefreshControlRefreshFailureWithHintText(ui::ScrollView& scrollView, std::optional<std::string> hint)
{
    if (auto control = topRefreshControl(scrollView))
        control->refreshFailureWithHintText(std::move(hint));
}

void UIScrollViewRefreshControl::addTouchUpInsideEventForTopRefreshControlUsingBlock(ui::ScrollView& scrollView, TouchBlock block)
{
    if (auto control = topRefreshControl(scrollView))
        control->setTouchUpInsideEvent(std::move(block));
}

void UIScrollViewRefreshControl::topRefreshControlResumeRefreshing(ui::ScrollView& scrollView)
{
    if (auto control = topRefreshControl(scrollView))
        control->resumeRefreshing();
}

void UIScrollViewRefreshControl::topRefreshControlStartInitializeRefreshing(ui::ScrollView& scrollView)
{
    if (auto control = topRefreshControl(scrollView)) {
        // The state is set to Refreshing before startRefreshing, so a stop issued right after this
        // call is not ignored. There is no bottom counterpart.
        control->setRefreshControlState(RefreshControl::Refreshing);
        control->startRefreshing();
    }
}

long UIScrollViewRefreshControl::topRefreshControlState(ui::ScrollView& scrollView)
{
    auto control = topRefreshControl(scrollView);
    // A missing control reads as Hidden, the same value a hidden control would give.
    return control ? control->refreshControlState() : RefreshControl::Hidden;
}

void UIScrollViewRefreshControl::addTopRefreshControlBackgroundView(ui::ScrollView& scrollView, std::shared_ptr<ui::View> view)
{
    if (auto control = topRefreshControl(scrollView))
        control->setBackgroundView(std::move(view));
}

// Bottom.

void UIScrollViewRefreshControl::addBottomRefreshControlUsingBlock(ui::ScrollView& scrollView, Block block)
{
    // The same defaults as the top form: Normal pull and TextOnly status.
    addBottomRefreshControlUsingBlock(scrollView, std::move(block), RefreshControlPullType::Normal, RefreshControlStatusType::TextOnly);
}

void UIScrollViewRefreshControl::addBottomRefreshControlUsingBlock(ui::ScrollView& scrollView, Block block, RefreshControlPullType pullType, RefreshControlStatusType statusType)
{
    addControl(scrollView, slotsOf(scrollView).bottom, std::move(block), pullType, statusType);
}

void UIScrollViewRefreshControl::bottomRefreshControlStopRefreshing(ui::ScrollView& scrollView)
{
    bottomRefreshControlStopRefreshingWithHintText(scrollView, std::nullopt);
}

void UIScrollViewRefreshControl::bottomRefreshControlStopRefreshingWithHintText(ui::ScrollView& scrollView, std::optional<std::string> hint)
{
    auto control = bottomRefreshControl(scrollView);
    // As for the top control, a stop is ignored unless the state is Refreshing.
    if (control && control->refreshControlState() == RefreshControl::Refreshing)
        control->stopRefreshingWithHintText(std::move(hint));
}

void UIScrollViewRefreshControl::removeBottomRefreshControl(ui::ScrollView& scrollView)
{
    if (auto control = bottomRefreshControl(scrollView))
        control->removeFromSuperview();
    // The slot is cleared even when no present control was found.
    slotsOf(scrollView).bottom.reset();
}

void UIScrollViewRefreshControl::bottomRefreshControlRefreshFailureWithHintText(ui::ScrollView& scrollView, std::optional<std::string> hint)
{
    if (auto control = bottomRefreshControl(scrollView))
        control->refreshFailureWithHintText(std::move(hint));
}

void UIScrollViewRefreshControl::addTouchUpInsideEventForBottomRefreshControlUsingBlock(ui::ScrollView& scrollView, TouchBlock block)
{
    if (auto control = bottomRefreshControl(scrollView))
        control->setTouchUpInsideEvent(std::move(block));
}

void UIScrollViewRefreshControl::bottomRefreshControlResumeRefreshing(ui::ScrollView& scrollView)
{
    if (auto control = bottomRefreshControl(scrollView))
        control->resumeRefreshing();
}

long UIScrollViewRefreshControl::bottomRefreshControlState(ui::ScrollView& scrollView)
{
    auto control = bottomRefreshControl(scrollView);
    // A missing control reads as Hidden.
    return control ? control->refreshControlState() : RefreshControl::Hidden;
}

// Texts.

#define REFRESH_TEXT(Kind, kind, Name, property, setter)                                                           \
    std::optional<std::string> UIScrollViewRefreshControl::kind##RefreshControl##Name(ui::ScrollView& scrollView)  \
    {                                                                                                              \
        auto control = kind##RefreshControl(scrollView);                                                           \
        return control ? std::optional<std::string>(control->property()) : std::nullopt;                           \
    }                                                                                                              \
    void UIScrollViewRefreshControl::set##Kind##RefreshControl##Name(ui::ScrollView& scrollView, std::string text) \
    {                                                                                                              \
        if (auto control = kind##RefreshControl(scrollView))                                                       \
            control->setter(std::move(text));                                                                      \
    }

// Each line expands to a getter that gives nullopt without a control and a setter that does
// nothing without one; the lowercase pull in the third name matches the header's declarations.
REFRESH_TEXT(Top, top, PullToRefreshingText, pullToRefreshing, setPullToRefreshing)
REFRESH_TEXT(Top, top, PullReleaseToRefreshingText, pullReleaseToRefreshing, setPullReleaseToRefreshing)
REFRESH_TEXT(Top, top, pullRefreshingText, pullRefreshing, setPullRefreshing)
REFRESH_TEXT(Bottom, bottom, PullToRefreshingText, pullToRefreshing, setPullToRefreshing)
REFRESH_TEXT(Bottom, bottom, PullReleaseToRefreshingText, pullReleaseToRefreshing, setPullReleaseToRefreshing)
REFRESH_TEXT(Bottom, bottom, pullRefreshingText, pullRefreshing, setPullRefreshing)
#undef REFRESH_TEXT

// Colours: written to both controls, top first; read from the top one.

ui::OptionalColor UIScrollViewRefreshControl::statusTextColor(ui::ScrollView& scrollView)
{
    // Only the top control is read, so a scroll view with only a bottom control reads nullopt even
    // after a setter coloured it.
    auto control = topRefreshControl(scrollView);
    return control ? ui::OptionalColor(control->statusLabel()->textColor()) : std::nullopt;
}

void UIScrollViewRefreshControl::setStatusTextColor(ui::ScrollView& scrollView, ui::Color color)
{
    // Each control is set independently, so whichever controls are present get the colour.
    if (auto control = topRefreshControl(scrollView))
        control->statusLabel()->setTextColor(color);
    if (auto control = bottomRefreshControl(scrollView))
        control->statusLabel()->setTextColor(color);
}

ui::OptionalColor UIScrollViewRefreshControl::loadingCircleColor(ui::ScrollView& scrollView)
{
    auto control = topRefreshControl(scrollView);
    // The indicator's line colour is returned as it is, already optional, so it may be nullopt
    // even when the control exists.
    return control ? control->indicator()->lineColor() : std::nullopt;
}

void UIScrollViewRefreshControl::setLoadingCircleColor(ui::ScrollView& scrollView, ui::Color color)
{
    // Both the top and the bottom indicators get the same line colour, whichever of them are
    // present.
    if (auto control = topRefreshControl(scrollView))
        control->indicator()->setLineColor(color);
    if (auto control = bottomRefreshControl(scrollView))
        control->indicator()->setLineColor(color);
}

ui::OptionalColor UIScrollViewRefreshControl::arrowColor(ui::ScrollView& scrollView)
{
    auto control = topRefreshControl(scrollView);
    // As with the other colours, only the top control's arrow is read.
    return control ? ui::OptionalColor(control->arrow()->color()) : std::nullopt;
}

void UIScrollViewRefreshControl::setArrowColor(ui::ScrollView& scrollView, ui::Color color)
{
    // Both arrows are coloured, top first, if present.
    if (auto control = topRefreshControl(scrollView))
        control->arrow()->setColor(color);
    if (auto control = bottomRefreshControl(scrollView))
        control->arrow()->setColor(color);
}
