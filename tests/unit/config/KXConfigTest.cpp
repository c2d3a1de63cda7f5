// The configuration reader: every key of the file lands in its own property with its own
// conversion, null reads as absent, names are case-sensitive, and the packed and plain forms
// of one object give the same configuration.
#include "common/ScratchFolder.h"
#include "common/CapturedLog.h"
#include "config/KXConfig.h"
#include "common/CaseName.h"
#include "config/KXTools.h"
#include "base/Bundle.h"
#include "base/Log.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <set>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using base::Json;

namespace {

enum class Kind { S,
    A,
    B,
    I };

// A key of the file, its kind, and a reader that turns the matching property into Json, so every
// kind is compared the same way.
struct KeyCase {
    const char* key;
    Kind kind;
    Json (*read)(const KXConfig&);
};

// The file's keys and the property each one fills, written out here independently of the
// reader's own list so that a swapped or misspelt key shows.
const KeyCase keyTable[] = {
    { "name", Kind::S, [](const KXConfig& c) { return Json(c.appName()); } },
    { "titleColor", Kind::S, [](const KXConfig& c) { return Json(c.appTitleColor()); } },
    { "umengId", Kind::S, [](const KXConfig& c) { return Json(c.umengAppKey()); } },
    { "jPushId", Kind::S, [](const KXConfig& c) { return Json(c.JPushAppKey()); } },
    { "Channel", Kind::S, [](const KXConfig& c) { return Json(c.channel()); } },
    { "clearCookie", Kind::B, [](const KXConfig& c) { return Json(c.clearCookie()); } },
    { "hideNavigatorWhenLandscape", Kind::B, [](const KXConfig& c) { return Json(c.hideToolbarOnLandscape()); } },
    { "guide", Kind::I, [](const KXConfig& c) { return Json(c.guidePageCount()); } },
    { "splashTime", Kind::I, [](const KXConfig& c) { return Json(c.splashTime()); } },
    { "supportSplash", Kind::B, [](const KXConfig& c) { return Json(c.supportSplash()); } },
    { "supportScheme", Kind::B, [](const KXConfig& c) { return Json(c.supportScheme()); } },
    { "supportLongPressSavePicture", Kind::B, [](const KXConfig& c) { return Json(c.supportLongPressSavePicture()); } },
    { "actionBarColor", Kind::S, [](const KXConfig& c) { return Json(c.actionBarColor()); } },
    { "loadingAnimationColor", Kind::S, [](const KXConfig& c) { return Json(c.loadingAnimationColor()); } },
    { "menu", Kind::A, [](const KXConfig& c) { return Json(c.bottomMenu()); } },
    { "leftActionBarIcons", Kind::A, [](const KXConfig& c) { return Json(c.leftNavMenu()); } },
    { "rightActionBarIcons", Kind::A, [](const KXConfig& c) { return Json(c.rightNavMenu()); } },
    { "isSupportZoom", Kind::B, [](const KXConfig& c) { return Json(c.webViewScaleEnabled()); } },
    { "supportFullScreen", Kind::B, [](const KXConfig& c) { return Json(c.supportFullScreen()); } },
    { "supportNavigator", Kind::B, [](const KXConfig& c) { return Json(c.supportNavigator()); } },
    { "loadingAnimationType", Kind::I, [](const KXConfig& c) { return Json(c.webViewLoadingAnimationType()); } },
    { "isLoadRealAddressByUrl", Kind::B, [](const KXConfig& c) { return Json(c.isLoadRealAddressByUrl()); } },
    { "statusBarType", Kind::B, [](const KXConfig& c) { return Json(c.isBlackStatusBarStyle()); } },
    { "supportPullToRefresh", Kind::B, [](const KXConfig& c) { return Json(c.supportPullToRefresh()); } },
    { "supportActionBar", Kind::B, [](const KXConfig& c) { return Json(c.supportActionBar()); } },
    { "statusBarColor", Kind::S, [](const KXConfig& c) { return Json(c.statusBarColor()); } },
    { "statusBarTextColorMode", Kind::B, [](const KXConfig& c) { return Json(c.statusBarTextColorMode()); } },
    { "menuBackgroundColor", Kind::S, [](const KXConfig& c) { return Json(c.menuBackgroundColor()); } },
    { "menuTextColor", Kind::S, [](const KXConfig& c) { return Json(c.menuTextColor()); } },
    { "wxAppId", Kind::S, [](const KXConfig& c) { return Json(c.WXAppID()); } },
    { "qqAppId", Kind::S, [](const KXConfig& c) { return Json(c.QQAppID()); } },
    { "supportForwardBackGesture", Kind::B, [](const KXConfig& c) { return Json(c.isBackForwardGestureEnabled()); } },
    { "webViewType", Kind::I, [](const KXConfig& c) { return Json(c.webViewType()); } },
    { "url", Kind::S, [](const KXConfig& c) { return Json(c.webViewURLString()); } },
    { "isSupportLongPressCopy", Kind::B, [](const KXConfig& c) { return Json(c.isSupportLongPressCopy()); } },
    { "isSupportLocation", Kind::B, [](const KXConfig& c) { return Json(c.isSupportLocation()); } },
    { "appId", Kind::S, [](const KXConfig& c) { return Json(c.appId()); } },
    { "supportDownloadFile", Kind::B, [](const KXConfig& c) { return Json(c.supportDownloadFile()); } },
    { "supportUpgradeTip", Kind::B, [](const KXConfig& c) { return Json(c.supportUpgradeTip()); } },
    { "supportQRCode", Kind::B, [](const KXConfig& c) { return Json(c.supportQRCode()); } },
    { "supportWebPageZoom", Kind::B, [](const KXConfig& c) { return Json(c.supportWebPageZoom()); } },
    { "supportPhoneBook", Kind::B, [](const KXConfig& c) { return Json(c.supportPhoneBook()); } },
    { "supportAdBlock", Kind::B, [](const KXConfig& c) { return Json(c.supportAdBlock()); } },
    { "supportSideBar", Kind::B, [](const KXConfig& c) { return Json(c.supportSideBar()); } },
    { "menuPressedTextColor", Kind::S, [](const KXConfig& c) { return Json(c.menuPressedTextColor()); } },
    { "titleBarText", Kind::S, [](const KXConfig& c) { return Json(c.titleBarText()); } },
    { "sideBar", Kind::A, [](const KXConfig& c) { return Json(c.sideBar()); } },
    { "sideBarBackgroundColor", Kind::S, [](const KXConfig& c) { return Json(c.sideBarBackgroundColor()); } },
    { "sideBarTextAndIconColor", Kind::S, [](const KXConfig& c) { return Json(c.sideBarTextAndIconColor()); } },
    { "supportSideBarLogo", Kind::B, [](const KXConfig& c) { return Json(c.supportSideBarLogo()); } },
    { "supportGuideEnterMainPageButton", Kind::B, [](const KXConfig& c) { return Json(c.supportGuideEnterMainPageButton()); } },
    { "guideEnterMainPageButtonColor", Kind::S, [](const KXConfig& c) { return Json(c.guideEnterMainPageButtonColor()); } },
    { "shareText", Kind::S, [](const KXConfig& c) { return Json(c.shareText()); } },
    { "shareUrl", Kind::S, [](const KXConfig& c) { return Json(c.shareUrl()); } },
    { "isSupportShowSplashSkipButton", Kind::B, [](const KXConfig& c) { return Json(c.isSupportShowSplashSkipButton()); } },
    { "isSupportStatusBarBackgroundExtend", Kind::B, [](const KXConfig& c) { return Json(c.isSupportStatusBarBackgroundExtend()); } },
};

// The value a property holds when its key is missing or null. The return after the switch covers
// any value outside the four listed.
Json defaultOf(Kind kind)
{
    switch (kind) {
    case Kind::S:
    case Kind::A:
        return nullptr;
    case Kind::B:
        return false;
    case Kind::I:
        return 0;
    }
    return nullptr;
}

// A value of the key's own type, and what the property then holds.
std::pair<Json, Json> sampleFor(const KeyCase& entry)
{
    // Every sample differs from the default, so a filled property shows. Text samples carry the
    // key itself, for example "name" gives "v:name", so a property filled from the wrong key shows
    // a different text.
    switch (entry.kind) {
    case Kind::S:
        return { std::string("v:") + entry.key, std::string("v:") + entry.key };
    case Kind::A:
        return { Json::array({ { { "title", entry.key } } }), Json::array({ { { "title", entry.key } } }) };
    case Kind::B:
        return { true, true };
    case Kind::I:
        return { 3, 3 };
    }
    return {};
}

// Every property except the one under test keeps its absent value.
void expectOthersDefault(const KXConfig& config, const char* except)
{
    // The key is compared as a std::string, since comparing the two char pointers would test
    // identity, not text.
    for (const auto& other : keyTable) {
        if (std::string(other.key) == except)
            continue;
        EXPECT_EQ(other.read(config), defaultOf(other.kind)) << "key " << other.key << " disturbed by " << except;
    }
}

// Collects every property under its file key, so two configurations can be compared whole in one
// equality.
Json snapshot(const KXConfig& config)
{
    Json all = Json::object();
    for (const auto& entry : keyTable)
        all[entry.key] = entry.read(config);
    return all;
}

// The writing steps of the packed form.
std::string pack(const std::string& json)
{
    // The text's bytes become hexadecimal text, which goes to dealWithString with one random
    // character. The tests rely only on fromText reading the result back to the same object.
    std::vector<unsigned char> bytes(json.begin(), json.end());
    return KXTools::dealWithString(KXTools::hexStringWithData(bytes), KXTools::randomStringWithLength(1));
}

} // namespace

