// A load the engine stopped reaches the pages as the platform's cancelled error, however the
// engine words it; a load that failed keeps the engine's domain and code and is logged.
#include "common/CapturedLog.h"
#include "common/CaseName.h"
#include "testing/ScriptedWebEngine.h"
#include "testing/TestBackend.h"
#include "wk/WebView.h"

#include <gtest/gtest.h>

namespace {

using testbackend::ScriptedWebEngine;

struct FailureCase {
    const char* name;
    wk::Error engineError;
    bool cancelled;
};

struct ErrorRecorder : wk::NavigationDelegate {
    void didFailProvisionalNavigation(wk::WebView&, const wk::Navigation&, const wk::Error& error) override { errors.push_back(error); }
    void didFailNavigation(wk::WebView&, const wk::Navigation&, const wk::Error& error) override { errors.push_back(error); }
    std::vector<wk::Error> errors;
};

class EngineErrors : public testing::TestWithParam<FailureCase> { };

// Feeds the same engine error twice: once before commit (address /a, a provisional failure) and
// once after commit (address /b, a committed navigation failure), so both delegate paths must
// translate the error the same way.
TEST_P(EngineErrors, ReachThePageAsThePlatformsError)
{
    const auto& c = GetParam();
    auto loop = testbackend::installDefaults();
    auto view = wk::WebView::make({ 0, 0, 320, 480 });
    auto recorder = std::make_shared<ErrorRecorder>();
    view->setNavigationDelegate(recorder);
    // The cast relies on installDefaults making every new view's engine a ScriptedWebEngine.
    auto* engine = static_cast<ScriptedWebEngine*>(view->engine());
    testsupport::CapturedLog log;

    engine->startProvisionalNavigation("http://127.0.0.1/a");
    engine->failNavigation(c.engineError);
    engine->startProvisionalNavigation("http://127.0.0.1/b");
    engine->commitNavigation();
    engine->failNavigation(c.engineError);

    // Exactly one error per failNavigation call; a cancelled load is still delivered to the
    // delegate, only translated.
    ASSERT_EQ(recorder->errors.size(), 2u);
    for (const auto& heard : recorder->errors) {
        EXPECT_EQ(heard.cancelled, c.cancelled);
        // Traced: "engine_cancelled" (302, WebKitNetworkError) reaches the page with
        // Error::cancelledCode in urlErrorDomain, while "transport" (300, WebKitNetworkError)
        // keeps 300 and its domain; the description is kept in both.
        EXPECT_EQ(heard.code, c.cancelled ? wk::Error::cancelledCode : c.engineError.code);
        EXPECT_EQ(heard.domain, c.cancelled ? std::string(wk::Error::urlErrorDomain) : c.engineError.domain);
        EXPECT_EQ(heard.description, c.engineError.description);
    }
    // A stopped load is no fault to name; a failed one is named with its address.
    EXPECT_EQ(log.has("web view: http://127.0.0.1/a did not load: " + c.engineError.description), !c.cancelled);
}

// The same codes appear under other domains (302 under WebKitPolicyError, 102 under
// WebKitNetworkError) and stay failures, so domain and code are matched as a pair; cannot_show_uri
// and flagged_as_stopped differ only in a later Error field set to true, which alone makes the
// load count as stopped.
INSTANTIATE_TEST_SUITE_P(DomainsAndCodes, EngineErrors,
    testing::Values(
        FailureCase { "engine_cancelled", { 302, "WebKitNetworkError", "Load request cancelled" }, true },
        FailureCase { "ignored_by_policy", { 102, "WebKitPolicyError", "Frame load was interrupted" }, true },
        FailureCase { "platform_cancelled", { -999, "NSURLErrorDomain", "cancelled" }, true },
        FailureCase { "flagged_as_stopped", { 101, "WebKitPolicyError", "Cannot show URI", {}, true }, true },
        FailureCase { "transport", { 300, "WebKitNetworkError", "Could not connect: Connection refused" }, false },
        FailureCase { "network_failed", { 399, "WebKitNetworkError", "Load failed" }, false },
        FailureCase { "restricted_port", { 103, "WebKitPolicyError", "Not allowed to use restricted network port" }, false },
        FailureCase { "cannot_show_uri", { 101, "WebKitPolicyError", "Cannot show URI" }, false },
        FailureCase { "cancel_code_of_another_domain", { 302, "WebKitPolicyError", "Other" }, false },
        FailureCase { "policy_code_of_another_domain", { 102, "WebKitNetworkError", "Other" }, false },
        FailureCase { "platform_no_host", { -1003, "NSURLErrorDomain", "no host" }, false }),
    testsupport::CaseName());

} // namespace
