// pack-config: writes a configuration file in the packed form the reader tries first (the
// hexadecimal digits of the UTF-8 JSON text with one random filler character after every
// three). The input must be a plain JSON object.
//
//     pack-config config.json config.packed.json
//     pack-config config.json > config.packed.json
#include "config/KXConfig.h"
#include "config/KXTools.h"
#include "base/Bundle.h"
#include "base/Json.h"
#include "base/Log.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3 || std::string(argv[1]) == "--help") {
        std::fputs("usage: pack-config INPUT.json [OUTPUT]\n"
                   "  writes INPUT (a JSON object) in the packed form to OUTPUT, or to standard output\n",
            argc < 2 ? stderr : stdout);
        return argc < 2 || argc > 3 ? 64 : 0;
    }
    auto text = base::readFile(argv[1]);
    if (!text) {
        std::fprintf(stderr, "pack-config: cannot read %s\n", argv[1]);
        return 1;
    }
    auto parsed = base::json::parse(*text);
    if (!parsed || !parsed->is_object()) {
        // Packing a packed file again would hide the configuration from the reader. The
        // reader's own trace of the attempt is no message of this command.
        auto previousSink = base::setLogSink([](const std::string&) {});
        const bool packed = KXConfig::isPackedText(*text);
        base::setLogSink(std::move(previousSink));
        if (packed)
            std::fprintf(stderr, "pack-config: %s is already packed; nothing written\n", argv[1]);
        else
            std::fprintf(stderr, "pack-config: %s holds no JSON object%s\n", argv[1], KXConfig::plainJSONFault(*text).c_str());
        return 1;
    }
    // The file's own text is packed, byte for byte, so key order and spelling stay as written.
    std::vector<unsigned char> bytes(text->begin(), text->end());
    std::string packed = KXTools::dealWithString(KXTools::hexStringWithData(bytes), KXTools::randomStringWithLength(1));
    if (argc == 2) {
        std::fwrite(packed.data(), 1, packed.size(), stdout);
        return std::ferror(stdout) ? 1 : 0;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << packed;
    out.close();
    if (!out) {
        std::fprintf(stderr, "pack-config: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