// The table must hold 56 rows with 56 distinct names, so a duplicated row fails here rather than
// silently covering one key twice.
TEST(KXConfigKeys, TableHoldsFiftySixDistinctKeys)
{
    ASSERT_EQ(std::size(keyTable), 56u);
    std::set<std::string> names;
    for (const auto& entry : keyTable)
        names.insert(entry.key);
    EXPECT_EQ(names.size(), 56u);
}

// Each key is read alone: its own property takes the sample, and every other property must keep
// its absent value.
TEST(KXConfigKeys, EachKeyFillsItsOwnPropertyOnly)
{
    for (const auto& entry : keyTable) {
        SCOPED_TRACE(entry.key);
        auto [value, expected] = sampleFor(entry);
        auto config = KXConfig::fromObject(Json { { entry.key, value } });
        EXPECT_EQ(entry.read(config), expected);
        expectOthersDefault(config, entry.key);
    }
}

// An explicit null must read exactly like a missing key for every kind, including false for
// booleans and 0 for integers.
TEST(KXConfigKeys, NullReadsAsAbsentForEveryKey)
{
    for (const auto& entry : keyTable) {
        SCOPED_TRACE(entry.key);
        auto config = KXConfig::fromObject(Json { { entry.key, nullptr } });
        EXPECT_EQ(entry.read(config), defaultOf(entry.kind));
    }
}

