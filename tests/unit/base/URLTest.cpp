// The one reading of an address that the browser page, the kit's cookies and its page bridge share.
#include "base/URL.h"

#include "common/CaseName.h"
#include "common/LoadableAddresses.h"

#include <gtest/gtest.h>

namespace {

// One row per address: whether it parses and, if so, each part expected. Failing rows still give
// an empty host, because hostOf is checked for every row.
struct AddressCase {
    const char* name;
    const char* address;
    bool parses;
    const char* scheme;
    const char* user;
    const char* host;
    std::optional<std::uint16_t> port;
    const char* path;
};

class Address : public testing::TestWithParam<AddressCase> { };

// hostOf is checked before the early return, so it must agree with parse's host on every row and
// give an empty host where parse fails.
TEST_P(Address, ReadsSchemeUserHostPortAndPath)
{
    const auto& expected = GetParam();
    auto url = base::URL::parse(expected.address);
    ASSERT_EQ(url.has_value(), expected.parses);
    EXPECT_EQ(base::URL::hostOf(expected.address), expected.host) << "the host a bar or a panel names";
    if (!url)
        return;
    EXPECT_EQ(url->scheme(), expected.scheme);
    EXPECT_EQ(url->user(), expected.user);
    EXPECT_EQ(url->host(), expected.host);
    EXPECT_EQ(url->port(), expected.port);
    EXPECT_EQ(url->path(), expected.path);
}

INSTANTIATE_TEST_SUITE_P(Addresses, Address,
    testing::Values(
        AddressCase { "Plain", "http://example.test/a/b", true, "http", "", "example.test", std::nullopt, "/a/b" },
        AddressCase { "Port", "http://127.0.0.1:8417/index.html", true, "http", "", "127.0.0.1", 8417, "/index.html" },
        AddressCase { "EmptyPort", "http://example.test:/", true, "http", "", "example.test", std::nullopt, "/" },
        AddressCase { "HighestPort", "http://example.test:65535", true, "http", "", "example.test", 65535, "" },
        AddressCase { "PortTooHigh", "http://example.test:65536/", false, "", "", "", std::nullopt, "" },
        AddressCase { "PortNotANumber", "http://example.test:80a/", false, "", "", "", std::nullopt, "" },
        AddressCase { "Ipv6WithPort", "http://[::1]:8080/", true, "http", "", "[::1]", 8080, "/" },
        AddressCase { "Ipv6UpperCase", "HTTP://[FE80::A]/x", true, "http", "", "[fe80::a]", std::nullopt, "/x" },
        AddressCase { "Ipv6NotClosed", "http://[::1/", false, "", "", "", std::nullopt, "" },
        AddressCase { "Ipv6ThenText", "http://[::1]x/", false, "", "", "", std::nullopt, "" },
        AddressCase { "UserInformation", "https://user:pw@www.example.test:8443/a?b#c", true, "https", "user:pw", "www.example.test", 8443, "/a" },
        AddressCase { "AtSignInUser", "https://a@b@example.test/", true, "https", "a@b", "example.test", std::nullopt, "/" },
        AddressCase { "AtSignInPathOnly", "https://example.test/a@b", true, "https", "", "example.test", std::nullopt, "/a@b" },
        AddressCase { "UpperCase", "HTTPS://WWW.Example.TEST/Path", true, "https", "", "www.example.test", std::nullopt, "/Path" },
        AddressCase { "NoHost", "http://", true, "http", "", "", std::nullopt, "" },
        AddressCase { "NoHostButPath", "file:///etc/passwd", true, "file", "", "", std::nullopt, "/etc/passwd" },
        AddressCase { "NoAuthority", "javascript:alert(1)", true, "javascript", "", "", std::nullopt, "alert(1)" },
        AddressCase { "QueryEndsTheHost", "http://example.test?a=1", true, "http", "", "example.test", std::nullopt, "" },
        AddressCase { "FragmentEndsTheHost", "http://example.test#top", true, "http", "", "example.test", std::nullopt, "" },
        AddressCase { "NoScheme", "www.example.test", false, "", "", "", std::nullopt, "" },
        AddressCase { "EmptyScheme", "://example.test", false, "", "", "", std::nullopt, "" },
        AddressCase { "SchemeStartsWithDigit", "1http://example.test", false, "", "", "", std::nullopt, "" },
        AddressCase { "Empty", "", false, "", "", "", std::nullopt, "" }),
    testsupport::CaseName());

// The query runs from the first "?" to the first "#", and a "?" after "#" belongs to the fragment.
// Escapes such as "%20" stay undecoded. When absent, both are empty optionals, not empty strings.
TEST(Address, KeepsQueryAndFragmentApart)
{
    auto url = base::URL::parse("https://example.test/a?x=1&y=%20#part?not");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->query(), std::optional<std::string>("x=1&y=%20"));
    EXPECT_EQ(url->fragment(), std::optional<std::string>("part?not"));
    auto bare = base::URL::parse("https://example.test/a");
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->query());
    EXPECT_FALSE(bare->fragment());
}

