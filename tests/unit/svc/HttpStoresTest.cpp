// The HTTP client's rules that need no server (content types, default headers), and the shared
// cookie storage and URL cache that "clear the web caches" empties.
#include "base/HTTPCookieStorage.h"
#include "common/CaseName.h"
#include "base/HttpClient.h"
#include "base/URLCache.h"

#include <gtest/gtest.h>

namespace {

struct ContentTypeCase {
    const char* header;
    bool accepted;
};

// A case is named by its header text alone, including the empty header.
std::string caseName(const ContentTypeCase& c)
{
    return c.header;
}

class ContentType : public testing::TestWithParam<ContentTypeCase> { };

TEST_P(ContentType, MediaTypeWithoutParametersDecides)
{
    EXPECT_EQ(base::HttpClient::isAcceptableContentType(GetParam().header), GetParam().accepted) << GetParam().header;
}

// Only the media type before ';' decides, without regard to case or surrounding spaces. It must
// match exactly: "text/plainx" fails, and application/javascript fails while text/javascript
// passes. The empty header is refused.
INSTANTIATE_TEST_SUITE_P(Headers, ContentType, testing::Values(ContentTypeCase { "text/plain", true }, ContentTypeCase { "text/html", true }, ContentTypeCase { "application/json", true }, ContentTypeCase { "text/json", true }, ContentTypeCase { "text/javascript", true }, ContentTypeCase { "text/plain; charset=utf-8", true }, ContentTypeCase { "Text/HTML;charset=GBK", true }, ContentTypeCase { " application/json ; charset=utf-8", true }, ContentTypeCase { "image/png", false }, ContentTypeCase { "application/javascript", false }, ContentTypeCase { "text/plainx", false }, ContentTypeCase { "text/css", false }, ContentTypeCase { "application/octet-stream", false }, ContentTypeCase { "", false }), testsupport::CaseName());

struct LocaleCase {
    const char* locale;
    const char* acceptLanguage;
};

std::string caseName(const LocaleCase& c)
{
    return std::string("locale_") + c.locale;
}

class AcceptLanguage : public testing::TestWithParam<LocaleCase> { };

TEST_P(AcceptLanguage, FollowsTheProcessLocale)
{
    EXPECT_EQ(base::HttpClient::acceptLanguageForLocale(GetParam().locale), GetParam().acceptLanguage);
}

// language_TERRITORY becomes language-TERRITORY, with the encoding after '.' and the modifier
// after '@' dropped, and English follows at q=0.9. A bare language keeps its code. C, POSIX and
// the empty locale give "en" with nothing after it.
INSTANTIATE_TEST_SUITE_P(Locales, AcceptLanguage, testing::Values(LocaleCase { "zh_CN.UTF-8", "zh-CN, en;q=0.9" }, LocaleCase { "de_DE@euro", "de-DE, en;q=0.9" }, LocaleCase { "fr", "fr, en;q=0.9" }, LocaleCase { "C.UTF-8", "en" }, LocaleCase { "POSIX", "en" }, LocaleCase { "", "en" }), testsupport::CaseName());

TEST(HttpClientDefaults, OwnUserAgentAndLimits)
{
    // rfind from position 0 is a prefix test: the agent must begin with "siteshell/1.0 ".
    EXPECT_EQ(base::HttpClient::defaultUserAgent().rfind("siteshell/1.0 ", 0), 0u) << base::HttpClient::defaultUserAgent();
    EXPECT_EQ(base::HttpClient::defaultUserAgent().find("native_iOS"), std::string::npos);
    auto client = base::HttpClient::make();
    EXPECT_EQ(client->timeoutInterval(), 60);
    EXPECT_EQ(client->connectTimeoutInterval(), 60);
    EXPECT_GT(client->maximumBodySize(), 0u);
}

struct CookieLineCase {
    const char* name;
    base::HTTPCookie cookie;
    const char* line;
};

class CookieLine : public testing::TestWithParam<CookieLineCase> { };

// The cookie must print as the expected line, and parsing that line must give a cookie that prints
// the same, has the same identity and has the same value.
TEST_P(CookieLine, RoundTripsThroughTheCookieFileForm)
{
    auto& c = GetParam();
    EXPECT_EQ(c.cookie.netscapeLine(), c.line);
    base::HTTPCookie parsed;
    ASSERT_TRUE(base::HTTPCookie::fromNetscapeLine(c.line, parsed));
    EXPECT_EQ(parsed.netscapeLine(), c.line);
    EXPECT_TRUE(parsed.sameIdentity(c.cookie));
    EXPECT_EQ(parsed.value, c.cookie.value);
}

// Lines are tab-separated: domain, TRUE/FALSE, path, TRUE/FALSE, expiry, name, value. An HttpOnly
// cookie's domain gets the "#HttpOnly_" prefix. An empty value still leaves the final tab.
INSTANTIATE_TEST_SUITE_P(Cookies, CookieLine, testing::Values(CookieLineCase { "Session", { "sid", "abc", "127.0.0.1", "/", 0, false, false, false }, "127.0.0.1\tFALSE\t/\tFALSE\t0\tsid\tabc" }, CookieLineCase { "Domain", { "a", "1", ".example.test", "/shop", 4102444800, true, false, true }, ".example.test\tTRUE\t/shop\tTRUE\t4102444800\ta\t1" }, CookieLineCase { "HttpOnly", { "h", "x y", "host.test", "/", 0, false, true, false }, "#HttpOnly_host.test\tFALSE\t/\tFALSE\t0\th\tx y" }, CookieLineCase { "EmptyValue", { "e", "", "host.test", "/", 0, false, false, false }, "host.test\tFALSE\t/\tFALSE\t0\te\t" }), testsupport::CaseName());

TEST(CookieLineErrors, RejectsCommentsAndShortLines)
{
    base::HTTPCookie cookie;
    // Refused are a comment line, an empty line, a line of three fields, and a line whose expiry
    // field is not a number.
    for (const char* line : { "# Netscape HTTP Cookie File", "", "host\tFALSE\t/", "host\tFALSE\t/\tFALSE\tsoon\tn\tv" })
        EXPECT_FALSE(base::HTTPCookie::fromNetscapeLine(line, cookie)) << line;
}

TEST(CookieStorage, SetReplacesSameIdentityAndDeleteOneByOneEmpties)
{
    // The storage is process-wide, so it is emptied first and the count below sees only this
    // test's cookies.
    auto& storage = base::HTTPCookieStorage::sharedHTTPCookieStorage();
    for (auto& cookie : storage.cookies())
        storage.deleteCookie(cookie);
    storage.setCookie({ "a", "1", "h.test", "/", 0, false, false, false });
    storage.setCookie({ "a", "2", "h.test", "/", 0, false, false, false });
    // The same name and domain under another path is a separate cookie. a=2 replaces a=1 and keeps
    // the first position, as cookies[0] shows.
    storage.setCookie({ "a", "3", "h.test", "/x", 0, false, false, false });
    storage.setCookie({ "b", "4", "other.test", "/", 0, false, false, false });
    auto cookies = storage.cookies();
    ASSERT_EQ(cookies.size(), 3u);
    EXPECT_EQ(cookies[0].value, "2");
    for (auto& cookie : cookies)
        storage.deleteCookie(cookie);
    EXPECT_TRUE(storage.cookies().empty());
}

TEST(URLCacheStore, KeepsLatestPerAddressAndEmpties)
{
    auto& cache = base::URLCache::sharedURLCache();
    cache.removeAllCachedResponses();
    cache.storeCachedResponse({ "http://h.test/a", 200, "text/plain", { 'x' } });
    cache.storeCachedResponse({ "http://h.test/a", 200, "text/plain", { 'y', 'z' } });
    cache.storeCachedResponse({ "http://h.test/b", 200, "text/html", {} });
    // A body one byte over maximumEntrySize is not stored at all, so count stays 2 (a and b).
    cache.storeCachedResponse({ "http://h.test/big", 200, "text/html", std::vector<std::uint8_t>(base::URLCache::maximumEntrySize + 1) });
    EXPECT_EQ(cache.count(), 2u);
    // Usage counts body bytes: "yz" from the replaced entry plus the empty body of b makes 2.
    EXPECT_EQ(cache.currentMemoryUsage(), 2u);
    ASSERT_TRUE(cache.cachedResponseForURL("http://h.test/a"));
    EXPECT_EQ(cache.cachedResponseForURL("http://h.test/a")->data, (std::vector<std::uint8_t> { 'y', 'z' }));
    cache.removeAllCachedResponses();
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(cache.currentMemoryUsage(), 0u);
    EXPECT_FALSE(cache.cachedResponseForURL("http://h.test/a"));
}

} // namespace
