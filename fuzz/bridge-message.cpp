// The page bridge's message reader on any message a page could post: the input is the
// message's JSON text, posted by the main frame of a kit web view that shows an allowed page.
// A message reaches a test target that answers with what it was given, so the answer writer
// sees every kind of value too.
#include "FuzzSupport.h"
#include "base/Json.h"
#include "base/RunLoop.h"
#include "testing/ScriptedWebEngine.h"
#include "testing/TestBackend.h"
#include "ui/Runtime.h"
#include "web/kit/WKCallNativeMethodMessageHandler.h"
#include "web/kit/WKMessageHandlerDispatch.h"
#include "web/kit/ZBNWKWebView.h"

namespace {

struct EchoTarget final : WKMessageHandlerTarget {
    std::map<std::string, Action> actions() override
    {
        return {
            { "func_echo:", [](WKMessageParams& params) -> WKActionResult {
                 params.progress(params.fields);
                 params.success(params.fields);
                 return true;
             } },
            { "func_fail:", [](WKMessageParams& params) -> WKActionResult {
                 params.fail(params.fields);
                 return std::monostate {};
             } },
        };
    }
};

struct Bridge {
    std::shared_ptr<testbackend::ManualRunLoop> loop;
    std::shared_ptr<ZBNWKWebView> webView;
    testbackend::ScriptedWebEngine* engine { nullptr };
};

Bridge& bridge()
{
    static Bridge bridge = [] {
        Bridge made;
        made.loop = testbackend::installDefaults();
        ui::Runtime::registerClass("Service_Echo", [] { return std::make_shared<EchoTarget>(); });
        WKCallNativeMethodMessageHandler::allowedHosts() = { "example.test" };
        made.webView = ZBNWKWebView::make({ 0, 0, 320, 480 });
        made.webView->loadRequest(wk::URLRequest::withURL("https://example.test/page"));
        made.engine = testbackend::ScriptedWebEngine::forView(*made.webView);
        made.engine->completeNavigation("https://example.test/page");
        return made;
    }();
    return bridge;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    fuzzsupport::silenceLog();
    auto& page = bridge();
    auto body = base::json::parse(fuzzsupport::text(data, size));
    if (!body)
        return 0;
    page.engine->postScriptMessage(WKCallNativeMethodMessageHandler::name, std::move(*body));
    page.loop->runPending();
    page.engine->clearEvaluatedScripts();
    return 0;
}
