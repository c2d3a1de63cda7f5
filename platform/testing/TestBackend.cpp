#include "testing/TestBackend.h"

#include "testing/ScriptedWebEngine.h"

namespace testbackend {

std::shared_ptr<ManualRunLoop> installDefaults()
{
    auto loop = ManualRunLoop::install();
    wk::WebViewEngineFactory::install(std::make_shared<ScriptedWebEngineFactory>());
    return loop;
}

} // namespace testbackend
