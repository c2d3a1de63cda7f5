#pragma once

// The older alert: a view with a title, a message, a delegate and button titles (the cancel
// button first, then the others), shown over the key window until a button is tapped.
#include "ui/View.h"

#include <optional>
#include <string>
#include <vector>

namespace ui {

class AlertView;

class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    // alertView:clickedButtonAtIndex:
    virtual void clickedButtonAtIndex(AlertView&, long buttonIndex) { }
    // alertView:didDismissWithButtonIndex:
    virtual void didDismissWithButtonIndex(AlertView&, long buttonIndex) { }
};

class AlertView : public View {
public:
    // initWithTitle:message:delegate:cancelButtonTitle:otherButtonTitles:
    AlertView(std::optional<std::string> title, std::optional<std::string> message, std::weak_ptr<AlertViewDelegate> delegate,
        std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles = {});
    static std::shared_ptr<AlertView> make(std::optional<std::string> title, std::optional<std::string> message,
        std::weak_ptr<AlertViewDelegate> delegate, std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles = {})
    {
        return std::make_shared<AlertView>(std::move(title), std::move(message), std::move(delegate), std::move(cancelButtonTitle), std::move(otherButtonTitles));
    }
    const char* className() const override { return "UIAlertView"; }

    const std::optional<std::string>& title() const { return m_title; }
    const std::optional<std::string>& message() const { return m_message; }
    std::shared_ptr<AlertViewDelegate> delegate() const { return m_delegate.lock(); }
    long cancelButtonIndex() const { return m_cancelIndex; }
    long numberOfButtons() const { return static_cast<long>(m_buttonTitles.size()); }
    std::string buttonTitleAtIndex(long index) const;
    const std::vector<std::string>& buttonTitles() const { return m_buttonTitles; }

    // Shows the alert over the key window (the delegate's window when there is no key window).
    void show();
    bool isVisible() const { return m_visible; }
    // What a tap on a button does: tells the delegate, then goes away. False when the alert
    // is not showing or the index is out of range.
    bool tapButtonAtIndex(long index);
    void dismissWithClickedButtonIndex(long index, bool animated);

    // The alerts showing now, oldest first (tests and the backend).
    static std::vector<std::shared_ptr<AlertView>> visibleAlerts();

    void layoutSubviews() override;
    bool handlesTouches() const override { return true; }

private:
    std::optional<std::string> m_title;
    std::optional<std::string> m_message;
    std::weak_ptr<AlertViewDelegate> m_delegate;
    std::vector<std::string> m_buttonTitles;
    long m_cancelIndex { -1 };
    bool m_visible { false };
    std::shared_ptr<View> m_panel;
};

} // namespace ui
