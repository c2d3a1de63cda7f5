#pragma once

// The pull-to-refresh control of a scroll view, in two kinds that share one base: the top
// control sits above the content (pull down to refresh), the bottom control below it (pull up
// to load more). It watches the scroll view's content offset, shows a state text and an arrow
// while the user pulls, and when the user lets go more than 60 points past the pull's origin
// it widens the scroll view's inset by 60 points so that it stays in view, spins and calls its
// begin block. The owner ends the refresh with a stop, which restores the inset, or declares a
// failure, which shows a failure text and waits for a tap. Controls are made and driven only
// through the scroll-view extension (UIScrollView+RefreshControl.h).
//
// A stop also ends the failure mode; a missing text counts as empty.
#include "ui/Button.h"
#include "ui/ScrollView.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// Which edge the control serves; also the factor that turns the vertical content offset into
// the pull value. Any other value is kept and takes the bottom branches.
enum class RefreshControlType : long { Top = -1,
    Bottom = 1 };
// The pull's origin: 1 takes the scroll view's top inset (the pages' choice); any other value
// the content's top.
enum class RefreshControlPullType : long { Normal = 0,
    Pull = 1 };
// What the control shows: 0 the arrow and the text (the pages' choice, also named Text), 1 the
// text only, 2 the arrow only.
enum class RefreshControlStatusType : long { ArrowAndText = 0,
    TextOnly = 1,
    ArrowOnly = 2,
    Text = ArrowAndText };

class Arrow;
class Indicator;
namespace ui {
class Label;
}

class RefreshControl : public ui::Control {
public:
    static constexpr double threshold = 60;
    static constexpr double controlHeight = 60;
    static constexpr double partSide = 20;

    // The control's states, in the order a pull goes through them; their numbers are the ones
    // the scroll-view extension reports.
    enum State : long {
        Hidden = 0,
        Pulling = 1,
        OverThreshold = 2,
        Refreshing = 3,
    };

    RefreshControl();
    ~RefreshControl() override;
    // init: the base's steps (a made control calls it once it is shared), then the kind's.
    virtual void init();
    const char* className() const override { return "RefreshControl"; }

    std::shared_ptr<ui::Label> statusLabel();
    std::shared_ptr<Indicator> indicator();
    std::shared_ptr<Arrow> arrow();

    long refreshControlType() const { return m_type; }
    void setRefreshControlType(long type) { m_type = type; }
    long refreshControlPullType() const { return m_pullType; }
    void setRefreshControlPullType(long type) { m_pullType = type; }
    State refreshControlState() const { return m_state; }
    void setRefreshControlState(long state);
    long refreshControlStatusType() const { return m_statusType; }
    void setRefreshControlStatusType(long type) { m_statusType = type; }
    std::shared_ptr<ui::ScrollView> superScrollView() const { return m_superScrollView.lock(); }
    virtual double properVerticalPullValue() const { return 0; }
    virtual double scrollViewOverViewHeight() const { return 0; }

    const std::string& pullToRefreshing() const { return m_pullToRefreshing; }
    void setPullToRefreshing(std::string text) { m_pullToRefreshing = std::move(text); }
    const std::string& pullReleaseToRefreshing() const { return m_pullReleaseToRefreshing; }
    void setPullReleaseToRefreshing(std::string text) { m_pullReleaseToRefreshing = std::move(text); }
    const std::string& pullRefreshing() const { return m_pullRefreshing; }
    void setPullRefreshing(std::string text) { m_pullRefreshing = std::move(text); }
    const std::string& refreshingFailureHintText() const { return m_refreshingFailureHintText; }
    void setRefreshingFailureHintText(std::string text) { m_refreshingFailureHintText = std::move(text); }

    void setBegainRefreshing(std::function<void()> block) { m_begainRefreshing = std::move(block); }
    const std::function<void()>& begainRefreshing() const { return m_begainRefreshing; }
    void setEndRefreshing(std::function<void()> block) { m_endRefreshing = std::move(block); }
    void setTouchUpInsideEvent(std::function<void(RefreshControl&)> block) { m_touchUpInsideEvent = std::move(block); }

    bool isDragging() const { return m_dragging; }
    ui::EdgeInsets scrollViewInsetRecord() const { return m_scrollViewInsetRecord; }
    ui::Size scrollViewContentSizeRecord() const { return m_scrollViewContentSizeRecord; }
    bool hasInitInset() const { return m_initInset; }
    bool isRefreshFailure() const { return m_refreshFailure; }

