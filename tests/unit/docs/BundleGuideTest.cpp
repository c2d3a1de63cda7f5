// The user's guide to bundles (docs/bundle.md) against the code: its key table has one row for
// every key the configuration reader takes, with the reader's type, and no row for a key the
// reader does not know; the configurations shipped with the source and the guide's example use
// known keys only; the README points to the guide and names every command-line option.
#include "app/CommandLine.h"
#include "base/Bundle.h"
#include "base/Json.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// SITESHELL_SOURCE_DIR must be defined at compile time; every file these tests read is found under
// it.
const std::filesystem::path sourceDir = SITESHELL_SOURCE_DIR;

// There is one kind for each KX_ macro family in KXConfigKeys.def.
enum class Kind { String,
    Boolean,
    Integer,
    Array };

// The reader's keys, from the same list the reader is made from.
const std::map<std::string, Kind>& codeKeys()
{
    // Each entry of KXConfigKeys.def calls one of the four macros, which here emplace the key with
    // its kind, and the map is built once on first use. If a key repeats, emplace keeps the first
    // kind.
    static const std::map<std::string, Kind> keys = [] {
        std::map<std::string, Kind> all;
#define KX_STRING(key, name, setter) all.emplace(key, Kind::String);
#define KX_BOOL(key, name, setter) all.emplace(key, Kind::Boolean);
#define KX_INT(key, name, setter) all.emplace(key, Kind::Integer);
#define KX_ARRAY(key, name, setter) all.emplace(key, Kind::Array);
#include "config/KXConfigKeys.def"
#undef KX_STRING
#undef KX_BOOL
#undef KX_INT
#undef KX_ARRAY
        return all;
    }();
    return keys;
}

// The types the guide may give a key of each kind.
bool typeFits(Kind kind, const std::string& type)
{
    switch (kind) {
    case Kind::String:
        // A key that is read as a string may be listed in the guide either as a string or as a
        // colour.
        return type == "string" || type == "colour";
    case Kind::Boolean:
        return type == "boolean";
    case Kind::Integer:
        return type == "integer";
    case Kind::Array:
        return type == "array";
    }
    // This line is reached only by a value outside the four enumerators.
    return false;
}

std::string trim(const std::string& text)
{
    // Only spaces and tabs are trimmed, and a line of blanks gives empty text. Whenever begin is
    // found, end is found too, so the substring is always in range.
    auto begin = text.find_first_not_of(" \t");
    auto end = text.find_last_not_of(" \t");
    return begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
}

// The cells of a table line "| a | b | c |".
std::vector<std::string> cells(const std::string& line)
{
    std::vector<std::string> out;
    std::string cell;
    // The loop starts after the first character, the leading pipe, and closes a cell at each
    // unescaped pipe; the backslash of an escaped pipe stays in the cell. Text after the last pipe
    // is never pushed, so "| `a` | string |" gives ["`a`", "string"].
    for (size_t i = 1; i < line.size(); ++i) {
        if (line[i] == '|' && line[i - 1] != '\\') {
            out.push_back(trim(cell));
            cell.clear();
        } else {
            cell += line[i];
        }
    }
    return out;
}

struct Row {
    // This is the one-based line number in the guide, used in failure messages.
    int line;
    std::vector<std::string> cells;
};

const std::string& guideText()
{
    // A missing guide reads as empty text, which the tests check for first.
    static const std::string text = base::readFile(sourceDir / "docs" / "bundle.md").value_or("");
    return text;
}

// The rows of the table under the heading, up to the next heading.
std::vector<Row> tableUnder(const std::string& heading)
{
    std::istringstream in(guideText());
    std::vector<Row> rows;
    bool inside = false;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        // Any line starting with '#' is a heading of any level. The text after its first space,
        // trimmed, decides whether the lines that follow belong to the table; "### Configuration
        // keys" gives "Configuration keys".
        if (line.starts_with("#")) {
            inside = trim(line.substr(line.find(' ') + 1)) == heading;
            continue;
        }
        // Only lines starting with "| `" count as rows, which leaves out the table's header and
        // its dash line.
        if (inside && line.starts_with("| `"))
            rows.push_back({ number, cells(line) });
    }
    return rows;
}

