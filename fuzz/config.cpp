// The configuration reader on any bytes: the packed attempt, then plain JSON, then the keys.
#include "FuzzSupport.h"
#include "config/KXConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    fuzzsupport::silenceLog();
    if (auto config = KXConfig::fromText(fuzzsupport::text(data, size)))
        (void)config->guidePageCount();
    return 0;
}
