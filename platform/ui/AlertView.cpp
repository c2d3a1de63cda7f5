/*
 * Puts up the older alert. The constructor orders the button titles with the cancel title first;
 * show() lists the alert as showing, builds an AlertPanelView whose taps come back through
 * tapButtonAtIndex, and covers the key window's bounds. A tap tells the delegate of the click,
 * then dismissal removes the view, drops it from the list and reports the dismissal.
 */
#include "ui/AlertView.h"

#include "base/Log.h"
#include "ui/AlertPanel.h"
#include "ui/Application.h"
#include "ui/Window.h"

#include <algorithm>

namespace ui {

// Alerts in the order they were shown; each stays listed until it is dismissed.
static std::vector<std::shared_ptr<AlertView>>& showing()
{
    static std::vector<std::shared_ptr<AlertView>> alerts;
    return alerts;
}

AlertView::AlertView(std::optional<std::string> title, std::optional<std::string> message, std::weak_ptr<AlertViewDelegate> delegate,
    std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles)
    : m_title(std::move(title))
    , m_message(std::move(message))
    , m_delegate(std::move(delegate))
{
    // Cancel always takes index 0: a cancel "No" with others {"Yes"} gives {"No", "Yes"}. Without
    // a cancel title the index stays -1.
    if (cancelButtonTitle) {
        m_cancelIndex = 0;
        m_buttonTitles.push_back(*cancelButtonTitle);
    }
    for (auto& other : otherButtonTitles)
        m_buttonTitles.push_back(other);
    setBackgroundColor(Color::gray(0, 0.4));
}

std::string AlertView::buttonTitleAtIndex(long index) const
{
    if (index < 0 || index >= numberOfButtons())
        return {};
    return m_buttonTitles[static_cast<size_t>(index)];
}

void AlertView::show()
{
    if (m_visible)
        return;
    auto self = std::static_pointer_cast<AlertView>(shared_from_this());
    m_visible = true;
    showing().push_back(self);
    std::vector<AlertButtonSpec> buttons;
    for (long i = 0; i < numberOfButtons(); ++i)
        buttons.push_back({ m_buttonTitles[static_cast<size_t>(i)], i == m_cancelIndex ? AlertAction::Style::Cancel : AlertAction::Style::Default, true });
    std::weak_ptr<AlertView> weak = self;
    // The panel holds the alert only weakly, so once the alert is gone a tap does nothing.
    m_panel = std::make_shared<AlertPanelView>(false, m_title, m_message, buttons, std::vector<std::shared_ptr<TextField>> {}, [weak](size_t index) {
        if (auto alert = weak.lock())
            alert->tapButtonAtIndex(static_cast<long>(index));
    });
    addSubview(m_panel);
    auto window = Window::keyWindow();
    if (!window)
        window = Application::shared().delegateWindow();
    if (!window) {
        base::log("alert without a window: " + m_title.value_or("") + " " + m_message.value_or(""));
        return;
    }
    setFrame(window->bounds());
    setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    window->addSubview(self);
    setNeedsLayout();
    layoutIfNeeded();
}

void AlertView::layoutSubviews()
{
    View::layoutSubviews();
    // The panel has no bottom inset here, so it is placed against the alert's full bounds.
    if (auto* panel = dynamic_cast<AlertPanelView*>(m_panel.get()))
        panel->place(bounds().size, 0);
}

bool AlertView::tapButtonAtIndex(long index)
{
    if (!m_visible || index < 0 || index >= numberOfButtons())
        return false;
    // Holds the alert while the delegate runs and dismissal removes it from its window and the
    // list.
    auto keep = shared_from_this();
    if (auto delegate = m_delegate.lock())
        delegate->clickedButtonAtIndex(*this, index);
    dismissWithClickedButtonIndex(index, true);
    return true;
}

void AlertView::dismissWithClickedButtonIndex(long index, bool)
{
    if (!m_visible)
        return;
    // Cleared first, so a dismissal started again from the delegate returns at once.
    m_visible = false;
    auto self = std::static_pointer_cast<AlertView>(shared_from_this());
    removeFromSuperview();
    std::erase(showing(), self);
    if (auto delegate = m_delegate.lock())
        delegate->didDismissWithButtonIndex(*this, index);
}

std::vector<std::shared_ptr<AlertView>> AlertView::visibleAlerts()
{
    return showing();
}

} // namespace ui
