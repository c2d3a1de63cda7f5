#pragma once

// What a web view asks its navigation delegate about: a navigation's action and the response
// to a main-frame load, with the handlers that take the decision exactly once.
#include "wk/AnswerOnce.h"
#include "wk/URLRequest.h"
#include <cstdint>
#include <optional>
#include <string>

namespace wk {

enum class NavigationActionPolicy { Cancel = 0,
    Allow = 1 };

enum class NavigationType { LinkActivated = 0,
    FormSubmitted = 1,
    BackForward = 2,
    Reload = 3,
    FormResubmitted = 4,
    Other = -1 };

struct FrameInfo {
    bool isMainFrame { true };
    URLRequest request;
};

struct NavigationAction {
    URLRequest request;
    NavigationType navigationType { NavigationType::Other };
    // Absent when the action asks for a new window.
    std::optional<FrameInfo> targetFrame;
    FrameInfo sourceFrame;
    bool isUserGesture { false };
};

struct WindowFeatures { };

// One navigation of a web view, from its provisional start to its end.
struct Navigation {
    std::uint64_t identifier { 0 };
};

// Called exactly once with the policy; a handler dropped without an answer allows.
using DecisionHandler = AnswerOnce<NavigationActionPolicy>;

enum class NavigationResponsePolicy { Cancel = 0,
    Allow = 1 };

// The answer to a main-frame load, before its content is shown.
struct NavigationResponse {
    std::string url;
    std::string MIMEType;
    int statusCode { 0 };
    bool isForMainFrame { true };
    bool canShowMIMEType { true };
};

// Called exactly once; dropped without an answer it allows what the engine can show and
// cancels the rest.
using ResponseDecisionHandler = AnswerOnce<NavigationResponsePolicy>;

} // namespace wk
