// The application bundle: resource lookup and the property list.
#include "common/ScratchFolder.h"
#include "base/Bundle.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using base::Json;

namespace {

// Each test gets its own scratch folder holding a bundle folder with config.json, an extensionless
// guide0 and images/logo.png, plus secret.json one level above the bundle as the file that the
// escape attempts in the tests point at.
class BundleTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_root = m_scratch.path();
        std::filesystem::create_directories(m_root / "bundle" / "images");
        std::ofstream(m_root / "bundle" / "config.json") << "{}";
        std::ofstream(m_root / "bundle" / "guide0") << "GIF89a";
        std::ofstream(m_root / "bundle" / "images" / "logo.png") << "png";
        std::ofstream(m_root / "secret.json") << "{}";
    }

    // Writes or truncates Info.plist inside the bundle; the tests call it before constructing the
    // Bundle, which reads the property list from the bundle folder.
    void writeInfo(const std::string& xml) { std::ofstream(m_root / "bundle" / "Info.plist") << xml; }

    testsupport::ScratchFolder m_scratch { "bundle" };
    std::filesystem::path m_root;
};

// The XML declaration, doctype and opening plist tag; tests append the root dict and the closing
// tags themselves.
const char* plistHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                        "<plist version=\"1.0\">\n";

} // namespace

TEST_F(BundleTest, FindsResourcesInsideTheBundleOnly)
{
    base::Bundle bundle(m_root / "bundle");
    EXPECT_EQ(bundle.pathForResource("config", "json"), m_root / "bundle" / "config.json");
    EXPECT_EQ(bundle.pathForResource("guide0"), m_root / "bundle" / "guide0");
    // A name may hold a subfolder; the type is joined as the extension, so "images/logo" with
    // "png" resolves to images/logo.png.
    EXPECT_EQ(bundle.pathForResource("images/logo", "png"), m_root / "bundle" / "images" / "logo.png");
    // Each refused pair must give no path: parent-folder escapes (also through a subfolder), an
    // empty name, a missing file, an extension differing only in case, a directory, and an
    // absolute path.
    struct {
        const char* name;
        const char* type;
    } refused[] = {
        { "../secret", "json" },
        { "images/../../secret", "json" },
        { "..", "" },
        { "", "json" },
        { "", "" },
        { "missing", "json" },
        { "config", "JSON" },
        { "images", "" },
        { "/etc/hostname", "" },
    };
    for (const auto& c : refused)
        EXPECT_FALSE(bundle.pathForResource(c.name, c.type)) << c.name << "." << c.type;
    // An absolute path to secret.json, a file that exists but lies outside the bundle, is refused
    // as well.
    auto absolute = (m_root / "secret").string();
    EXPECT_FALSE(bundle.pathForResource(absolute, "json"));
}

TEST_F(BundleTest, InfoPlistQueriesSchemesAndTypes)
{
    // The document checks entity decoding (&amp; becomes &), a comment between entries, key and
    // value on one line, a negative integer, a real, both booleans, a self-closed empty string and
    // a nested dict holding an empty array.
    writeInfo(std::string(plistHead) + R"(<dict>
    <key>CFBundleIdentifier</key>
    <string>com.example.site</string>
    <key>LSApplicationQueriesSchemes</key>
    <array>
        <string>weixin</string>
        <string>mqqapi</string>
        <string>tel&amp;x</string>
    </array>
    <!-- a comment between entries -->
    <key>KXCrashReporterAppID</key>
    <string>7b3d91a0c4</string>
    <key>Count</key><integer>-12</integer>
    <key>Ratio</key><real>1.5</real>
    <key>Yes</key><true/>
    <key>No</key><false/>
    <key>Empty</key><string/>
    <key>Nested</key><dict><key>inner</key><array/></dict>
</dict>
</plist>
)");
    base::Bundle bundle(m_root / "bundle");
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("LSApplicationQueriesSchemes"), Json::array({ "weixin", "mqqapi", "tel&x" }));
    EXPECT_EQ(bundle.bundleIdentifier(), "com.example.site");
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("KXCrashReporterAppID"), "7b3d91a0c4");
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("Count"), -12);
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("Ratio"), 1.5);
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("Yes"), true);
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("No"), false);
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("Empty"), "");
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("Nested"), Json({ { "inner", Json::array() } }));
    // A key absent from the dictionary yields a null Json value, not an error.
    EXPECT_TRUE(bundle.objectForInfoDictionaryKey("Missing").is_null());
}

