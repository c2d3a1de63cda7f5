/*
 * Implements the share sheet. The offered activities are the built-in types minus the excluded
 * ones, shown as panel buttons in that order with Cancel last. A tap reaches `chooseActivity`,
 * which runs the process-wide performer on the items, or reaches `cancel`; both end in `finish`,
 * which marks the controller finished, dismisses it and hands the completion its type and result
 * once. The standard performer acts only on the first URL item and the first text item.
 */
#include "ui/ActivityViewController.h"

#include "ui/AlertPanel.h"
#include "ui/Application.h"
#include "ui/Device.h"
#include "ui/Pasteboard.h"
#include "ui/Window.h"

#include <algorithm>
#include <utility>

namespace ui {

// A function-local static, so the standard performer is in place before first use; `setPerformer`
// replaces it for every controller in the process.
static ActivityViewController::Performer& performer()
{
    static ActivityViewController::Performer value = &ActivityViewController::performStandardActivity;
    return value;
}

// This order is the order of `builtInActivityTypes` and therefore of the offered buttons.
static const std::pair<const char*, const char*> activityTitles[] = {
    { ActivityType::CopyToPasteboard, "Copy Link" },
    { ActivityType::OpenInBrowser, "Open in Browser" },
    { ActivityType::Mail, "Mail" },
};

// Only the first item of a kind counts; later items of the same kind are ignored, and none gives
// null.
static const ActivityItem* firstItem(const std::vector<ActivityItem>& items, ActivityItem::Kind kind)
{
    auto found = std::find_if(items.begin(), items.end(), [kind](auto& item) { return item.kind == kind; });
    return found == items.end() ? nullptr : &*found;
}

// Works on bytes, so a UTF-8 character becomes several escapes. For example, a space becomes %20
// and the bytes C3 A9 become %C3%A9; only ASCII letters, digits and -._~ pass through unchanged.
static std::string percentEncoded(const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string result;
    for (unsigned char c : text) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            result += static_cast<char>(c);
            continue;
        }
        result += '%';
        // High nibble first, then low nibble, each as an uppercase hex digit.
        result += hex[c >> 4];
        result += hex[c & 0xF];
    }
    return result;
}

ActivityViewController::ActivityViewController(std::vector<ActivityItem> items)
    : m_items(std::move(items))
{
}

const std::vector<std::string>& ActivityViewController::builtInActivityTypes()
{
    // What this platform can do with shared items.
    static const std::vector<std::string> types = [] {
        std::vector<std::string> result;
        for (auto& [type, title] : activityTitles)
            result.emplace_back(type);
        return result;
    }();
    return types;
}

std::string ActivityViewController::titleForActivityType(const std::string& type)
{
    for (auto& [known, title] : activityTitles) {
        if (type == known)
            return title;
    }
    // An unknown type is shown by its own identifier.
    return type;
}

void ActivityViewController::setPerformer(Performer value)
{
    // An empty performer resets to the standard one, so this setter never leaves the performer
    // empty.
    if (value)
        performer() = std::move(value);
    else
        performer() = &ActivityViewController::performStandardActivity;
}

std::string ActivityViewController::mailtoURL(const std::string& subject, const std::string& body)
{
    // For example, subject "Hi there" and body "a&b" give "mailto:?subject=Hi%20there&body=a%26b".
    return "mailto:?subject=" + percentEncoded(subject) + "&body=" + percentEncoded(body);
}

bool ActivityViewController::performStandardActivity(const std::string& type, const std::vector<ActivityItem>& items)
{
    auto* url = firstItem(items, ActivityItem::Kind::URL);
    auto* text = firstItem(items, ActivityItem::Kind::Text);
    if (type == ActivityType::CopyToPasteboard) {
        // Copy prefers the URL and falls back to the text.
        auto* copied = url ? url : text;
        if (!copied)
            return false;
        Pasteboard::general().setString(copied->text);
        return true;
    }
    if (type == ActivityType::OpenInBrowser)
        return url && Application::shared().openURL(url->text);
    if (type == ActivityType::Mail) {
        if (!url && !text)
            return false;
        // The text becomes the subject and the URL the body; a missing one is sent as an empty
        // string.
        return Application::shared().openURL(mailtoURL(text ? text->text : std::string(), url ? url->text : std::string()));
    }
    // Any other identifier, including the UIKit ones not built in here, is not carried out and
    // reports false.
    return false;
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
    // Refuses after the controller has finished and for any type not offered now, excluded ones
    // included. The return value says the choice was taken; whether the activity completed goes to
    // the completion.
    if (m_finished || std::find(available.begin(), available.end(), type) == available.end())
        return false;
    bool completed = performer() ? performer()(type, m_items) : false;
    finish(type, completed);
    return true;
}

void ActivityViewController::cancel()
{
    // A second cancel, or a cancel after a choice, does nothing.
    if (!m_finished)
        finish(std::nullopt, false);
}

void ActivityViewController::finish(std::optional<std::string> type, bool completed)
{
    m_finished = true;
    // Dismissal may release the controller's last owner, so `keep` holds it while the completion
    // runs; `keep` is empty when no shared pointer owns the controller.
    auto keep = weak_from_this().lock();
    // The sheet goes away by itself; the completion may dismiss again, which does nothing.
    dismissViewController(true);
    if (m_completion) {
        // Moving the completion out of the member means a completion that chooses or cancels again
        // cannot run itself a second time.
        auto completion = std::move(m_completion);
        completion(std::move(type), completed);
    }
}

void ActivityViewController::loadView()
{
    // The backdrop covers the main screen and carries the panel as its only subview.
    auto backdrop = std::make_shared<AlertBackdropView>(Screen::mainBounds());
    auto types = availableActivityTypes();
    std::vector<AlertButtonSpec> buttons;
    for (auto& type : types)
        buttons.push_back({ titleForActivityType(type), AlertAction::Style::Default, true });
    buttons.push_back({ "Cancel", AlertAction::Style::Cancel, true });
    // `weak` is empty when no shared pointer owns the controller; `shared` records which case
    // holds, so the callbacks use raw `self` in that case and otherwise do nothing once the
    // controller is gone.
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
        // A tap outside the panel cancels, under the same liveness rule as the buttons.
        if (!shared || !weak.expired())
            self->cancel();
    };
    backdrop->addSubview(panel);
    m_view = backdrop;
}

void ActivityViewController::viewWillLayoutSubviews()
{
    // Re-places the panel for the current size before the subviews lay out.
    if (m_view)
        placeAlertPanelInBackdrop(*m_view);
}

} // namespace ui
