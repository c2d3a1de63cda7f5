// The names downloads are saved under: one safe file name from what the site suggests, and the
// first of " (1)", " (2)" ... that no file in the folder (nor another running download) has.
#include "base/DownloadNames.h"

#include "common/CaseName.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// One parameterised case: the name the site suggests, the files already in the folder, and the
// file name expected.
struct NameCase {
    const char* name;
    std::string suggested;
    std::vector<std::string> taken; // names in the folder already
    std::string expected; // the name chosen; empty: none
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

class UniqueDownloadName : public testing::TestWithParam<NameCase> { };

// The existence check handed to uniqueDownloadPath answers from the set of taken full paths, so no
// real folder is touched.
TEST_P(UniqueDownloadName, NeverNamesAFileThatIsThereAlready)
{
    const std::filesystem::path folder = "/home/someone/Downloads";
    std::set<std::filesystem::path> taken;
    for (auto& name : GetParam().taken)
        taken.insert(folder / name);
    auto path = base::uniqueDownloadPath(folder, GetParam().suggested, [&](const std::filesystem::path& candidate) { return taken.contains(candidate); });
    if (GetParam().expected.empty()) {
        EXPECT_FALSE(path);
        return;
    }
    ASSERT_TRUE(path);
    EXPECT_EQ(path->parent_path(), folder) << "always in the folder itself";
    EXPECT_EQ(path->filename().string(), GetParam().expected);
    EXPECT_FALSE(taken.contains(*path));
}

// Lists the plain name and the numbered ones below count, e.g. numbered("a", ".txt", 3) gives
// a.txt, a (1).txt and a (2).txt; count 10000 reaches a (9999).txt.
std::vector<std::string> numbered(const std::string& stem, const std::string& extension, unsigned count)
{
    std::vector<std::string> names { stem + extension };
    for (unsigned n = 1; n < count; ++n)
        names.push_back(stem + " (" + std::to_string(n) + ")" + extension);
    return names;
}

// The number goes before the last extension only, a leading dot is no extension, the lowest free
// number fills a gap, path parts of either slash are dropped, and an empty name or ".." falls back
// to "download", numbered in turn when taken.
INSTANTIATE_TEST_SUITE_P(Names, UniqueDownloadName,
    testing::Values(NameCase { "FreeNameAsSuggested", "report.pdf", {}, "report.pdf" },
        NameCase { "TakenGetsOne", "report.pdf", { "report.pdf" }, "report (1).pdf" },
        NameCase { "TakenTwiceGetsTwo", "report.pdf", { "report.pdf", "report (1).pdf" }, "report (2).pdf" },
        NameCase { "AGapIsFilled", "report.pdf", { "report.pdf", "report (2).pdf" }, "report (1).pdf" },
        NameCase { "OnlyTheLastExtension", "site.tar.gz", { "site.tar.gz" }, "site.tar (1).gz" },
        NameCase { "NoExtension", "README", { "README" }, "README (1)" },
        NameCase { "LeadingDotIsNoExtension", ".profile", { ".profile" }, ".profile (1)" },
        NameCase { "OtherNamesDoNotCount", "a.txt", { "b.txt", "a (1).txt" }, "a.txt" },
        NameCase { "PathKeepsItsLastPart", "../../.config/autostart/x.desktop", {}, "x.desktop" },
        NameCase { "BackslashPathKeepsItsLastPart", "..\\windows\\evil.exe", {}, "evil.exe" },
        NameCase { "DotDotNamesNoFile", "..", {}, "download" },
        NameCase { "EmptyNamesNoFile", "", { "download" }, "download (1)" },
        NameCase { "ControlCharactersReplaced", std::string("a\nb\x01.txt"), {}, "a_b_.txt" },
        NameCase { "TrailingDotsDropped", "notes.txt. . ", {}, "notes.txt" },
        NameCase { "ChineseName", "报告.pdf", { "报告.pdf" }, "报告 (1).pdf" },
        NameCase { "EveryNumberTaken", "a.txt", numbered("a", ".txt", 10000), "" }),
    testsupport::CaseName());

TEST(DownloadFileName, ALongNameIsCutAtACharacterAndKeepsItsExtension)
{
    // 200 copies of a character that is three bytes in UTF-8, 600 bytes in all, plus ".pdf".
    std::string stem;
    for (int i = 0; i < 200; ++i)
        stem += "报";
    const std::string name = base::downloadFileName(stem + ".pdf");
    // The name must leave room for the longest suffix the numbering adds and still fit a 255-byte
    // file name.
    EXPECT_LE(name.size() + std::string(" (9999)").size(), 255u);
    ASSERT_TRUE(name.ends_with(".pdf"));
    const std::string kept = name.substr(0, name.size() - 4);
    // Every character of the stem is three bytes, so a kept length divisible by 3 means no
    // character was split.
    EXPECT_EQ(kept.size() % 3, 0u) << "whole characters only";
    EXPECT_EQ(kept, stem.substr(0, kept.size()));
}

} // namespace
