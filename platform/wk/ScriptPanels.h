#pragma once

// The script panels a page shows for its web view: a page's alert, confirmation and prompt as the
// app's alert panels. There is one implementation; what a page type shows differently is data of
// its ScriptPanelSet: what the title and the message show, the buttons in their order with their
// styles and answers, and how the prompt's field shows its default text. Each panel answers the
// script exactly once: by the button tapped, by Escape as a cancel would (a panel without a
// cancelling button answers the negative answer), or, when there is nobody to show it (no
// controller, or something already presented over it), at once with the negative answer, on the
// next turn of the main loop: the engine does not take an answer while it is still asking.
#include "ui/AlertController.h"
#include "ui/Color.h"
#include "wk/UIDelegate.h"
#include "wk/WebView.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// How one page type shows its script panels.
struct ScriptPanelSet {
    // What a panel's title or message shows: nothing, an empty text, the script's text (the
    // message or the prompt), or the host of the page that asks.
    enum class Text { None, Empty, Script, Host };
    // What a button answers. Positive: the alert is done, the confirmation is YES, the prompt
    // answers its field's text. Negative: the alert is done, NO, no text.
    enum class Answer { Positive, Negative };

    struct Button {
        std::string title;
        ui::AlertAction::Style style;
        Answer answer;
    };
    struct Panel {
        Text title;
        Text message;
        std::vector<Button> buttons; // in the order shown
    };

    Panel alert;
    Panel confirm;
    Panel prompt;
    // The prompt's field shows the default text as its text, or as its placeholder; a field with
    // a placeholder answers what was typed into it.
    bool defaultAsPlaceholder { false };
    ui::OptionalColor fieldTextColor {};
    // What a prompt that cannot be shown answers: no text, or an empty text.
    std::optional<std::string> unshownPromptAnswer {};

    // The panels of the platform's own web views (the legacy view, the in-app browser): titled
    // with the host of the page that asks; "OK"; "Cancel" and "OK"; a text field holding the
    // default text, with "Cancel" and "OK".
    static const ScriptPanelSet& titledWithHost();
};

// A UI delegate that answers the script panels with its page type's set. The delegate says who
// shows a panel at the moment it is asked for.
class ScriptPanels : public UIDelegate {
public:
    explicit ScriptPanels(const ScriptPanelSet&);

    // ^UIDelegate
    void runJavaScriptAlertPanelWithMessage(WebView&, const std::string& message, const FrameInfo&, AlertCompletion) final;
    void runJavaScriptConfirmPanelWithMessage(WebView&, const std::string& message, const FrameInfo&, ConfirmCompletion) final;
    void runJavaScriptTextInputPanelWithPrompt(WebView&, const std::string& prompt, const std::string& defaultText, const FrameInfo&, PromptCompletion) final;

protected:
    // The controller that shows a panel now; null when there is nobody to show it.
    virtual std::shared_ptr<ui::ViewController> scriptPanelPresenter(WebView&) = 0;
    // The host a panel shows: that of the web view's address.
    virtual std::string scriptPanelHost(WebView&);

private:
    const ScriptPanelSet& m_set;
};

} // namespace wk
