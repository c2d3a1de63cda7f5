#pragma once

// The scroll view's pull-to-refresh controls: at most one top and one bottom control per
// scroll view, added, driven and removed only here. The two slots hold their controls weakly
// (the scroll view owns a control as its subview): a control that has gone, or that left its
// scroll view by another road, is no longer found. Operations on a missing control do nothing;
// readings of one give nothing, and a state reading gives 0.
#include "chrome/RefreshControl.h"
#include "ui/ScrollView.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

struct UIScrollViewRefreshControl {
    using Block = std::function<void()>;
    using TouchBlock = std::function<void(RefreshControl&)>;

    // Top control.
    static void addTopRefreshControlUsingBlock(ui::ScrollView&, Block);
    static void addTopRefreshControlUsingBlock(ui::ScrollView&, Block, RefreshControlPullType, RefreshControlStatusType);
    static void topRefreshControlStopRefreshing(ui::ScrollView&);
    static void topRefreshControlStopRefreshingWithHintText(ui::ScrollView&, std::optional<std::string> hint);
    static void removeTopRefreshControl(ui::ScrollView&);
    static void topRefreshControlRefreshFailureWithHintText(ui::ScrollView&, std::optional<std::string> hint);
    static void addTouchUpInsideEventForTopRefreshControlUsingBlock(ui::ScrollView&, TouchBlock);
    static void topRefreshControlResumeRefreshing(ui::ScrollView&);
    static void topRefreshControlStartInitializeRefreshing(ui::ScrollView&);
    static long topRefreshControlState(ui::ScrollView&);
    static void addTopRefreshControlBackgroundView(ui::ScrollView&, std::shared_ptr<ui::View>);

    // Bottom control.
    static void addBottomRefreshControlUsingBlock(ui::ScrollView&, Block);
    static void addBottomRefreshControlUsingBlock(ui::ScrollView&, Block, RefreshControlPullType, RefreshControlStatusType);
    static void bottomRefreshControlStopRefreshing(ui::ScrollView&);
    static void bottomRefreshControlStopRefreshingWithHintText(ui::ScrollView&, std::optional<std::string> hint);
    static void removeBottomRefreshControl(ui::ScrollView&);
    static void bottomRefreshControlRefreshFailureWithHintText(ui::ScrollView&, std::optional<std::string> hint);
    static void addTouchUpInsideEventForBottomRefreshControlUsingBlock(ui::ScrollView&, TouchBlock);
    static void bottomRefreshControlResumeRefreshing(ui::ScrollView&);
    static long bottomRefreshControlState(ui::ScrollView&);

    // The slots.
    static std::shared_ptr<TopRefreshControl> topRefreshControl(ui::ScrollView&);
    static void setTopRefreshControl(ui::ScrollView&, std::shared_ptr<TopRefreshControl>);
    static std::shared_ptr<BottomRefreshControl> bottomRefreshControl(ui::ScrollView&);
    static void setBottomRefreshControl(ui::ScrollView&, std::shared_ptr<BottomRefreshControl>);

    // Texts and colours of the controls. Texts are strings (empty for none); the colour
    // writers reach both controls, top first, and the readers the top one only.
    static std::optional<std::string> topRefreshControlPullToRefreshingText(ui::ScrollView&);
    static void setTopRefreshControlPullToRefreshingText(ui::ScrollView&, std::string);
    static std::optional<std::string> topRefreshControlPullReleaseToRefreshingText(ui::ScrollView&);
    static void setTopRefreshControlPullReleaseToRefreshingText(ui::ScrollView&, std::string);
    static std::optional<std::string> topRefreshControlpullRefreshingText(ui::ScrollView&);
    static void setTopRefreshControlpullRefreshingText(ui::ScrollView&, std::string);
    static std::optional<std::string> bottomRefreshControlPullToRefreshingText(ui::ScrollView&);
    static void setBottomRefreshControlPullToRefreshingText(ui::ScrollView&, std::string);
    static std::optional<std::string> bottomRefreshControlPullReleaseToRefreshingText(ui::ScrollView&);
    static void setBottomRefreshControlPullReleaseToRefreshingText(ui::ScrollView&, std::string);
    static std::optional<std::string> bottomRefreshControlpullRefreshingText(ui::ScrollView&);
    static void setBottomRefreshControlpullRefreshingText(ui::ScrollView&, std::string);
    static ui::OptionalColor statusTextColor(ui::ScrollView&);
    static void setStatusTextColor(ui::ScrollView&, ui::Color);
    static ui::OptionalColor loadingCircleColor(ui::ScrollView&);
    static void setLoadingCircleColor(ui::ScrollView&, ui::Color);
    static ui::OptionalColor arrowColor(ui::ScrollView&);
    static void setArrowColor(ui::ScrollView&, ui::Color);

    // What the scroll view holds (tests and the pages).
    static bool hasTopRefreshControl(ui::ScrollView& scrollView) { return topRefreshControl(scrollView) != nullptr; }
    static bool isTopRefreshing(ui::ScrollView& scrollView) { return topRefreshControlState(scrollView) == RefreshControl::Refreshing; }
};
