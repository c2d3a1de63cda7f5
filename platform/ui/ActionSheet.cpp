/*
 * Shows a sheet of choices as a full-window view that hosts an alert panel in sheet style. The
 * panel's buttons are the other titles in order followed by the cancel title, so a panel index
 * below the count of other titles is that title's index and anything past them means cancel. Both
 * outcomes go through `close`, which clears the visible flag and takes the sheet off its window
 * before the user's callback runs, so each showing calls back at most once.
 */
#include "ui/ActionSheet.h"

#include "ui/AlertPanel.h"
#include "ui/Window.h"

namespace ui {

ActionSheet::ActionSheet(std::optional<std::string> title, std::string cancelTitle, std::vector<std::string> otherTitles, Pressed pressed, Cancelled cancelled)
    : m_title(std::move(title))
    , m_cancelTitle(std::move(cancelTitle))
    , m_otherTitles(std::move(otherTitles))
    , m_pressed(std::move(pressed))
    , m_cancelled(std::move(cancelled))
{
    setBackgroundColor(Color::gray(0, 0.4));
}

void ActionSheet::showInView(View& view)
{
    if (m_visible)
        return;
    // With no window of its own, the view borrows the key window; the local shared pointer holds
    // that window until the sheet is added to it.
    Window* window = view.window();
    std::shared_ptr<Window> key;
    if (!window) {
        key = Window::keyWindow();
        window = key.get();
    }
    if (!window)
        return;
    m_visible = true;
    std::vector<AlertButtonSpec> buttons;
    for (auto& title : m_otherTitles)
        buttons.push_back({ title, AlertAction::Style::Default, true });
    buttons.push_back({ m_cancelTitle, AlertAction::Style::Cancel, true });
    // The panel's tap holds the sheet only weakly, so a tap arriving after the sheet is gone does
    // nothing; `shared_from_this` needs the sheet to be owned by a shared pointer, as `make` does.
    std::weak_ptr<ActionSheet> weak = std::static_pointer_cast<ActionSheet>(shared_from_this());
    size_t others = m_otherTitles.size();
    // A sheet shown again drops the panel from its earlier showing before building a new one.
    if (m_panel)
        m_panel->removeFromSuperview();
    m_panel = std::make_shared<AlertPanelView>(true, m_title, std::nullopt, buttons, std::vector<std::shared_ptr<TextField>> {}, [weak, others](size_t index) {
        auto sheet = weak.lock();
        if (!sheet)
            return;
        if (index < others)
            sheet->pressButtonAtIndex(static_cast<long>(index));
        else
            sheet->cancel();
    });
    addSubview(m_panel);
    // Covering the whole window makes a tap beside the panel land on the sheet itself, whose
    // `touchesEnded` cancels.
    setFrame(window->bounds());
    setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    window->addSubview(std::static_pointer_cast<View>(shared_from_this()));
    setNeedsLayout();
    layoutIfNeeded();
}

void ActionSheet::layoutSubviews()
{
    View::layoutSubviews();
    if (!m_panel)
        return;
    double bottom = 0;
    if (auto* w = window())
        bottom = w->safeAreaInsets().bottom;
    m_panel->place(bounds().size, bottom);
}

void ActionSheet::close()
{
    m_visible = false;
    // Removing the sheet from its window may release the window's reference; `keep` holds the
    // sheet until the removal returns.
    auto keep = shared_from_this();
    removeFromSuperview();
}

bool ActionSheet::pressButtonAtIndex(long index)
{
    // With two other titles only indexes 0 and 1 press; the cancel button's panel index 2 is
    // routed to `cancel` instead.
    if (!m_visible || index < 0 || index >= static_cast<long>(m_otherTitles.size()))
        return false;
    close();
    if (m_pressed)
        m_pressed(*this, index);
    return true;
}

bool ActionSheet::cancel()
{
    if (!m_visible)
        return false;
    close();
    if (m_cancelled)
        m_cancelled(*this);
    return true;
}

} // namespace ui
