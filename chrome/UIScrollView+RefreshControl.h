#pragma once

// The scroll view's top pull-to-refresh control: adding one with its begin block, and ending
// its refreshing state. The control lives with the scroll view.
#include "ui/ScrollView.h"

#include <functional>

enum class RefreshControlPullType { Normal = 0, Pull = 1 };
enum class RefreshControlStatusType { Text = 0, Arrow = 1 };

struct UIScrollViewRefreshControl {
    // addTopRefreshControlUsingBlock:refreshControlPullType:refreshControlStatusType:
    static void addTopRefreshControlUsingBlock(ui::ScrollView&, std::function<void()> block, RefreshControlPullType, RefreshControlStatusType);
    // topRefreshControlStopRefreshing
    static void topRefreshControlStopRefreshing(ui::ScrollView&);

    // What the scroll view holds (tests and the control itself).
    static bool hasTopRefreshControl(ui::ScrollView&);
    static bool isTopRefreshing(ui::ScrollView&);
    // The user pulled far enough: the control refreshes and runs its begin block.
    static void beginTopRefreshing(ui::ScrollView&);
};
