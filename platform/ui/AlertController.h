#pragma once

// Alerts and action sheets as a presented controller: an optional title and message, actions
// in the order added (default, cancel or destructive style, each with a handler), and, in the
// alert style, text fields. Tapping an action dismisses the controller and runs that action's
// handler; a controller runs at most one handler, once.
#include "ui/TextField.h"
#include "ui/ViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class AlertController;

class AlertAction : public Object {
public:
    enum class Style { Default = 0,
        Cancel = 1,
        Destructive = 2 };
    using Handler = std::function<void(AlertAction&)>;

    AlertAction(std::string title, Style style, Handler handler)
        : m_title(std::move(title))
        , m_style(style)
        , m_handler(std::move(handler))
    {
    }
    // actionWithTitle:style:handler:
    static std::shared_ptr<AlertAction> make(std::string title, Style style, Handler handler = {})
    {
        return std::make_shared<AlertAction>(std::move(title), style, std::move(handler));
    }

    const std::string& title() const { return m_title; }
    Style style() const { return m_style; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool value) { m_enabled = value; }

private:
    friend class AlertController;
    std::string m_title;
    Style m_style;
    Handler m_handler;
    bool m_enabled { true };
};

class AlertController : public ViewController {
public:
    enum class Style { ActionSheet = 0,
        Alert = 1 };

    AlertController(std::optional<std::string> title, std::optional<std::string> message, Style style);
    // alertControllerWithTitle:message:preferredStyle:
    static std::shared_ptr<AlertController> make(std::optional<std::string> title, std::optional<std::string> message, Style style)
    {
        return std::make_shared<AlertController>(std::move(title), std::move(message), style);
    }

    const std::optional<std::string>& alertTitle() const { return m_alertTitle; }
    const std::optional<std::string>& message() const { return m_message; }
    Style preferredStyle() const { return m_style; }

    void addAction(std::shared_ptr<AlertAction>);
    const std::vector<std::shared_ptr<AlertAction>>& actions() const { return m_actions; }
    // Only the alert style takes text fields; the handler configures the new field.
    void addTextFieldWithConfigurationHandler(const std::function<void(TextField&)>& configure = {});
    const std::vector<std::shared_ptr<TextField>>& textFields() const { return m_textFields; }

    // What a tap on an action's button does: dismisses the controller (animated) and runs the
    // action's handler. False when the action is not this controller's, is disabled, or an
    // action already ran.
    bool performAction(const AlertAction&);
    bool performActionAtIndex(size_t index);
    bool hasPerformedAction() const { return m_performed; }

    // What the Escape key does when the panel has no cancel button of its own to press (a
    // prompt's cancel): dismisses the controller and runs the handler, once, like an action.
    // Without one, Escape presses the only button or the cancel button (see AlertPanelView).
    void setEscapeHandler(std::function<void()> handler) { m_escapeHandler = std::move(handler); }
    bool performEscape();

    void loadView() override;
    void viewWillLayoutSubviews() override;

private:
    std::optional<std::string> m_alertTitle;
    std::optional<std::string> m_message;
    Style m_style;
    std::vector<std::shared_ptr<AlertAction>> m_actions;
    std::vector<std::shared_ptr<TextField>> m_textFields;
    bool m_performed { false };
    std::function<void()> m_escapeHandler;
};

} // namespace ui