// Text and array keys store whatever Json they are given, without conversion or fallback: "menu"
// set to 5 reads back 5, and an empty text stays an empty text rather than becoming null.
TEST(KXConfigKeys, StringAndArrayKeysKeepWrongTypesUnchanged)
{
    const Json odd[] = { 5, 2.5, true, false, Json::array({ 1, "x" }), Json { { "a", 1 } }, "", "文字" };
    for (const auto& entry : keyTable) {
        if (entry.kind != Kind::S && entry.kind != Kind::A)
            continue;
        for (const auto& value : odd) {
            SCOPED_TRACE(std::string(entry.key) + " = " + value.dump());
            EXPECT_EQ(entry.read(KXConfig::fromObject(Json { { entry.key, value } })), value);
        }
    }
}

// The first letter's case is flipped, so "name" becomes "Name" and "Channel" becomes "channel",
// and the flipped key must fill nothing. "Channel" is checked again by hand because it is the one
// key that starts in capitals.
TEST(KXConfigKeys, NamesAreCaseSensitive)
{
    for (const auto& entry : keyTable) {
        std::string upper = entry.key;
        upper[0] = static_cast<char>(std::isupper(static_cast<unsigned char>(upper[0])) ? std::tolower(upper[0]) : std::toupper(upper[0]));
        SCOPED_TRACE(upper);
        auto [value, expected] = sampleFor(entry);
        auto config = KXConfig::fromObject(Json { { upper, value } });
        EXPECT_EQ(entry.read(config), defaultOf(entry.kind));
    }
    auto config = KXConfig::fromObject(Json { { "channel", "lower" } });
    EXPECT_TRUE(config.channel().is_null());
    EXPECT_EQ(KXConfig::fromObject(Json { { "Channel", "upper" } }).channel(), "upper");
}