TEST_F(BundleTest, MissingOrBrokenInfoPlistGivesAnEmptyDictionary)
{
    // nullptr stands for no Info.plist at all; the others are empty, not XML, a key without a
    // value, and a root that is an array rather than a dict, and each must yield an empty
    // dictionary.
    const char* contents[] = { nullptr, "", "not xml", "<plist><dict><key>a</key></dict></plist>", "<plist><array><string>x</string></array></plist>" };
    for (const char* content : contents) {
        // Removes the previous iteration's file so each case starts without one;
        // std::filesystem::remove returns false rather than throwing when the file is absent.
        std::filesystem::remove(m_root / "bundle" / "Info.plist");
        if (content)
            writeInfo(content);
        base::Bundle bundle(m_root / "bundle");
        EXPECT_EQ(bundle.infoDictionary(), Json::object()) << (content ? content : "(no file)");
        EXPECT_EQ(bundle.bundleIdentifier(), "");
    }
}

TEST(PropertyList, ReadsTheValueUnderThePlistRootAndRefusesBrokenDocuments)
{
    // The root value under plist may be any type, not only a dict, and &lt; decodes to <.
    EXPECT_EQ(base::parsePropertyList("<plist version=\"1.0\"><array><integer>1</integer><string>a&lt;b</string></array></plist>"),
        Json::array({ 1, "a<b" }));
    // An empty plist element yields an empty object, while a document with no plist root or with
    // an unterminated element is refused.
    EXPECT_EQ(base::parsePropertyList("<plist/>"), Json::object());
    EXPECT_FALSE(base::parsePropertyList("<dict></dict>"));
    EXPECT_FALSE(base::parsePropertyList("<plist><dict><key>a</key><string>unterminated</dict></plist>"));
}

TEST(ReadFile, MissingFileGivesNothing)
{
    EXPECT_FALSE(base::readFile("/nonexistent/siteshell/file"));
}

TEST(PropertyList, RefusesDeepNesting)
{
    // Builds depth opening tags followed by as many closing tags, e.g. nested(2, "<array>",
    // "</array>") gives "<plist><array><array></array></array></plist>".
    auto nested = [](size_t depth, const char* open, const char* close) {
        std::string text = "<plist>";
        for (size_t i = 0; i < depth; ++i)
            text += open;
        for (size_t i = 0; i < depth; ++i)
            text += close;
        return text + "</plist>";
    };
    // Exactly base::json::maximumDepth levels parse and one more is refused; 100000 levels of
    // arrays, and of dicts each opened with a key, are refused too.
    EXPECT_TRUE(base::parsePropertyList(nested(base::json::maximumDepth, "<array>", "</array>")));
    EXPECT_FALSE(base::parsePropertyList(nested(base::json::maximumDepth + 1, "<array>", "</array>")));
    EXPECT_FALSE(base::parsePropertyList(nested(100000, "<array>", "</array>")));
    EXPECT_FALSE(base::parsePropertyList(nested(100000, "<dict><key>k</key>", "</dict>")));
}

// What stands at a file's place is named, and nothing blocks or grows without bound.
TEST(ReadFile, NamesWhatStandsInPlaceOfAFile)
{
    testsupport::ScratchFolder scratch("readfile");
    const std::filesystem::path& dir = scratch.path();
    std::filesystem::create_directories(dir / "folder");
    std::ofstream(dir / "small") << "text";
    std::ofstream(dir / "large") << std::string(2000, 'x');
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // A symbolic link that points at itself, so following it loops.
    std::filesystem::create_symlink(dir / "loop", dir / "loop");
    std::filesystem::create_symlink(dir / "small", dir / "link");

    using Kind = base::FileReadProblem::Kind;
    struct {
        const char* name;
        std::optional<Kind> problem;
        const char* message;
    } cases[] = {
        { "small", std::nullopt, "" },
        { "link", std::nullopt, "" },
        { "missing", Kind::Missing, "does not exist" },
        { "folder", Kind::NotAFile, "is a directory" },
        { "fifo", Kind::NotAFile, "is a FIFO, not a file" },
        { "loop", Kind::NotAFile, "is a symbolic link loop" },
        { "large", Kind::TooLarge, "is larger than 1000 bytes" },
    };
    for (const auto& c : cases) {
        // readRegularFile returns either the file's text or a FileReadProblem, here with a limit
        // of 1000 bytes, which the 2000-byte file exceeds.
        auto result = base::readRegularFile(dir / c.name, 1000);
        auto* problem = std::get_if<base::FileReadProblem>(&result);
        // ASSERT stops the case on a mismatch, so *c.problem below is only reached when the case
        // expects a problem.
        ASSERT_EQ(problem != nullptr, c.problem.has_value()) << c.name;
        if (problem) {
            EXPECT_EQ(problem->kind, *c.problem) << c.name;
            EXPECT_EQ(problem->message, c.message) << c.name;
        } else {
            EXPECT_EQ(std::get<std::string>(result), "text") << c.name;
        }
    }
}
