#include "testing/TestBackend.h"

#include "testing/RecordingPasteboard.h"
#include "testing/ScriptedHttpTransport.h"
#include "testing/RecordingURLOpener.h"
#include "testing/ScriptedWebEngine.h"
#include "testing/SettableReachability.h"

namespace testbackend {

std::shared_ptr<ManualRunLoop> installDefaults()
{
    auto loop = ManualRunLoop::install();
    wk::WebViewEngineFactory::install(std::make_shared<ScriptedWebEngineFactory>());
    RecordingURLOpener::install();
    RecordingPasteboard::install();
    SettableReachability::install();
    ScriptedHttpTransport::install();
    return loop;
}

} // namespace testbackend