// A raw value, and the boolean and the integer that every key of those kinds must read from it.
struct ConversionCase {
    Json value;
    bool boolean;
    int integer;
};

// The Json type name leads the case name, so 3 and "3" get different test names.
std::string caseName(const ConversionCase& c)
{
    return std::string(c.value.type_name()) + "_" + testsupport::spelledCaseName(c.value.dump());
}

class KXConfigConversion : public testing::TestWithParam<ConversionCase> { };

// Every BOOL key takes the boolean reading, every integer key the integer reading.
TEST_P(KXConfigConversion, BoolAndIntegerKeys)
{
    const auto& param = GetParam();
    for (const auto& entry : keyTable) {
        if (entry.kind != Kind::B && entry.kind != Kind::I)
            continue;
        SCOPED_TRACE(entry.key);
        auto config = KXConfig::fromObject(Json { { entry.key, param.value } });
        // The guide count alone is capped (see KXConfigLimits).
        int integer = std::string(entry.key) == "guide" ? std::min(param.integer, KXConfig::maximumGuidePageCount) : param.integer;
        // Only the guide count is capped, so for "guide" the expected integer is limited to
        // maximumGuidePageCount.
        if (entry.kind == Kind::B)
            EXPECT_EQ(entry.read(config), Json(param.boolean));
        else
            EXPECT_EQ(entry.read(config), Json(integer));
    }
}

// Numbers truncate toward zero, so 3.9 gives 3 and -3.9 gives -3, and 0.4 gives 0 yet still reads
// true. Texts take their leading integer after spaces (" 12px" gives 12), so "YES" is true but 0,
// while "no" and "" are false. Values outside int clamp to INT_MAX or INT_MIN. Arrays, objects and
// null read false and 0.
INSTANTIATE_TEST_SUITE_P(Values, KXConfigConversion,
    testing::Values(
        ConversionCase { true, true, 1 },
        ConversionCase { false, false, 0 },
        ConversionCase { 1, true, 1 },
        ConversionCase { 0, false, 0 },
        ConversionCase { -2, true, -2 },
        ConversionCase { 3.9, true, 3 },
        ConversionCase { -3.9, true, -3 },
        ConversionCase { 0.4, true, 0 },
        ConversionCase { "3", true, 3 },
        ConversionCase { " 12px", true, 12 },
        ConversionCase { "-7", true, -7 },
        ConversionCase { "YES", true, 0 },
        ConversionCase { "no", false, 0 },
        ConversionCase { "", false, 0 },
        ConversionCase { 1e12, true, INT_MAX },
        ConversionCase { -1e12, true, INT_MIN },
        ConversionCase { Json(4294967296LL), true, INT_MAX },
        ConversionCase { Json(-4294967296LL), true, INT_MIN },
        ConversionCase { "99999999999", true, INT_MAX },
        ConversionCase { Json::array({ 1 }), false, 0 },
        ConversionCase { Json { { "a", 1 } }, false, 0 },
        ConversionCase { nullptr, false, 0 }),
    testsupport::CaseName());

