#include "ui/ActivityViewController.h"

#include "ui/AlertPanel.h"
#include "ui/Device.h"
#include "ui/Window.h"

#include <algorithm>

namespace ui {

static ActivityViewController::Performer& performer()
{
    static ActivityViewController::Performer value;
    return value;
}

ActivityViewController::ActivityViewController(std::vector<ActivityItem> items)
    : m_items(std::move(items))
{
}

const std::vector<std::string>& ActivityViewController::builtInActivityTypes()
{
    // What this platform can do with shared items.
    static const std::vector<std::string> types { ActivityType::CopyToPasteboard };
    return types;
}

std::string ActivityViewController::titleForActivityType(const std::string& type)
{
    if (type == ActivityType::CopyToPasteboard)
        return "Copy";
    return type;
}

void ActivityViewController::setPerformer(Performer value)
{
    performer() = std::move(value);
}

std::vector<std::string> ActivityViewController::availableActivityTypes() const
{
    std::vector<std::string> types;
    for (auto& type : builtInActivityTypes()) {
        if (std::find(m_excluded.begin(), m_excluded.end(), type) == m_excluded.end())
            types.push_back(type);
    }
    return types;
}

bool ActivityViewController::chooseActivity(const std::string& type)
{
    auto available = availableActivityTypes();
    if (m_finished || std::find(available.begin(), available.end(), type) == available.end())
        return false;
    bool completed = performer() ? performer()(type, m_items) : false;
    finish(type, completed);
    return true;
}

void ActivityViewController::cancel()
{
    if (!m_finished)
        finish(std::nullopt, false);
}

void ActivityViewController::finish(std::optional<std::string> type, bool completed)
{
    m_finished = true;
    auto keep = weak_from_this().lock();
    // The sheet goes away by itself; the completion may dismiss again, which does nothing.
    dismissViewController(true);
    if (m_completion) {
        auto completion = std::move(m_completion);
        completion(std::move(type), completed);
    }
}

void ActivityViewController::loadView()
{
    auto backdrop = std::make_shared<AlertBackdropView>(Screen::mainBounds());
    auto types = availableActivityTypes();
    std::vector<AlertButtonSpec> buttons;
    for (auto& type : types)
        buttons.push_back({ titleForActivityType(type), AlertAction::Style::Default, true });
    buttons.push_back({ "Cancel", AlertAction::Style::Cancel, true });
    std::weak_ptr<ActivityViewController> weak = std::static_pointer_cast<ActivityViewController>(weak_from_this().lock());
    ActivityViewController* self = this;
    bool shared = !weak.expired();
    auto panel = std::make_shared<AlertPanelView>(true, std::nullopt, std::nullopt, buttons, std::vector<std::shared_ptr<TextField>> {},
        [weak, self, shared, types](size_t index) {
            if (shared && weak.expired())
                return;
            if (index < types.size())
                self->chooseActivity(types[index]);
            else
                self->cancel();
        });
    backdrop->onTapOutside = [weak, self, shared] {
        if (!shared || !weak.expired())
            self->cancel();
    };
    backdrop->addSubview(panel);
    m_view = backdrop;
}

void ActivityViewController::viewWillLayoutSubviews()
{
    if (!m_view || m_view->subviews().empty())
        return;
    double bottom = 0;
    if (auto* window = m_view->window())
        bottom = window->safeAreaInsets().bottom;
    if (auto* panel = dynamic_cast<AlertPanelView*>(m_view->subviews().front().get()))
        panel->place(m_view->bounds().size, bottom);
}

} // namespace ui