// isWeb accepts only http and https, in any case.
TEST(Address, TellsWebAddressesFromOthers)
{
    struct {
        const char* address;
        bool web;
    } cases[] = {
        { "http://a.test/", true },
        { "HTTPS://a.test/", true },
        { "ftp://a.test/", false },
        { "about:blank", false },
    };
    for (auto& c : cases)
        EXPECT_EQ(base::URL::parse(c.address)->isWeb(), c.web) << c.address;
}

class LoadableWebAddress : public testing::TestWithParam<testsupport::LoadableAddressCase> { };

TEST_P(LoadableWebAddress, IsAbsoluteHttpOrHttpsWithAHostAndAValidPort)
{
    EXPECT_EQ(base::isLoadableWebAddress(GetParam().address), GetParam().loadable);
}

INSTANTIATE_TEST_SUITE_P(Addresses, LoadableWebAddress, testing::ValuesIn(testsupport::loadableAddressCases), testsupport::CaseName());

// Surrounding spaces and the newline are trimmed before the address is judged. The returned URL
// carries the lowercased scheme and host and the port it was judged by.
TEST(LoadableWebAddress, KeepsTheHostAndPortItWasJudgedBy)
{
    auto url = base::URL::loadableWebAddress(" HTTPS://Shop.Example.TEST:8443/a\n");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), "https");
    EXPECT_EQ(url->host(), "shop.example.test");
    EXPECT_EQ(url->port(), std::optional<std::uint16_t>(8443));
    EXPECT_EQ(url->path(), "/a");
}

struct SchemeCase {
    const char* name;
    const char* address;
    const char* scheme;
    bool web;
};

class Scheme : public testing::TestWithParam<SchemeCase> { };

// schemeOf lowercases the text before the first colon, or gives "" when that text cannot be a
// scheme. A scheme starts with a letter and then holds letters, digits, "+", "-" or "."; a leading
// space, an inner space or a leading digit makes it "". isWebScheme is fed that result.
TEST_P(Scheme, IsReadInLowerCaseUpToTheFirstColon)
{
    EXPECT_EQ(base::URL::schemeOf(GetParam().address), GetParam().scheme);
    EXPECT_EQ(base::URL::isWebScheme(base::URL::schemeOf(GetParam().address)), GetParam().web);
}

INSTANTIATE_TEST_SUITE_P(Addresses, Scheme,
    testing::Values(SchemeCase { "Http", "http://a.test/", "http", true }, SchemeCase { "UpperCaseHttps", "HTTPS://a.test/", "https", true },
        SchemeCase { "UpperCasePost", "POST://x", "post", false }, SchemeCase { "Phone", "tel:+15550001", "tel", false },
        SchemeCase { "AllSchemeCharacters", "x-y.z+w1:rest", "x-y.z+w1", false },
        // Only the scheme is read: an address whose port is no number still has one.
        SchemeCase { "BadPortAfter", "https://a.test:x/", "https", true }, SchemeCase { "StartsWithDigit", "1http://a.test", "", false },
        SchemeCase { "Empty", "://a.test", "", false }, SchemeCase { "SpaceBefore", " http://a.test", "", false },
        SchemeCase { "NoColon", "www.a.test", "", false }, SchemeCase { "SpaceInside", "ht tp://a.test", "", false },
        SchemeCase { "OtherAppInCapitals", "WEIXIN://", "weixin", false }, SchemeCase { "Mail", "mailto:a@b.test", "mailto", false },
        SchemeCase { "RelativePath", "/relative/path", "", false }, SchemeCase { "Nothing", "", "", false }),
    testsupport::CaseName());

// A nullopt in decoded means decoding must fail.
struct EscapeCase {
    const char* name;
    const char* text;
    std::optional<std::string> decoded;
};

class PercentDecoding : public testing::TestWithParam<EscapeCase> { };

// Both hex-digit cases decode, "+" stays "+", and "%25" gives "%". The result is refused when an
// escape is incomplete or not hexadecimal, or when the decoded bytes are not valid UTF-8, as with
// %FF, a cut sequence or the overlong %C0%AF.
TEST_P(PercentDecoding, GivesTextOrSaysItCannot)
{
    EXPECT_EQ(base::URL::percentDecoded(GetParam().text), GetParam().decoded);
}

INSTANTIATE_TEST_SUITE_P(Escapes, PercentDecoding,
    testing::Values(
        EscapeCase { "Plain", "abc", "abc" },
        EscapeCase { "Empty", "", "" },
        EscapeCase { "Space", "a%20b", "a b" },
        EscapeCase { "LowerCaseDigits", "%e4%bd%a0", "\xE4\xBD\xA0" },
        EscapeCase { "Chinese", "%E4%BD%A0%E5%A5%BD", "\xE4\xBD\xA0\xE5\xA5\xBD" },
        EscapeCase { "PlusStaysPlus", "a+b", "a+b" },
        EscapeCase { "EscapedPercent", "100%25", "100%" },
        EscapeCase { "NotHexadecimal", "%zz", std::nullopt },
        EscapeCase { "OneDigit", "a%2", std::nullopt },
        EscapeCase { "PercentAtTheEnd", "a%", std::nullopt },
        EscapeCase { "NotUTF8", "%FF", std::nullopt },
        EscapeCase { "TruncatedSequence", "%E4%BD", std::nullopt },
        EscapeCase { "OverlongSlash", "%C0%AF", std::nullopt }),
    testsupport::CaseName());

} // namespace