// A webViewType value and the three flags expected for it.
struct DerivedCase {
    int webViewType;
    bool wk, safari, ui;
};

std::string caseName(const DerivedCase& c)
{
    return "type" + std::to_string(c.webViewType);
}

class KXConfigWebViewType : public testing::TestWithParam<DerivedCase> { };

// The stored type is kept as given, even when it is outside 0 to 2, and at most one flag is set.
TEST_P(KXConfigWebViewType, NamesOnePageTypeForZeroOneAndTwoAndNoneOtherwise)
{
    const auto& param = GetParam();
    auto config = KXConfig::fromObject(Json { { "webViewType", param.webViewType } });
    EXPECT_EQ(config.webViewType(), param.webViewType);
    EXPECT_EQ(config.isWKWebViewType(), param.wk);
    EXPECT_EQ(config.isSafariWebViewType(), param.safari);
    EXPECT_EQ(config.isUIWebViewType(), param.ui);
}

// Only 0, 1 and 2 set a flag; -1, 3 and 7 set none.
INSTANTIATE_TEST_SUITE_P(Types, KXConfigWebViewType,
    testing::Values(DerivedCase { -1, false, false, false }, DerivedCase { 0, true, false, false },
        DerivedCase { 1, false, true, false }, DerivedCase { 2, false, false, true },
        DerivedCase { 3, false, false, false }, DerivedCase { 7, false, false, false }),
    testsupport::CaseName());

