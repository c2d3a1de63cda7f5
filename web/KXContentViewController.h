#pragma once

// The message page: shows the text of a push message the user opened, under a navigation bar
// coloured like the app's, with "关闭" to close it. Messages opened while it shows one wait
// behind it in the order they came; "关闭" shows the next of them, and closes the page only
// when none waits.
#include "base/Json.h"
#include "ui/TextView.h"
#include "ui/ViewController.h"

#include <deque>
#include <memory>
#include <optional>
#include <string>

class KXContentViewController : public ui::ViewController {
public:
    // The text a push payload shows: "aps" "alert", replaced by "aps" "extras" "extras_content"
    // when that is present. Only dictionaries are looked into and only texts are taken (a
    // dictionary alert gives its body); anything else counts as absent.
    static std::optional<std::string> messageTextFromPayload(const base::Json& userInfo);

    // A nil text stays apart from an empty one.
    const std::optional<std::string>& pushText() const { return m_pushText; }
    // Stores the text; a changed text replaces the one shown.
    void setPushText(std::optional<std::string> text);

    // A message that came while this page shows one: it waits for "关闭".
    void queuePushText(std::optional<std::string> text);
    const std::deque<std::optional<std::string>>& waitingPushTexts() const { return m_waitingPushTexts; }

    // Made on first read.
    std::shared_ptr<ui::TextView> pushContentText();
    void setPushContentText(std::shared_ptr<ui::TextView> view) { m_pushContentText = std::move(view); }

    void viewDidLoad() override;

    // The action of the "关闭" item: the next waiting message, else the page closes.
    void rightButtonAction(ui::Object* sender);

private:
    std::optional<std::string> m_pushText;
    std::deque<std::optional<std::string>> m_waitingPushTexts;
    std::shared_ptr<ui::TextView> m_pushContentText;
};
