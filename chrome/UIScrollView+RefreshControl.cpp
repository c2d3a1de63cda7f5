#include "chrome/UIScrollView+RefreshControl.h"

#include <map>

namespace {

struct TopControl {
    std::function<void()> block;
    RefreshControlPullType pullType;
    RefreshControlStatusType statusType;
    bool refreshing { false };
    std::weak_ptr<ui::Object> owner;
};

// The control of each scroll view; an entry whose scroll view has gone counts as absent.
std::map<const ui::ScrollView*, TopControl>& controls()
{
    static std::map<const ui::ScrollView*, TopControl> map;
    return map;
}

TopControl* controlOf(ui::ScrollView& scrollView)
{
    auto it = controls().find(&scrollView);
    if (it == controls().end())
        return nullptr;
    if (it->second.owner.expired()) {
        controls().erase(it);
        return nullptr;
    }
    return &it->second;
}

} // namespace

void UIScrollViewRefreshControl::addTopRefreshControlUsingBlock(ui::ScrollView& scrollView, std::function<void()> block, RefreshControlPullType pullType, RefreshControlStatusType statusType)
{
    std::weak_ptr<ui::Object> owner;
    try {
        owner = scrollView.weakFromThis();
    } catch (const std::bad_weak_ptr&) {
    }
    controls()[&scrollView] = TopControl { std::move(block), pullType, statusType, false, owner };
}

void UIScrollViewRefreshControl::topRefreshControlStopRefreshing(ui::ScrollView& scrollView)
{
    if (auto* control = controlOf(scrollView))
        control->refreshing = false;
}

bool UIScrollViewRefreshControl::hasTopRefreshControl(ui::ScrollView& scrollView)
{
    return controlOf(scrollView) != nullptr;
}

bool UIScrollViewRefreshControl::isTopRefreshing(ui::ScrollView& scrollView)
{
    auto* control = controlOf(scrollView);
    return control && control->refreshing;
}

void UIScrollViewRefreshControl::beginTopRefreshing(ui::ScrollView& scrollView)
{
    auto* control = controlOf(scrollView);
    if (!control || control->refreshing)
        return;
    control->refreshing = true;
    if (auto block = control->block)
        block();
}
