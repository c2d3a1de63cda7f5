/*
 * Keeps the one process-wide overlay state and tells the single observer and every token observer
 * after each change. Every show goes through present and every dismissal ends in dismiss; both
 * first cancel a pending timed dismissal. A generation counter ties each scheduled dismissal to
 * the state it was scheduled for, so a later show turns it into a no-op.
 */
#include "ui/ProgressOverlay.h"

#include "base/RunLoop.h"

#include <algorithm>
#include <vector>

namespace ui {

namespace {

    struct State {
        ProgressOverlay::Style style { ProgressOverlay::Style::Light };
        ProgressOverlay::Kind kind { ProgressOverlay::Kind::None };
        std::string status;
        base::TaskId pendingDismiss { 0 };
        // Bumped on every change so a stale timed dismissal does nothing.
        unsigned generation { 0 };
        std::function<void()> observer;
        std::vector<std::pair<size_t, std::function<void()>>> observers;
        size_t nextToken { 1 };
    };

    State& state()
    {
        // Never destroyed: overlay views that outlive static destruction still reach it.
        static State* s = new State;
        return *s;
    }

    void changed()
    {
        if (state().observer)
            state().observer();
        // The list is copied before the calls, so an observer that adds or removes observers, as
        // an overlay view does when built or destroyed, does not disturb the loop.
        auto observers = state().observers;
        for (auto& [token, observer] : observers)
            observer();
    }

    void cancelPending()
    {
        auto& s = state();
        // Without a main run loop nothing is cancelled; the id is only forgotten.
        if (s.pendingDismiss && base::RunLoop::hasMain())
            base::RunLoop::main().cancel(s.pendingDismiss);
        s.pendingDismiss = 0;
    }

    void present(ProgressOverlay::Kind kind, const std::string& status, bool timed)
    {
        auto& s = state();
        cancelPending();
        s.kind = kind;
        s.status = status;
        // The new generation is captured by the timed dismissal below; any later show or dismiss
        // bumps the counter, and the task then returns untouched.
        unsigned generation = ++s.generation;
        changed();
        if (timed) {
            // A 10-character info text is dismissed after max(10 × 0.06 + 0.5, 5) = 5 s.
            s.pendingDismiss = base::MainQueue::after(std::chrono::duration<double>(ProgressOverlay::displayDurationForString(status)), [generation] {
                auto& st = state();
                if (st.generation != generation)
                    return;
                st.pendingDismiss = 0;
                ProgressOverlay::dismiss();
            });
        }
    }

} // namespace

void ProgressOverlay::setDefaultStyle(Style style) { state().style = style; }
ProgressOverlay::Style ProgressOverlay::defaultStyle() { return state().style; }

void ProgressOverlay::show() { present(Kind::Spinner, {}, false); }
void ProgressOverlay::showWithStatus(const std::string& status) { present(Kind::Spinner, status, false); }
void ProgressOverlay::showInfoWithStatus(const std::string& status) { present(Kind::Info, status, true); }
void ProgressOverlay::showSuccessWithStatus(const std::string& status) { present(Kind::Success, status, true); }
void ProgressOverlay::showErrorWithStatus(const std::string& status) { present(Kind::Error, status, true); }

void ProgressOverlay::dismiss()
{
    auto& s = state();
    cancelPending();
    ++s.generation;
    s.kind = Kind::None;
    s.status.clear();
    changed();
}

void ProgressOverlay::dismissWithDelay(double seconds, std::function<void()> completion)
{
    auto& s = state();
    cancelPending();
    // The generation is captured without being bumped: a show before the delay ends changes it,
    // and then only the completion runs.
    unsigned generation = s.generation;
    s.pendingDismiss = base::MainQueue::after(std::chrono::duration<double>(seconds), [generation, completion = std::move(completion)] {
        auto& st = state();
        st.pendingDismiss = 0;
        // A newer show replaced what this dismissal was for; the completion still runs.
        if (st.generation == generation)
            ProgressOverlay::dismiss();
        if (completion)
            completion();
    });
}

bool ProgressOverlay::isVisible() { return state().kind != Kind::None; }
ProgressOverlay::Kind ProgressOverlay::kind() { return state().kind; }
const std::string& ProgressOverlay::status() { return state().status; }

double ProgressOverlay::displayDurationForString(const std::string& text)
{
    // At least 5 s, and a little more for each character.
    return std::min(std::max(static_cast<double>(text.size()) * 0.06 + 0.5, 5.0), 10.0);
}

void ProgressOverlay::setObserver(std::function<void()> observer) { state().observer = std::move(observer); }

size_t ProgressOverlay::addObserver(std::function<void()> observer)
{
    // Tokens start at 1 and are not reused, so removing an old token cannot drop a newer observer.
    size_t token = state().nextToken++;
    state().observers.emplace_back(token, std::move(observer));
    return token;
}

void ProgressOverlay::removeObserver(size_t token)
{
    std::erase_if(state().observers, [token](auto& entry) { return entry.first == token; });
}

void ProgressOverlay::reset()
{
    // Cancelled before the state is replaced, since the fresh state no longer holds the pending
    // task's id.
    cancelPending();
    auto observer = state().observer;
    auto observers = state().observers;
    // Both kinds of observer and the token counter survive the reset, so registered views keep
    // getting updates and tokens handed out earlier stay unique.
    auto next = state().nextToken;
    state() = State {};
    state().observer = observer;
    state().observers = observers;
    state().nextToken = next;
    changed();
}

} // namespace ui
