// Reading the configuration: the packed form (filler dropped, hexadecimal pairs decoded, JSON
// parsed, properties filled) against plain JSON, on the demo bundle's file and on a larger
// file with many menu and side-bar items.
#include "config/KXConfig.h"
#include "config/KXTools.h"
#include "base/Bundle.h"
#include "base/Log.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>

namespace {

std::string demoPlain()
{
    static const std::string text = base::readFile(std::filesystem::path(SITESHELL_SOURCE_DIR) / "resources" / "config.json").value_or("{}");
    return text;
}

// The demo file with a full side menu and tool bar, as a larger site would configure.
std::string largePlain()
{
    static const std::string text = [] {
        auto object = base::json::parse(demoPlain()).value_or(base::Json::object());
        base::Json side = base::Json::array();
        base::Json menu = base::Json::array();
        for (int i = 0; i < 60; ++i) {
            side.push_back({ { "text", "栏目 " + std::to_string(i) + " 🚀" }, { "action", "http://127.0.0.1/section/" + std::to_string(i) }, { "icon", "icon" + std::to_string(i) } });
            menu.push_back({ { "text", "菜单" + std::to_string(i) }, { "action", "@home" }, { "icon", "home" } });
        }
        object["sideBar"] = side;
        object["menu"] = menu;
        return object.dump(4);
    }();
    return text;
}

std::string packed(const std::string& plain)
{
    return KXTools::dealWithString(KXTools::hexStringWithData({ plain.begin(), plain.end() }), KXTools::randomStringWithLength(1));
}

void readConfiguration(benchmark::State& state, const std::string& text)
{
    std::optional<std::string> input = text;
    for (auto _ : state) {
        auto config = KXConfig::fromText(input);
        benchmark::DoNotOptimize(config);
        if (!config)
            state.SkipWithError("the text holds no configuration");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_ReadPlainDemo(benchmark::State& state) { readConfiguration(state, demoPlain()); }
void BM_ReadPackedDemo(benchmark::State& state) { readConfiguration(state, packed(demoPlain())); }
void BM_ReadPlainLarge(benchmark::State& state) { readConfiguration(state, largePlain()); }
void BM_ReadPackedLarge(benchmark::State& state) { readConfiguration(state, packed(largePlain())); }

void BM_WritePackedLarge(benchmark::State& state)
{
    const std::string plain = largePlain();
    for (auto _ : state)
        benchmark::DoNotOptimize(packed(plain));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(plain.size()));
}

} // namespace

BENCHMARK(BM_ReadPlainDemo);
BENCHMARK(BM_ReadPackedDemo);
BENCHMARK(BM_ReadPlainLarge);
BENCHMARK(BM_ReadPackedLarge);
BENCHMARK(BM_WritePackedLarge);

int main(int argc, char** argv)
{
    // The packed reader logs one line per read; keep the report readable.
    base::setLogSink([](const std::string&) {});
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
