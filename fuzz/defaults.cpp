// The user-defaults reader on any file content: read, look a key up, change a value and render
// what a write would store (the write itself only adds an fsync per input).
#include "FuzzSupport.h"
#include "base/UserDefaults.h"

#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace {

// One scratch file for the whole run, reused by every input.
const std::filesystem::path& scratchFile()
{
    static const std::filesystem::path file = [] {
        auto folder = std::filesystem::temp_directory_path() / ("fuzz-defaults-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        return folder / "defaults.json";
    }();
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    fuzzsupport::silenceLog();
    if (FILE* out = std::fopen(scratchFile().c_str(), "wb")) {
        std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
    base::UserDefaults defaults(scratchFile());
    (void)defaults.stringForKey("KXRealURL");
    (void)defaults.boolForKey("VFirstView");
    defaults.setObject("http://127.0.0.1/", "KXRealURL");
    (void)base::Json(defaults.objectForKey("KXRealURL")).dump();
    return 0;
}
