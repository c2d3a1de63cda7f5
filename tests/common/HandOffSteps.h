// The rationing of hand-offs to other apps, step by step on the manual clock: a page that sends
// itself to phone, mail or another app's address on a timer opens the handler once per interval,
// and the user's own clicks in between always go through.
#pragma once

#include "testing/ManualRunLoop.h"
#include "testing/RecordingURLOpener.h"
#include "wk/Navigation.h"

#include <gtest/gtest.h>

#include <functional>

namespace testsupport {

struct HandOffStep {
    double at; // seconds after the first step
    const char* address;
    bool userGesture;
    bool opened;
};

// Phone and mail addresses and the scheme "abc", which the opener must handle.
inline constexpr HandOffStep rationedHandOffs[] = {
    { 0, "mailto:a@example.test", false, true },
    { 0.02, "mailto:a@example.test", false, false },
    { 0.04, "tel:+15550001", false, false },
    { 0.06, "abc://x", false, false },
    { 0.5, "tel:+15550001", true, true },
    { 0.52, "abc://x", true, true },
    { 2.9, "mailto:a@example.test", false, false },
    { 3.0, "abc://x", false, true },
    { 3.02, "tel:+15550001", false, false },
    { 6.5, "tel:+15550001", false, true },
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
