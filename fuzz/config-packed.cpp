// The configuration reader on packed files: the input is packed with the writing steps (the
// input's last byte, when a letter or digit, is the filler), so the fuzzer's text reaches the
// JSON reader through the packed form's decoding.
#include "FuzzSupport.h"
#include "config/KXConfig.h"
#include "config/KXTools.h"

#include <cctype>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    fuzzsupport::silenceLog();
    if (size == 0)
        return 0;
    std::string filler(1, std::isalnum(data[size - 1]) ? static_cast<char>(data[size - 1]) : 'z');
    std::vector<unsigned char> bytes(data, data + size - 1);
    auto packed = KXTools::dealWithString(KXTools::hexStringWithData(bytes), filler);
    if (auto config = KXConfig::fromText(packed))
        (void)config->QQAppID();
    return 0;
}