    void startRefreshing();
    void startRefreshing(std::function<void()> completion);
    void stopRefreshingWithHintText(std::optional<std::string> hint);
    void refreshFailureWithHintText(std::optional<std::string> hint);
    void resumeRefreshing();

    // Callbacks of the observation and of touch-up-inside.
    virtual void observeValueForKeyPath(const std::string& keyPath);
    void handleTouchEvent(ui::Control&);
    virtual void scrollViewDidScroll(ui::ScrollView&);
    void scrollViewDidEndDragging(ui::ScrollView&, bool willDecelerate);

    // Layout steps.
    virtual void settingFrames();
    void settingStatusType();
    void settingArrowFrames();
    double statusTextMaxBoundingLength();
    double statusButtonTitleBoundingLengthForText(const std::string&);

    void adaptStateHidden();
    void adaptStatePulling();
    void adaptStateOveredThreshold();
    void adaptStateRefreshing();
    virtual void removeBackgroundView() { }

    void layoutSubviews() override;

protected:
    void willMoveToSuperview(ui::View* newSuperview) override;
    void didMoveToSuperview() override;
    virtual void observeSuperview(ui::ScrollView&);
    virtual void stopObserving();
    // The stop's duration and delay for this kind, with the hint given or not.
    virtual void stopTiming(double growth, bool hinted, double& duration, double& delay);
    // The inset the stop goes back to, from the present one.
    virtual ui::EdgeInsets restoredInset(ui::EdgeInsets present) const;
    bool isTop() const { return m_type == static_cast<long>(RefreshControlType::Top); }
    bool pullsFromInset() const { return m_pullType == static_cast<long>(RefreshControlPullType::Pull); }

    std::weak_ptr<ui::ScrollView> m_superScrollView;
    size_t m_offsetToken { 0 };

private:
    long m_type { 0 };
    long m_pullType { 0 };
    State m_state { Hidden };
    long m_statusType { static_cast<long>(RefreshControlStatusType::TextOnly) };
    std::string m_pullToRefreshing;
    std::string m_pullReleaseToRefreshing;
    std::string m_pullRefreshing;
    std::string m_refreshingFailureHintText;
    std::function<void()> m_begainRefreshing;
    std::function<void()> m_endRefreshing;
    std::function<void(RefreshControl&)> m_touchUpInsideEvent;
    bool m_dragging { false };
    ui::EdgeInsets m_scrollViewInsetRecord;
    ui::Size m_scrollViewContentSizeRecord;
    bool m_initInset { false };
    bool m_refreshFailure { false };
    std::shared_ptr<ui::Label> m_statusLabel;
    std::shared_ptr<Indicator> m_indicator;
    std::shared_ptr<Arrow> m_arrow;
};

class TopRefreshControl : public RefreshControl {
public:
    static std::shared_ptr<TopRefreshControl> make();
    TopRefreshControl();
    void init() override;
    const char* className() const override { return "TopRefreshControl"; }

    std::shared_ptr<ui::View> backgroundView() const { return m_backgroundView; }
    void setBackgroundView(std::shared_ptr<ui::View> view) { m_backgroundView = std::move(view); }
    bool alreadyAddedBackgroundView() const { return m_alreadyAddedBackgroundView; }

    double properVerticalPullValue() const override;
    void settingFrames() override;
    void layoutSubviews() override;
    void scrollViewDidScroll(ui::ScrollView&) override;
    void removeBackgroundView() override;

private:
    std::shared_ptr<ui::View> m_backgroundView;
    bool m_alreadyAddedBackgroundView { false };
};

class BottomRefreshControl : public RefreshControl {
public:
    static std::shared_ptr<BottomRefreshControl> make();
    BottomRefreshControl();
    void init() override;
    ~BottomRefreshControl() override;
    const char* className() const override { return "BottomRefreshControl"; }

    double properVerticalPullValue() const override;
    double scrollViewOverViewHeight() const override;
    void settingFrames() override;
    void observeValueForKeyPath(const std::string& keyPath) override;

protected:
    void observeSuperview(ui::ScrollView&) override;
    void stopObserving() override;
    void stopTiming(double growth, bool hinted, double& duration, double& delay) override;
    ui::EdgeInsets restoredInset(ui::EdgeInsets present) const override;

private:
    size_t m_sizeToken { 0 };
};