// The JSON text of the first ```json block of the guide.
std::string exampleConfiguration()
{
    const std::string& text = guideText();
    auto start = text.find("```json\n");
    if (start == std::string::npos)
        return {};
    // 8 is the length of "```json\n".
    start += 8;
    auto end = text.find("```", start);
    return end == std::string::npos ? std::string() : text.substr(start, end - start);
}

void expectKnownKeys(const std::string& what, const std::string& text)
{
    auto parsed = base::json::parse(text);
    // A failed ASSERT in this helper returns from the helper only, so the test goes on to check
    // the remaining files.
    ASSERT_TRUE(parsed && parsed->is_object()) << what << " holds no JSON object";
    // Only top-level keys are checked.
    for (const auto& [key, value] : parsed->items())
        EXPECT_TRUE(codeKeys().contains(key)) << what << ": \"" << key << "\" is no configuration key";
}

} // namespace

TEST(BundleGuide, KeyTableHasOneRowPerKeyWithItsType)
{
    ASSERT_FALSE(guideText().empty()) << "docs/bundle.md cannot be read";
    auto rows = tableUnder("Configuration keys");
    ASSERT_FALSE(rows.empty()) << "no key table under \"### Configuration keys\"";

    const std::set<std::string> pageWords { "web", "browser", "legacy", "message", "launch", "none" };
    std::map<std::string, int> seen;
    for (const auto& row : rows) {
        // The five cells are the key, its type, the value when absent, what the key does, and the
        // page types it applies to.
        ASSERT_EQ(row.cells.size(), 5u) << "docs/bundle.md:" << row.line << ": a key row has five cells";
        std::string key = row.cells[0];
        // At least one character must sit between the backticks.
        ASSERT_TRUE(key.size() > 2 && key.front() == '`' && key.back() == '`') << "docs/bundle.md:" << row.line;
        key = key.substr(1, key.size() - 2);
        auto known = codeKeys().find(key);
        if (known == codeKeys().end()) {
            ADD_FAILURE() << "docs/bundle.md:" << row.line << ": \"" << key << "\" is no key the configuration reader takes";
            continue;
        }
        // The post-increment yields 0 only for the first row of a key, so a second row fails.
        EXPECT_EQ(seen[key]++, 0) << "docs/bundle.md:" << row.line << ": \"" << key << "\" has a second row";
        EXPECT_TRUE(typeFits(known->second, row.cells[1])) << "docs/bundle.md:" << row.line << ": \"" << key << "\" is no " << row.cells[1];
        EXPECT_FALSE(row.cells[2].empty()) << "docs/bundle.md:" << row.line << ": no value when absent";
        // The description must be more than 10 characters long, as a floor for a real description.
        EXPECT_GT(row.cells[3].size(), 10u) << "docs/bundle.md:" << row.line << ": says not what \"" << key << "\" does";
        std::istringstream pages(row.cells[4]);
        int count = 0;
        // The page-type cell is split at commas and each word is trimmed. An empty cell yields no
        // word, so count stays 0 and the check below fails.
        for (std::string word; std::getline(pages, word, ',');) {
            ++count;
            EXPECT_TRUE(pageWords.contains(trim(word))) << "docs/bundle.md:" << row.line << ": page type \"" << trim(word) << "\"";
        }
        EXPECT_GT(count, 0) << "docs/bundle.md:" << row.line;
    }
    // This is the reverse direction: every key the reader takes needs a row in the table.
    for (const auto& [key, kind] : codeKeys())
        EXPECT_TRUE(seen.contains(key)) << "the configuration key \"" << key << "\" has no row in docs/bundle.md's key table";
}

