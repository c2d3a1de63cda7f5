#pragma once

// The script panels a web view shows by itself: a page's alert, confirmation and prompt as the
// app's alert panels, titled with the host of the page that asks ("OK"; "Cancel" and "OK"; a
// text field with "Cancel" and "OK"). Each panel answers the script exactly once. When there is
// nobody to show it (no controller, or something already presented over it), the script gets
// its answer at once (the alert is done, the confirmation is NO, the prompt has no text), on the
// next turn of the main loop: the engine does not take an answer while it is still asking.
#include "wk/WebView.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace ui {
class ViewController;
}

namespace wk {

// A prompt's default text in the prompt's field. Laying text out costs time for every byte, so
// the field shows at most ui::maximumLaidOutTextBytes of it (as a panel's message); while the
// field still holds what it was given, the answer is the whole default text, and once the user
// has changed it, what the field holds.
class PromptDefault final {
public:
    explicit PromptDefault(const std::string& text);
    const std::string& shown() const { return m_shown; }
    std::string answer(const std::string& fieldText) const;

private:
    std::shared_ptr<const std::string> m_whole;
    std::string m_shown;
};

class ScriptPanels final {
public:
    // The controller a panel is presented by; null for none.
    using Presenter = std::function<std::shared_ptr<ui::ViewController>()>;

    static void runAlert(const Presenter&, const std::string& host, const std::string& message, AlertCompletion);
    static void runConfirm(const Presenter&, const std::string& host, const std::string& message, ConfirmCompletion);
    static void runPrompt(const Presenter&, const std::string& host, const std::string& prompt, const std::string& defaultText, PromptCompletion);

    // The host of an address as a panel's title shows it (no user, no port); empty for none.
    static std::string hostOfAddress(std::string_view);
};

} // namespace wk
