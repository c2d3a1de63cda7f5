#include "wk/ScriptPanels.h"

#include "base/RunLoop.h"
#include "base/URL.h"
#include "ui/AlertController.h"
#include "ui/TextField.h"
#include "ui/TextView.h"

namespace wk {

namespace {

    // The panel and who shows it; nothing when there is nobody to show it.
    struct Shown {
        std::shared_ptr<ui::ViewController> presenter;
        std::shared_ptr<ui::AlertController> panel;
    };

    std::optional<Shown> makePanel(const ScriptPanels::Presenter& presenter, const std::string& host, const std::string& message)
    {
        auto shownBy = presenter ? presenter() : nullptr;
        if (!shownBy)
            return std::nullopt;
        return Shown { std::move(shownBy), ui::AlertController::make(host, message, ui::AlertController::Style::Alert) };
    }

} // namespace

void ScriptPanels::runAlert(const Presenter& presenter, const std::string& host, const std::string& message, AlertCompletion completion)
{
    auto shown = makePanel(presenter, host, message);
    if (!shown) {
        base::MainQueue::async([completion] { completion(); });
        return;
    }
    shown->panel->addAction(ui::AlertAction::make("OK", ui::AlertAction::Style::Cancel, [completion](ui::AlertAction&) { completion(); }));
    shown->presenter->presentViewController(shown->panel, true);
}

void ScriptPanels::runConfirm(const Presenter& presenter, const std::string& host, const std::string& message, ConfirmCompletion completion)
{
    auto shown = makePanel(presenter, host, message);
    if (!shown) {
        base::MainQueue::async([completion] { completion(false); });
        return;
    }
    shown->panel->addAction(ui::AlertAction::make("Cancel", ui::AlertAction::Style::Cancel, [completion](ui::AlertAction&) { completion(false); }));
    shown->panel->addAction(ui::AlertAction::make("OK", ui::AlertAction::Style::Default, [completion](ui::AlertAction&) { completion(true); }));
    shown->presenter->presentViewController(shown->panel, true);
}

void ScriptPanels::runPrompt(const Presenter& presenter, const std::string& host, const std::string& prompt, const std::string& defaultText, PromptCompletion completion)
{
    auto shown = makePanel(presenter, host, prompt);
    if (!shown) {
        base::MainQueue::async([completion] { completion(std::nullopt); });
        return;
    }
    auto& panel = shown->panel;
    PromptDefault given(defaultText);
    panel->addTextFieldWithConfigurationHandler([&given](ui::TextField& field) { field.setText(given.shown()); });
    std::weak_ptr<ui::AlertController> weakPanel = panel;
    panel->addAction(ui::AlertAction::make("Cancel", ui::AlertAction::Style::Cancel, [completion](ui::AlertAction&) { completion(std::nullopt); }));
    panel->addAction(ui::AlertAction::make("OK", ui::AlertAction::Style::Default, [completion, weakPanel, given](ui::AlertAction&) {
        auto panel = weakPanel.lock();
        if (panel && !panel->textFields().empty())
            completion(given.answer(panel->textFields().front()->text()));
        else
            completion(std::string());
    }));
    shown->presenter->presentViewController(panel, true);
}

PromptDefault::PromptDefault(const std::string& text)
    : m_whole(std::make_shared<const std::string>(text))
    , m_shown(ui::textForLayout(text, "prompt"))
{
}

std::string PromptDefault::answer(const std::string& fieldText) const
{
    return fieldText == m_shown ? *m_whole : fieldText;
}

std::string ScriptPanels::hostOfAddress(std::string_view address)
{
    auto url = base::URL::parse(address);
    return url ? url->host() : std::string();
}

} // namespace wk