TEST(BundleGuide, ShippedConfigurationsAndTheExampleUseKnownKeys)
{
    auto example = exampleConfiguration();
    ASSERT_FALSE(example.empty()) << "docs/bundle.md has no ```json example";
    expectKnownKeys("the example in docs/bundle.md", example);

    expectKnownKeys("resources/config.json", base::readFile(sourceDir / "resources" / "config.json").value_or(""));
    int bundles = 0;
    // Every subdirectory of examples/ is a bundle that must hold a config.json. A missing file
    // reads as empty text and fails the object check in expectKnownKeys.
    for (const auto& entry : std::filesystem::directory_iterator(sourceDir / "examples")) {
        if (!entry.is_directory())
            continue;
        ++bundles;
        auto path = entry.path() / "config.json";
        expectKnownKeys(path.lexically_relative(sourceDir).string(), base::readFile(path).value_or(""));
    }
    EXPECT_GT(bundles, 0) << "no example bundle under examples/";
}

TEST(BundleGuide, ReadmeLinksTheGuideAndNamesEveryOption)
{
    auto readme = base::readFile(sourceDir / "README.md").value_or("");
    ASSERT_FALSE(readme.empty());
    EXPECT_NE(readme.find("docs/bundle.md"), std::string::npos);
    for (const auto& option : commandline::options()) {
        if (option.help.empty())
            continue; // a hook for tests, not for users
        // The search is for a backtick followed by the option name, so the option is found
        // wherever it is written in backticks in the README.
        EXPECT_NE(readme.find("`" + std::string(option.name)), std::string::npos) << option.name << " is not in the README";
    }
    // --help and --version are checked separately, in their full backticked form.
    EXPECT_NE(readme.find("`--help`"), std::string::npos);
    EXPECT_NE(readme.find("`--version`"), std::string::npos);
}

namespace {

// What a newcomer trips over is written down, and a line that no longer holds is gone.
struct DocumentCase {
    const char* name;
    const char* file;
    const char* text;
    // When present is false, the text must no longer appear in the file.
    bool present;
};

class DocumentedPoints : public testing::TestWithParam<DocumentCase> { };

TEST_P(DocumentedPoints, SayWhatHolds)
{
    auto text = base::readFile(sourceDir / GetParam().file).value_or("");
    ASSERT_FALSE(text.empty()) << GetParam().file;
    // The guide wraps its lines: compare with every run of white space made one space.
    std::string flat;
    // Spaces and newlines collapse to a single space, and leading ones are dropped; tabs and all
    // other characters stay, so "a\n  b" becomes "a b".
    for (char c : text) {
        const bool space = c == ' ' || c == '\n';
        if (!space || (!flat.empty() && flat.back() != ' '))
            flat += space ? ' ' : c;
    }
    EXPECT_EQ(flat.find(GetParam().text) != std::string::npos, GetParam().present) << GetParam().file << ": " << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Docs, DocumentedPoints,
    testing::Values(DocumentCase { "NoVideoDecoderLineGone", "README.md", "no video decoder", false },
        DocumentCase { "ScreenshotIsARealLaunch", "docs/bundle.md", "A `--screenshot` run is a real launch too", true },
        DocumentCase { "FreshHomeShowsTheGuide", "docs/bundle.md", "HOME=$(mktemp -d) siteshell --bundle MyApp --screenshot guide.png", true },
        DocumentCase { "ToolBarIconsKeepTheirColours", "docs/bundle.md", "Tool-bar icons keep their own colours", true },
        DocumentCase { "BarAndMenuIconsTakeTheColour", "docs/bundle.md", "Navigation-bar icons and side-menu icons are drawn as one-colour shapes", true },
        DocumentCase { "RightBarOrder", "docs/bundle.md", "the first entry of `rightActionBarIcons` is the **rightmost** item", true },
        DocumentCase { "FrontPushNeedsAPushService", "README.md", "without it a `front` push shows nothing", true },
        DocumentCase { "SideMenuSwipeIsQuick", "docs/bundle.md", "A swipe is a quick flick across the page", true },
        DocumentCase { "BarItemIsTheSureWay", "docs/bundle.md", "the `@sideBar` item is the sure way to open a menu", true }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
