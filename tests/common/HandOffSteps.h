// The rationing of hand-offs to other apps, step by step on the manual clock: a page that sends
// itself to phone, mail or another app's address on a timer opens the handler once per interval;
// a click of the user's lets the one hand-off it caused through at once, not the stream of
// script clicks and timers it started (which the engine still reports as the user's gesture).
#pragma once

#include "testing/ManualRunLoop.h"
#include "testing/RecordingURLOpener.h"
#include "ui/UserAction.h"
#include "wk/Navigation.h"

#include <gtest/gtest.h>

#include <functional>

namespace testsupport {

inline constexpr double noClick = -1;

struct HandOffStep {
    double at; // seconds after the first step
    const char* address;
    bool userGesture; // the engine's word
    double clickedBefore; // seconds between the user's click and the step (noClick: none)
    bool opened;
};

// Phone and mail addresses and the scheme "abc", which the opener must handle.
inline constexpr HandOffStep rationedHandOffs[] = {
    { 0, "mailto:a@example.test", false, noClick, true },
    { 0.02, "mailto:a@example.test", false, noClick, false },
    { 0.04, "tel:+15550001", false, noClick, false },
    { 0.06, "abc://x", false, noClick, false },
    // A click, and the script's clicks on a timer that it started.
    { 0.5, "tel:+15550001", true, 0.05, true },
    { 0.52, "abc://x", true, noClick, false },
    { 0.54, "mailto:a@example.test", true, noClick, false },
    // The next click; a script's own navigation right after a click is not the click's.
    { 1.0, "abc://x", true, 0.1, true },
    { 1.3, "tel:+15550001", false, 0.1, false },
    { 3.9, "mailto:a@example.test", false, noClick, false },
    { 4.05, "abc://x", false, noClick, true },
    { 4.07, "tel:+15550001", false, noClick, false },
    // A click too long before its hand-off counts for nothing.
    { 5.7, "tel:+15550001", true, 1.5, false },
    { 5.8, "abc://x", true, 0.02, true },
    { 8.9, "tel:+15550001", true, noClick, true },
};

// Each step a top-level load of its address at its time, a click of the user's or a script's,
// handed to `decide`; whether the address went to the system is checked after it.
template <typename Steps>
void expectHandOffs(testbackend::ManualRunLoop& loop, testbackend::RecordingURLOpener& opener, const Steps& steps,
    const std::function<void(const wk::NavigationAction&)>& decide)
{
    const double start = loop.now();
    for (const HandOffStep& step : steps) {
        SCOPED_TRACE(testing::Message() << step.at << " " << step.address);
        if (step.clickedBefore != noClick) {
            loop.advance(start + step.at - step.clickedBefore - loop.now());
            ui::noteUserAction();
        }
        loop.advance(start + step.at - loop.now());
        opener.clear();
        wk::NavigationAction action;
        action.request = wk::URLRequest::withURL(step.address);
        action.targetFrame = wk::FrameInfo { true, action.request };
        action.navigationType = step.userGesture ? wk::NavigationType::LinkActivated : wk::NavigationType::Other;
        action.isUserGesture = step.userGesture;
        decide(action);
        EXPECT_EQ(opener.openedURLs().size(), step.opened ? 1u : 0u);
    }
}

} // namespace testsupport
