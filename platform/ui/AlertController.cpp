/*
 * Implements alerts and action sheets as a presented controller. `loadView` puts an alert panel in
 * a full-screen backdrop, with one button per action in the order added plus the text fields. The
 * panel's taps, a tap beside an action sheet and the Escape handler all lead to
 * `performActionAtIndex` or `performEscape`. These share one performed flag: the first call marks
 * the controller and later ones return false. Each call resigns the focused field if it is one of
 * this alert's fields, dismisses the controller, then runs the handler.
 */
#include "ui/AlertController.h"

#include "ui/AlertPanel.h"
#include "ui/Device.h"
#include "ui/Window.h"

#include <algorithm>

namespace ui {

AlertController::AlertController(std::optional<std::string> title, std::optional<std::string> message, Style style)
    : m_alertTitle(std::move(title))
    , m_message(std::move(message))
    , m_style(style)
{
    // The view controller's title mirrors the alert title, and is empty when there is none.
    setTitle(m_alertTitle.value_or(""));
}

void AlertController::addAction(std::shared_ptr<AlertAction> action)
{
    // A null action is ignored, so button indexes match only real actions.
    if (action)
        m_actions.push_back(std::move(action));
}

void AlertController::addTextFieldWithConfigurationHandler(const std::function<void(TextField&)>& configure)
{
    // Text fields belong to alerts; an action sheet has none.
    if (m_style != Style::Alert)
        return;
    // The handler configures the field before it joins the list, so the panel sees it already
    // configured.
    auto field = TextField::make();
    if (configure)
        configure(*field);
    m_textFields.push_back(std::move(field));
}

bool AlertController::performAction(const AlertAction& action)
{
    // Matches by identity, not by title: an action with an equal title from another controller is
    // not found.
    auto it = std::find_if(m_actions.begin(), m_actions.end(), [&](auto& a) { return a.get() == &action; });
    if (it == m_actions.end())
        return false;
    return performActionAtIndex(static_cast<size_t>(it - m_actions.begin()));
}

bool AlertController::performActionAtIndex(size_t index)
{
    // A disabled action refuses without setting the flag, so another button can still run
    // afterwards.
    if (m_performed || index >= m_actions.size() || !m_actions[index]->isEnabled())
        return false;
    m_performed = true;
    // Copying the shared pointer keeps the action alive while its handler runs, even if dismissal
    // drops the controller.
    auto action = m_actions[index];
    // `keep` holds the controller through dismissal; it is empty when no shared pointer owns the
    // controller.
    auto keep = weak_from_this().lock();
    // Only a focused field belonging to this alert is resigned; focus elsewhere is left alone.
    if (auto* field = TextField::firstResponder(); field && std::any_of(m_textFields.begin(), m_textFields.end(), [&](auto& f) { return f.get() == field; }))
        field->resignFirstResponder();
    // The controller is off its presenter before the handler runs, so the handler may present.
    dismissViewController(true);
    if (action->m_handler) {
        // The handler is copied so it survives even if the action is changed or released while it
        // runs.
        auto handler = action->m_handler;
        handler(*action);
    }
    return true;
}

bool AlertController::performEscape()
{
    // Without an escape handler nothing is marked, so a button can still be pressed afterwards.
    if (m_performed || !m_escapeHandler)
        return false;
    m_performed = true;
    auto keep = weak_from_this().lock();
    if (auto* field = TextField::firstResponder(); field && std::any_of(m_textFields.begin(), m_textFields.end(), [&](auto& f) { return f.get() == field; }))
        field->resignFirstResponder();
    dismissViewController(true);
    auto handler = m_escapeHandler;
    handler();
    return true;
}

void AlertController::loadView()
{
    auto backdrop = std::make_shared<AlertBackdropView>(Screen::mainBounds());
    std::vector<AlertButtonSpec> buttons;
    for (auto& action : m_actions)
        buttons.push_back({ action->title(), action->style(), action->isEnabled() });
    // `weak` is empty when no shared pointer owns the controller; `shared` tells the callbacks
    // whether to check `weak` before using `self`.
    std::weak_ptr<AlertController> weak = std::static_pointer_cast<AlertController>(weak_from_this().lock());
    AlertController* self = this;
    bool shared = !weak.expired();
    auto panel = std::make_shared<AlertPanelView>(m_style == Style::ActionSheet, m_alertTitle, m_message, buttons, m_textFields,
        [weak, self, shared](size_t index) {
            if (shared && weak.expired())
                return;
            self->performActionAtIndex(index);
        });
    if (m_style == Style::ActionSheet) {
        // A tap beside an action sheet is its cancel action.
        backdrop->onTapOutside = [weak, self, shared] {
            if (shared && weak.expired())
                return;
            // The first Cancel-style action runs; with none, the tap does nothing.
            for (size_t i = 0; i < self->m_actions.size(); ++i) {
                if (self->m_actions[i]->style() == AlertAction::Style::Cancel) {
                    self->performActionAtIndex(i);
                    return;
                }
            }
        };
    }
    // The panel gets an escape handler only when one has been set by the time the view loads.
    if (m_escapeHandler) {
        panel->setEscapeHandler([weak, self, shared] {
            if (shared && weak.expired())
                return;
            self->performEscape();
        });
    }
    backdrop->addSubview(panel);
    m_view = backdrop;
    // The first text field takes focus as the alert appears.
    if (!m_textFields.empty())
        m_textFields.front()->becomeFirstResponder();
}

void AlertController::viewWillLayoutSubviews()
{
    // Places the panel for the current backdrop size and safe-area inset.
    if (m_view)
        placeAlertPanelInBackdrop(*m_view);
}

} // namespace ui
