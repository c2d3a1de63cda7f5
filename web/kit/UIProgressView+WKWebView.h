#pragma once

// An extension of every progress view, installed before the process entry: both progress
// setters pass a wrapper. A progress view that carries the auto-hide flag shows itself while its
// progress is below 1 and fades itself out once it reaches 1 (0.35 s after 0.15 s), then comes
// back empty, not hidden, at full opacity, and tells the kit page it is linked to that the load
// has ended. Progress views without the flag behave as the platform's own. The flag and the link
// live in a side table keyed by the progress view, which holds neither the view nor the page.
#include "ui/ProgressView.h"

#include <memory>

class ZBNWebViewController;

struct UIProgressView_WKWebView {
    // Installs the wrappers in place of the two setters; run once, at load.
    static void load();
    static bool isLoaded();

    // The wrappers that progress views run for setProgress after load(): the setter as it was
    // before, then the auto-hide check.
    static void hook_setProgress(ui::ProgressView&, float progress);
    static void hook_setProgress(ui::ProgressView&, float progress, bool animated);
    static void checkHiddenWhenWebDidLoad(ui::ProgressView&);

    static bool hiddenWhenWebDidLoad(const ui::ProgressView&);
    static void setHiddenWhenWebDidLoad(ui::ProgressView&, bool);
    // The kit page told when a fade-out has finished; null once that page has gone.
    static std::shared_ptr<ZBNWebViewController> webViewController(const ui::ProgressView&);
    static void setWebViewController(ui::ProgressView&, std::weak_ptr<ZBNWebViewController>);

    static constexpr double fadeDuration = 0.35;
    static constexpr double fadeDelay = 0.15;
    // Lay out subviews, allow user interaction, begin from the current state.
    static constexpr unsigned fadeOptions = 7;
};
