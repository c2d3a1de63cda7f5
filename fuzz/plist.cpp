// The property-list reader on any text.
#include "FuzzSupport.h"
#include "base/Bundle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    fuzzsupport::silenceLog();
    // Any value that parses is also rendered as text, so the description code sees fuzzer input
    // too.
    if (auto value = base::parsePropertyList(fuzzsupport::text(data, size)))
        (void)base::json::description(*value);
    return 0;
}
