/*
 * Shows a page's script alerts, confirmations and prompts as alert panels shaped by a
 * ScriptPanelSet, which gives each panel's title, message and buttons. Each run method first asks
 * scriptPanelPresenter for a controller. With none, it answers the script on a later main-queue
 * turn with the dismissive answer. Otherwise makePanel builds the panel and maps each button to a
 * Positive or Negative answer, which the completion translates for the script. A prompt's default
 * text passes through PromptDefault, so an untouched field gives back the whole default.
 */
#include "wk/ScriptPanels.h"

#include "base/RunLoop.h"
#include "base/URL.h"
#include "ui/TextField.h"
#include "ui/TextView.h"

#include <algorithm>
#include <utility>

namespace wk {

namespace {

    using Answer = ScriptPanelSet::Answer;
    using Text = ScriptPanelSet::Text;

    // None leaves the part unset and Empty gives an empty string; host is called only for Host.
    std::optional<std::string> textOf(Text text, const std::string& scriptText, const std::function<std::string()>& host)
    {
        switch (text) {
        case Text::None:
            return std::nullopt;
        case Text::Empty:
            return std::string();
        case Text::Script:
            return scriptText;
        case Text::Host:
            return host();
        }
        return std::nullopt;
    }

    // The panel of the form, with its buttons, each answering as the form says. Escape presses
    // the cancelling button, or the only one; where the two answers differ and no button gives
    // the negative one, Escape gives it.
    std::shared_ptr<ui::AlertController> makePanel(const ScriptPanelSet::Panel& form, const std::string& scriptText, const std::function<std::string()>& host, bool answersDiffer, const std::function<void(Answer)>& answer)
    {
        auto panel = ui::AlertController::make(textOf(form.title, scriptText, host), textOf(form.message, scriptText, host), ui::AlertController::Style::Alert);
        for (auto& button : form.buttons)
            panel->addAction(ui::AlertAction::make(button.title, button.style, [answer, given = button.answer](ui::AlertAction&) { answer(given); }));
        const bool cancels = std::any_of(form.buttons.begin(), form.buttons.end(), [](auto& button) { return button.answer == Answer::Negative; });
        // For confirm and prompt, if no button answers Negative, Escape still gives Negative; the
        // alert passes false, so Escape adds nothing there.
        if (answersDiffer && !cancels)
            panel->setEscapeHandler([answer] { answer(Answer::Negative); });
        return panel;
    }

} // namespace

const ScriptPanelSet& ScriptPanelSet::titledWithHost()
{
    using Style = ui::AlertAction::Style;
    // Built once, on the first call; every call returns the same object.
    static const ScriptPanelSet set {
        .alert = { Text::Host, Text::Script, { { "OK", Style::Cancel, Answer::Positive } } },
        .confirm = { Text::Host, Text::Script, { { "Cancel", Style::Cancel, Answer::Negative }, { "OK", Style::Default, Answer::Positive } } },
        .prompt = { Text::Host, Text::Script, { { "Cancel", Style::Cancel, Answer::Negative }, { "OK", Style::Default, Answer::Positive } } },
    };
    return set;
}

ScriptPanels::ScriptPanels(const ScriptPanelSet& set)
    : m_set(set)
{
}

std::string ScriptPanels::scriptPanelHost(WebView& view)
{
    return base::URL::hostOf(view.URL());
}

void ScriptPanels::runJavaScriptAlertPanelWithMessage(WebView& view, const std::string& message, const FrameInfo&, AlertCompletion completion)
{
    auto presenter = scriptPanelPresenter(view);
    if (!presenter) {
        // Even with no panel, the script is answered on a later main-queue turn, never from inside
        // this call.
        base::MainQueue::async([completion] { completion(); });
        return;
    }
    // makePanel calls the host lambda only while building, before this returns, so capturing view
    // by reference here holds.
    auto panel = makePanel(m_set.alert, message, [&] { return scriptPanelHost(view); }, false, [completion](Answer) { completion(); });
    presenter->presentViewController(panel, true);
}

void ScriptPanels::runJavaScriptConfirmPanelWithMessage(WebView& view, const std::string& message, const FrameInfo&, ConfirmCompletion completion)
{
    auto presenter = scriptPanelPresenter(view);
    if (!presenter) {
        base::MainQueue::async([completion] { completion(false); });
        return;
    }
    // OK maps to true, while Cancel and Escape map to false.
    auto panel = makePanel(m_set.confirm, message, [&] { return scriptPanelHost(view); }, true, [completion](Answer answer) { completion(answer == Answer::Positive); });
    presenter->presentViewController(panel, true);
}

void ScriptPanels::runJavaScriptTextInputPanelWithPrompt(WebView& view, const std::string& prompt, const std::string& defaultText, const FrameInfo&, PromptCompletion completion)
{
    auto presenter = scriptPanelPresenter(view);
    if (!presenter) {
        base::MainQueue::async([completion, unshown = m_set.unshownPromptAnswer] { completion(unshown); });
        return;
    }
    // The answer reads the field of the panel, which holds the answer's handlers: a weak hold.
    auto field = std::make_shared<std::weak_ptr<ui::TextField>>();
    PromptDefault given(defaultText);
    const bool placeholder = m_set.defaultAsPlaceholder;
    auto panel = makePanel(m_set.prompt, prompt, [&] { return scriptPanelHost(view); }, true, [completion, field, given, placeholder](Answer answer) {
        // Cancel or Escape answers with no text at all.
        if (answer == Answer::Negative) {
            completion(std::nullopt);
            return;
        }
        auto typed = field->lock();
        if (!typed)
            completion(std::string());
        else
            completion(placeholder ? typed->text() : given.answer(typed->text()));
    });
    panel->addTextFieldWithConfigurationHandler([&](ui::TextField& made) {
        if (m_set.fieldTextColor)
            made.setTextColor(*m_set.fieldTextColor);
        if (placeholder)
            made.setPlaceholder(given.shown());
        else
            made.setText(given.shown());
    });
    *field = panel->textFields().front();
    presenter->presentViewController(panel, true);
}

// m_shown is the default as laid out for the field, and m_whole keeps the full text to answer
// with.
PromptDefault::PromptDefault(const std::string& text)
    : m_whole(std::make_shared<const std::string>(text))
    , m_shown(ui::textForLayout(text, "prompt"))
{
}

std::string PromptDefault::answer(const std::string& fieldText) const
{
    // A field still holding exactly the shown form was left unchanged, so the whole default is
    // answered; any edit is answered as typed.
    return fieldText == m_shown ? *m_whole : fieldText;
}

} // namespace wk
