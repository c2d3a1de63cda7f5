#pragma once

// The system share sheet: activity items (text, an image, a URL), excluded activity types and
// a completion with the chosen activity type (none when cancelled) and whether it completed.
// It shows the built-in activities that are not excluded, then "Cancel". Built in here: copying
// the link to the pasteboard, opening it in the browser and mailing it (a mailto: URL handed to
// the desktop's mail program).
#include "ui/ViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class Image;

struct ActivityItem {
    enum class Kind { Text,
        Image,
        URL };
    Kind kind { Kind::Text };
    std::string text; // the text, or the URL's absolute string
    std::shared_ptr<Image> image;

    static ActivityItem withText(std::string text) { return { Kind::Text, std::move(text), nullptr }; }
    static ActivityItem withImage(std::shared_ptr<Image> image) { return { Kind::Image, {}, std::move(image) }; }
    static ActivityItem withURL(std::string url) { return { Kind::URL, std::move(url), nullptr }; }
};

namespace ActivityType {
    inline constexpr const char* PostToFacebook = "com.apple.UIKit.activity.PostToFacebook";
    inline constexpr const char* PostToTwitter = "com.apple.UIKit.activity.PostToTwitter";
    inline constexpr const char* PostToWeibo = "com.apple.UIKit.activity.PostToWeibo";
    inline constexpr const char* Message = "com.apple.UIKit.activity.Message";
    inline constexpr const char* Mail = "com.apple.UIKit.activity.Mail";
    inline constexpr const char* Print = "com.apple.UIKit.activity.Print";
    inline constexpr const char* CopyToPasteboard = "com.apple.UIKit.activity.CopyToPasteboard";
    inline constexpr const char* AssignToContact = "com.apple.UIKit.activity.AssignToContact";
    inline constexpr const char* SaveToCameraRoll = "com.apple.UIKit.activity.SaveToCameraRoll";
    inline constexpr const char* AddToReadingList = "com.apple.UIKit.activity.AddToReadingList";
    inline constexpr const char* PostToFlickr = "com.apple.UIKit.activity.PostToFlickr";
    inline constexpr const char* PostToVimeo = "com.apple.UIKit.activity.PostToVimeo";
    inline constexpr const char* PostToTencentWeibo = "com.apple.UIKit.activity.TencentWeibo";
    inline constexpr const char* AirDrop = "com.apple.UIKit.activity.AirDrop";
    inline constexpr const char* OpenInIBooks = "com.apple.UIKit.activity.OpenInIBooks";
    // Ours: hands the shared URL to the desktop's browser.
    inline constexpr const char* OpenInBrowser = "siteshell.activity.OpenInBrowser";
} // namespace ActivityType

class ActivityViewController : public ViewController {
public:
    using Completion = std::function<void(std::optional<std::string> activityType, bool completed)>;
    // Carries out one built-in activity on the items; installed by the backend (copying to
    // the clipboard, ...). Returns whether it completed.
    using Performer = std::function<bool(const std::string& activityType, const std::vector<ActivityItem>&)>;

    // initWithActivityItems:applicationActivities: (no application activities here)
    explicit ActivityViewController(std::vector<ActivityItem> items);
    static std::shared_ptr<ActivityViewController> make(std::vector<ActivityItem> items) { return std::make_shared<ActivityViewController>(std::move(items)); }

    const std::vector<ActivityItem>& activityItems() const { return m_items; }
    const std::vector<std::string>& excludedActivityTypes() const { return m_excluded; }
    void setExcludedActivityTypes(std::vector<std::string> types) { m_excluded = std::move(types); }
    void setCompletionWithItemsHandler(Completion completion) { m_completion = std::move(completion); }

    // The activities offered: the built-in ones minus the excluded.
    std::vector<std::string> availableActivityTypes() const;
    static const std::vector<std::string>& builtInActivityTypes();
    static std::string titleForActivityType(const std::string&);
    // Replaces how activities are carried out; an empty one restores the standard performer.
    static void setPerformer(Performer);
    // The standard performer: copy puts the URL (or, with none, the text) on the general
    // pasteboard; open in browser and mail hand a URL to the application's URL opener.
    static bool performStandardActivity(const std::string& activityType, const std::vector<ActivityItem>&);
    // "mailto:?subject=<subject>&body=<body>", both percent-encoded.
    static std::string mailtoURL(const std::string& subject, const std::string& body);

    // What a tap does: performs the activity (or cancels), then calls the completion once.
    bool chooseActivity(const std::string& type);
    void cancel();

    void loadView() override;
    void viewWillLayoutSubviews() override;

private:
    void finish(std::optional<std::string> type, bool completed);

    std::vector<ActivityItem> m_items;
    std::vector<std::string> m_excluded;
    Completion m_completion;
    bool m_finished { false };
};

} // namespace ui