// Null reads as 0 and so spins. The text "1" converts to 1 and shows progress. Values 2 and -1
// match neither style.
TEST(KXConfigLoadingType, ZeroOrNothingSpinsOneShowsProgressOtherValuesShowNeither)
{
    struct {
        Json value;
        bool spin, progress;
    } cases[] = { { 0, true, false }, { 1, false, true }, { 2, false, false }, { -1, false, false }, { nullptr, true, false }, { "1", false, true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        auto config = KXConfig::fromObject(Json { { "loadingAnimationType", c.value } });
        EXPECT_EQ(config.isSpinLoadingType(), c.spin);
        EXPECT_EQ(config.isProgressLoadingType(), c.progress);
    }
}

// pageTitle takes titleBarText when it is a text, even an empty one. It takes the name when the
// title is null or not text, and gives "" when neither is a text.
TEST(KXConfigPageTitle, TitleTextElseTheAppName)
{
    struct {
        const char* name;
        Json object;
        std::string title;
    } cases[] = {
        { "title text", { { "titleBarText", "Shop" }, { "name", "Demo" } }, "Shop" },
        { "empty title text is a title", { { "titleBarText", "" }, { "name", "Demo" } }, "" },
        { "null title gives the name", { { "titleBarText", nullptr }, { "name", "Demo" } }, "Demo" },
        { "number title gives the name", { { "titleBarText", 5 }, { "name", "Demo" } }, "Demo" },
        { "neither", Json::object(), "" },
        { "name not a text", { { "name", Json::array() } }, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(KXConfig::fromObject(c.object).pageTitle(), c.title) << c.name;
}

// Only a non-empty array counts as having items. An object or a text counts as none, even one that
// looks like a single item, and the menu and side-bar keys behave the same.
TEST(KXConfigItems, ArraysWithItems)
{
    struct {
        const char* name;
        Json value;
        bool hasItems;
    } cases[] = {
        { "absent", Json(), false },
        { "empty array", Json::array(), false },
        { "one item", Json::array({ Json::object() }), true },
        { "object", Json::object({ { "action", "@home" } }), false },
        { "text", "@home", false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KXConfig::fromObject({ { "menu", c.value } }).hasToolBarItems(), c.hasItems) << c.name;
        EXPECT_EQ(KXConfig::fromObject({ { "sideBar", c.value } }).hasSideBarItems(), c.hasItems) << c.name;
    }
}

// Both the plain and the packed form of an empty object give defaults. The derived flags follow
// from those zeros: type 0 is WK and loading type 0 spins.
TEST(KXConfigText, EmptyObjectGivesDefaultsEverywhere)
{
    for (const auto& text : { std::string("{}"), pack("{}") }) {
        auto config = KXConfig::fromText(text);
        ASSERT_TRUE(config) << text;
        for (const auto& entry : keyTable)
            EXPECT_EQ(entry.read(*config), defaultOf(entry.kind)) << entry.key;
        EXPECT_TRUE(config->isWKWebViewType());
        EXPECT_TRUE(config->isSpinLoadingType());
    }
}

// Every key holds its sample, the title is null and the name holds non-ASCII text, quotes and a
// newline. The plain form is indented and the packed form is compact, and equal snapshots show
// that packing keeps UTF-8 and escapes intact.
TEST(KXConfigText, PackedAndPlainGiveIdenticalProperties)
{
    Json object = Json::object();
    for (const auto& entry : keyTable)
        object[entry.key] = sampleFor(entry).first;
    object["titleBarText"] = nullptr;
    object["name"] = "站点 🚀 \"quoted\"\n";
    std::string plain = object.dump(2);
    auto fromPlain = KXConfig::fromText(plain);
    auto fromPacked = KXConfig::fromText(pack(object.dump()));
    ASSERT_TRUE(fromPlain);
    ASSERT_TRUE(fromPacked);
    EXPECT_EQ(snapshot(*fromPlain), snapshot(*fromPacked));
    EXPECT_EQ(fromPacked->appName(), "站点 🚀 \"quoted\"\n");
    EXPECT_TRUE(fromPacked->titleBarText().is_null());
}

// A UTF-8 byte order mark before the plain text is skipped rather than making the text fail to
// parse.
TEST(KXConfigText, PlainFileWithByteOrderMarkReads)
{
    auto config = KXConfig::fromText(std::string("\xEF\xBB\xBF{\"name\": \"bom\"}"));
    ASSERT_TRUE(config);
    EXPECT_EQ(config->appName(), "bom");
}

// The setters change the stored value, and derived readings follow it: setting type 2 makes
// isUIWebViewType true.
TEST(KXConfigKeys, SettersReplaceOneValue)
{
    auto config = KXConfig::fromObject(Json::object());
    config.setAppName("set");
    config.setJPushAppKey("key");
    config.setWebViewType(2);
    config.setSupportSplash(true);
    EXPECT_EQ(config.appName(), "set");
    EXPECT_EQ(config.JPushAppKey(), "key");
    EXPECT_TRUE(config.isUIWebViewType());
    EXPECT_TRUE(config.supportSplash());
}

// No text, empty or blank text, cut-off JSON, top-level arrays, scalars or null, packed
// non-objects, free text and UTF-16 marker bytes all give no configuration. Only a top-level
// object is accepted.
TEST(KXConfigText, TextsThatHoldNoObject)
{
    const std::optional<std::string> texts[] = {
        std::nullopt,
        std::string(),
        std::string("   \n"),
        std::string("{\"name\": "),
        std::string("[1, 2]"),
        std::string("[{\"name\": \"x\"}]"),
        std::string("3"),
        std::string("\"text\""),
        std::string("null"),
        pack("[1, 2]"),
        pack("42"),
        std::string("not json at all"),
        std::string("\xff\xfe{}"),
    };
    for (const auto& text : texts)
        EXPECT_FALSE(KXConfig::fromText(text)) << (text ? *text : "(none)");
}

// The shared instance stays at one address across calls. Clearing it at the end makes the next
// sharedInstance call in another test build its own.
TEST(KXConfigText, SharedInstanceIsTheOneSet)
{
    KXConfig::setSharedInstance(KXConfig::fromObject(Json { { "name", "shared" } }));
    const KXConfig* first = &KXConfig::sharedInstance();
    EXPECT_EQ(first, &KXConfig::sharedInstance());
    EXPECT_EQ(first->appName(), "shared");
    KXConfig::setSharedInstance(std::nullopt);
}

namespace {

// Points the main bundle at a scratch folder and clears the shared instance before and after each
// test, so sharedInstance reads the config.json written by that test.
class KXConfigBundle : public testing::Test {
protected:
    void SetUp() override
    {
        m_root = m_scratch.path();
        base::Bundle::setMainBundle(m_root);
        KXConfig::setSharedInstance(std::nullopt);
    }
    void TearDown() override
    {
        KXConfig::setSharedInstance(std::nullopt);
        // Puts the main bundle back on the working directory for the tests that follow.
        base::Bundle::setMainBundle(std::filesystem::current_path());
    }
    // Binary mode writes the bytes unchanged, so markers and packed text reach the reader exactly
    // as built.
    void writeConfig(const std::string& text) { std::ofstream(m_root / "config.json", std::ios::binary) << text; }

    testsupport::ScratchFolder m_scratch { "config-bundle" };
    std::filesystem::path m_root;
};

} // namespace

// The instance is cleared before each form so the file is read again. Rewriting the file
// afterwards must not change the instance already built.
TEST_F(KXConfigBundle, SharedInstanceReadsTheBundleFileOnce)
{
    for (bool packedForm : { true, false }) {
        SCOPED_TRACE(packedForm ? "packed" : "plain");
        KXConfig::setSharedInstance(std::nullopt);
        std::string object = "{\"name\": \"from file\", \"webViewType\": 2, \"Channel\": \"c\"}";
        writeConfig(packedForm ? pack(object) : object);
        const auto& config = KXConfig::sharedInstance();
        EXPECT_EQ(config.appName(), "from file");
        EXPECT_TRUE(config.isUIWebViewType());
        // The file is never read again.
        writeConfig("{\"name\": \"changed\"}");
        EXPECT_EQ(KXConfig::sharedInstance().appName(), "from file");
    }
}

// A plain file logs only its key count, so "wx-secret" never appears. The packed file and the
// missing file each log "(null)", giving exactly three lines.
TEST_F(KXConfigBundle, PlainReaderLogsTheSizeNotTheContent)
{
    testsupport::CapturedLog capturedLog;
    writeConfig("{\"wxAppId\": \"wx-secret\", \"name\": \"n\"}");
    KXConfig::initJSONFromFile();
    writeConfig(pack("{\"name\": \"n\"}"));
    KXConfig::initJSONFromFile();
    std::filesystem::remove(m_root / "config.json");
    KXConfig::initJSONFromFile();
    auto logged = capturedLog.lines();
    EXPECT_EQ(logged, (std::vector<std::string> { "current dict 2 keys", "current dict (null)", "current dict (null)" }));
}

// The guide count builds one named page each: a count beyond any real guide is capped, and
// the cap is logged.
TEST(KXConfigLimits, GuideCountIsCapped)
{
    // Values up to the cap, and negative ones such as -5, are kept. Both 2147483647 and
    // "99999999999", which clamps to INT_MAX, drop to the cap, and each capped value logs one
    // line.
    testsupport::CapturedLog capturedLog;
    struct {
        Json value;
        int expected;
    } cases[] = { { 3, 3 }, { KXConfig::maximumGuidePageCount, KXConfig::maximumGuidePageCount },
        { 2147483647, KXConfig::maximumGuidePageCount }, { "99999999999", KXConfig::maximumGuidePageCount }, { -5, -5 } };
    for (const auto& c : cases)
        EXPECT_EQ(KXConfig::fromObject(Json { { "guide", c.value } }).guidePageCount(), c.expected) << c.value.dump();
    auto lines = capturedLog.lines();
    ASSERT_EQ(lines.size(), 2u);
    // The line gives the value read and the cap, here 100.
    EXPECT_EQ(lines[0], "KXConfig: guide 2147483647 is above the most pages shown, 100");
}

// A colour that is not six hexadecimal digits still reads by its digits, and one line names the
// key, what it holds and the colour it was read as.
TEST(KXConfigColours, AColourOtherThanSixHexadecimalDigitsIsNamedWithItsReading)
{
    // Readings follow HexColor: "#fa0" is the number FA0, so #000FA0; "#80FF0000" loses its top
    // byte; "#12345g" stops at g, giving 12345, so #012345. A number such as 16711680 reads black.
    // Mixed case, an "0x" prefix or a leading space with six digits log nothing, and neither do
    // null or a key that is not a colour.
    struct {
        const char* key;
        Json value;
        const char* line; // null: none
    } cases[] = {
        { "actionBarColor", "purple", "KXConfig: actionBarColor \"purple\" is no hexadecimal colour #RRGGBB; read as #000000" },
        { "titleColor", "#fa0", "KXConfig: titleColor \"#fa0\" is no hexadecimal colour #RRGGBB; read as #000FA0" },
        { "statusBarColor", "#80FF0000", "KXConfig: statusBarColor \"#80FF0000\" is no hexadecimal colour #RRGGBB; read as #FF0000" },
        { "menuTextColor", "", "KXConfig: menuTextColor \"\" is no hexadecimal colour #RRGGBB; read as #000000" },
        { "sideBarBackgroundColor", 16711680, "KXConfig: sideBarBackgroundColor 16711680 is no hexadecimal colour #RRGGBB; read as #000000" },
        { "guideEnterMainPageButtonColor", "#12345g", "KXConfig: guideEnterMainPageButtonColor \"#12345g\" is no hexadecimal colour #RRGGBB; read as #012345" },
        { "loadingAnimationColor", "#1E88e5", nullptr },
        { "menuBackgroundColor", "0xFAFAFA", nullptr },
        { "menuPressedTextColor", " #336699", nullptr },
        { "sideBarTextAndIconColor", nullptr, nullptr },
        { "name", "purple", nullptr },
    };
    for (const auto& c : cases) {
        // A fresh capture in each pass means each case's lines are counted on their own.
        testsupport::CapturedLog capturedLog;
        KXConfig::fromObject(Json { { c.key, c.value } });
        EXPECT_EQ(capturedLog.lines(), c.line ? std::vector<std::string> { c.line } : std::vector<std::string> {}) << c.key << " " << c.value.dump();
    }
}

// Deep nesting in either form is no configuration, without exhausting the stack; the packed
// reader stops at the text's end marker instead of decoding what follows it.
TEST(KXConfigLimits, DeepNestingIsNoConfiguration)
{
    // A value nested 100000 arrays deep must be rejected in both forms, with the packed text 2 x
    // 100000 bytes longer again.
    const std::string deep = "{\"qqAppId\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
    EXPECT_FALSE(KXConfig::fromText(deep));
    EXPECT_FALSE(KXConfig::fromText(pack(deep)));
    const std::string shallow = "{\"qqAppId\": [[[\"id\"]]]}";
    // Three levels of nesting still read in the packed form, so only depth, not nesting itself, is
    // refused.
    EXPECT_EQ(KXConfig::fromText(pack(shallow))->QQAppID(), Json::parse("[[[\"id\"]]]"));
    // "61" then a pair of no digits (a zero byte): the text is "a", whatever follows.
    EXPECT_EQ(KXTools::stringFromHexString("61zz" + std::string(100000, '6')), "a");
}
