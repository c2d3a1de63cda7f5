#include "web/kit/UIProgressView+WKWebView.h"

#include "web/kit/ZBNWebViewController.h"

#include <cmath>
#include <map>

namespace {

// The flag and the link of one progress view, and the view itself weakly, so an entry left by
// a view that has gone is recognised and dropped.
struct Stored {
    std::weak_ptr<ui::Object> view;
    bool hiddenWhenWebDidLoad { false };
    std::weak_ptr<ZBNWebViewController> webViewController;
};

std::map<const ui::ProgressView*, Stored>& sideTable()
{
    static auto* table = new std::map<const ui::ProgressView*, Stored>;
    return *table;
}

const Stored* stored(const ui::ProgressView& view)
{
    auto& table = sideTable();
    auto it = table.find(&view);
    if (it == table.end())
        return nullptr;
    if (it->second.view.expired() && !view.weak_from_this().expired()) {
        // A new view at the address of one that has gone.
        table.erase(it);
        return nullptr;
    }
    return &it->second;
}

Stored& storedCreating(ui::ProgressView& view)
{
    auto& table = sideTable();
    std::erase_if(table, [](auto& entry) { return entry.second.view.expired(); });
    auto& entry = table[&view];
    entry.view = view.weak_from_this();
    return entry;
}

ui::ProgressView::SetProgressImplementation previousSetProgress;
ui::ProgressView::SetProgressAnimatedImplementation previousSetProgressAnimated;

// Runs at load, before main: the progress setters become the wrappers.
struct Registrar {
    Registrar() { UIProgressView_WKWebView::load(); }
} registrar;

} // namespace

using Extension = UIProgressView_WKWebView;

void Extension::load()
{
    if (previousSetProgress)
        return;
    previousSetProgress = ui::ProgressView::exchangeSetProgress([](ui::ProgressView& view, float progress) { hook_setProgress(view, progress); });
    previousSetProgressAnimated = ui::ProgressView::exchangeSetProgressAnimated([](ui::ProgressView& view, float progress, bool animated) { hook_setProgress(view, progress, animated); });
}

bool Extension::isLoaded()
{
    if (!previousSetProgress || !previousSetProgressAnimated)
        return false;
    // The wrapper is in place when a flagged probe's setter runs the check.
    auto probe = ui::ProgressView::make();
    setHiddenWhenWebDidLoad(*probe, true);
    probe->setHidden(true);
    probe->setProgress(0.5f);
    bool plain = !probe->isHidden();
    probe->setHidden(true);
    probe->setProgress(0.5f, false);
    return plain && !probe->isHidden();
}

void Extension::hook_setProgress(ui::ProgressView& view, float progress)
{
    if (previousSetProgress)
        previousSetProgress(view, progress);
    checkHiddenWhenWebDidLoad(view);
}

void Extension::hook_setProgress(ui::ProgressView& view, float progress, bool animated)
{
    if (previousSetProgressAnimated)
        previousSetProgressAnimated(view, progress, animated);
    checkHiddenWhenWebDidLoad(view);
}

void Extension::checkHiddenWhenWebDidLoad(ui::ProgressView& view)
{
    if (!hiddenWhenWebDidLoad(view))
        return;
    const float progress = view.progress();
    if (std::isnan(progress))
        return;
    if (progress < 1) {
        if (view.isHidden())
            view.setHidden(false);
        return;
    }
    // Done: fade out, then come back empty and opaque (nothing shows on a clear track) and tell
    // the page. A fade replaced by another change of the opacity leaves the view as it is.
    std::weak_ptr<ui::Object> weakView = view.weak_from_this();
    ui::View::animateWithDuration(
        fadeDuration, fadeDelay, fadeOptions, [&view] { view.setAlpha(0); }, [weakView](bool finished) {
            auto view = std::static_pointer_cast<ui::ProgressView>(weakView.lock());
            if (!finished || !view)
                return;
            view->setHidden(true);
            view->setProgress(0);
            view->setAlpha(1);
            if (auto page = webViewController(*view))
                page->updateNavigationItems();
        });
}

bool Extension::hiddenWhenWebDidLoad(const ui::ProgressView& view)
{
    auto* entry = stored(view);
    return entry && entry->hiddenWhenWebDidLoad;
}

void Extension::setHiddenWhenWebDidLoad(ui::ProgressView& view, bool value)
{
    storedCreating(view).hiddenWhenWebDidLoad = value;
}

std::shared_ptr<ZBNWebViewController> Extension::webViewController(const ui::ProgressView& view)
{
    auto* entry = stored(view);
    return entry ? entry->webViewController.lock() : nullptr;
}

void Extension::setWebViewController(ui::ProgressView& view, std::weak_ptr<ZBNWebViewController> controller)
{
    storedCreating(view).webViewController = std::move(controller);
}
