#pragma once

// A sheet of choices shown on a view: a title, a list of other titles and a cancel title. It
// calls back with the index of the pressed button (the other titles counted from 0 in their
// order) or calls the cancel callback; one sheet keeps its callbacks while it is on screen.
#include "ui/View.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class AlertPanelView;

class ActionSheet : public View {
public:
    using Pressed = std::function<void(ActionSheet&, long index)>;
    using Cancelled = std::function<void(ActionSheet&)>;

    ActionSheet(std::optional<std::string> title, std::string cancelTitle, std::vector<std::string> otherTitles, Pressed pressed, Cancelled cancelled);
    static std::shared_ptr<ActionSheet> make(std::optional<std::string> title, std::string cancelTitle, std::vector<std::string> otherTitles,
        Pressed pressed, Cancelled cancelled = {})
    {
        return std::make_shared<ActionSheet>(std::move(title), std::move(cancelTitle), std::move(otherTitles), std::move(pressed), std::move(cancelled));
    }
    const char* className() const override { return "ActionSheet"; }

    const std::optional<std::string>& title() const { return m_title; }
    const std::string& cancelTitle() const { return m_cancelTitle; }
    const std::vector<std::string>& otherTitles() const { return m_otherTitles; }

    // Shows the sheet over the window of the view (the key window when the view has none).
    void showInView(View&);
    bool isVisible() const { return m_visible; }
    // What a tap does: index 0... for the other titles; cancel() for the cancel button or a
    // tap beside the sheet. False when the sheet is not showing or the index is out of range.
    bool pressButtonAtIndex(long index);
    bool cancel();

    void layoutSubviews() override;
    bool handlesTouches() const override { return true; }
    void touchesEnded(Point) override { cancel(); }

private:
    void close();

    std::optional<std::string> m_title;
    std::string m_cancelTitle;
    std::vector<std::string> m_otherTitles;
    Pressed m_pressed;
    Cancelled m_cancelled;
    bool m_visible { false };
    std::shared_ptr<AlertPanelView> m_panel;
};

} // namespace ui
