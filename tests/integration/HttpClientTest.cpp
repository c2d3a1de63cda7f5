// The HTTP client against a local server on 127.0.0.1: accepted and refused answers, time-outs,
// redirects, the size cap, its own headers, cookies and the URL cache, with the callbacks on the
// main thread of a GLib run loop.
#include "base/HTTPCookieStorage.h"
#include "common/CaseName.h"
#include "base/HttpClient.h"
#include "base/URLCache.h"
#include "base/URLSession.h"
#include "support/GtkTestLoop.h"
#include "support/LocalHttpServer.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

using testsupport::HttpResponse;
using testsupport::LocalHttpServer;
using testsupport::mainLoop;

// The outcome of one GET. done separates an answer from a wait that ran out, and onMainThread
// records whether the callback ran on the calling thread.
struct Result {
    bool done { false };
    bool succeeded { false };
    bool onMainThread { false };
    // response and body are filled only on success, and error only on failure.
    base::HTTPURLResponse response;
    base::HttpClient::Body body;
    base::HTTPError error;
};

// Starts a GET and runs the main loop until a callback sets done or wait seconds pass. The Result
// is returned even when the wait ran out, so callers check done before reading anything else.
Result get(const base::HttpClient& client, const std::string& url, double wait = 20)
{
    auto& loop = mainLoop();
    // The callbacks hold their own shared_ptr copies, so the Result stays alive even if a callback
    // fires after this function has returned.
    auto result = std::make_shared<Result>();
    // The calling thread counts as the main thread, and each callback compares its own thread id
    // against it.
    auto mainThread = std::this_thread::get_id();
    client.GET(
        url,
        [result, mainThread](const base::HTTPURLResponse& response, const base::HttpClient::Body& body) {
            *result = { true, true, std::this_thread::get_id() == mainThread, response, body, {} };
        },
        [result, mainThread](const base::HTTPError& error) {
            // The failure path leaves succeeded false and the response and body at their defaults.
            result->done = true;
            result->onMainThread = std::this_thread::get_id() == mainThread;
            result->error = error;
        });
    // The return value of runUntil is ignored; result->done records whether an answer came.
    loop.runUntil([result] { return result->done; }, wait);
    return *result;
}

// Empties the shared cookie storage one cookie at a time, so cookies left by earlier tests do not
// change the counts below.
void clearCookies()
{
    auto& storage = base::HTTPCookieStorage::sharedHTTPCookieStorage();
    for (auto& cookie : storage.cookies())
        storage.deleteCookie(cookie);
}

using Kind = base::HTTPError::Kind;

// failure is read only when succeeds is false; rows that succeed pass {} for it.
struct AnswerCase {
    const char* name;
    HttpResponse response;
    bool succeeds;
    Kind failure;
};

class HttpAnswer : public testing::TestWithParam<AnswerCase> { };

TEST_P(HttpAnswer, AcceptsOnlyGoodStatusAndTypes)
{
    LocalHttpServer server;
    server.setResponse("/x", GetParam().response);
    auto result = get(*base::HttpClient::make(), server.url("/x"));
    ASSERT_TRUE(result.done) << "no answer";
    EXPECT_TRUE(result.onMainThread);
    // Asserted, so a wrong outcome stops the test before it compares fields that were never
    // filled.
    ASSERT_EQ(result.succeeded, GetParam().succeeds) << result.error.message;
    if (result.succeeded) {
        // The body is compared byte for byte with what the server sent, so the zero and 0xff bytes
        // of BinaryBody must come through unchanged.
        EXPECT_EQ(std::string(result.body.begin(), result.body.end()), GetParam().response.body);
        EXPECT_EQ(result.response.statusCode, GetParam().response.status);
        EXPECT_EQ(result.response.contentType, GetParam().response.contentType);
    } else {
        EXPECT_EQ(result.error.kind, GetParam().failure) << result.error.message;
    }
}

// Statuses 200, 203, 204 and 299 succeed, while 300, 404 and 500 fail as Status. Text, JSON and
// JavaScript types are accepted in any letter case. image/png and an empty type fail as
// ContentType even with status 200. BinaryBody uses the pointer-and-length constructor so its zero
// byte is kept.
INSTANTIATE_TEST_SUITE_P(Answers, HttpAnswer, testing::Values(AnswerCase { "PlainWithLineBreak", HttpResponse("http://127.0.0.1/home\n", 200, "text/plain"), true, {} }, AnswerCase { "EmptyBody", HttpResponse("", 200, "text/plain"), true, {} }, AnswerCase { "HtmlCharset", HttpResponse("<p>hi</p>", 200, "text/html; charset=utf-8"), true, {} }, AnswerCase { "Json", HttpResponse("{\"a\":1}", 200, "application/json"), true, {} }, AnswerCase { "TextJson", HttpResponse("[]", 203, "text/json"), true, {} }, AnswerCase { "JavascriptUpperCase", HttpResponse("var a;", 299, "Text/JavaScript"), true, {} }, AnswerCase { "BinaryBody", HttpResponse(std::string("a\0b\xff", 4), 200, "text/plain"), true, {} }, AnswerCase { "Png", HttpResponse("\x89PNG", 200, "image/png"), false, Kind::ContentType }, AnswerCase { "NoType", HttpResponse("text", 200, ""), false, Kind::ContentType }, AnswerCase { "NotFound", HttpResponse("gone", 404, "text/plain"), false, Kind::Status }, AnswerCase { "ServerError", HttpResponse("oops", 500, "text/html"), false, Kind::Status }, AnswerCase { "NoContent204Empty", HttpResponse("", 204, "text/plain"), true, {} }, AnswerCase { "Status300", HttpResponse("choose", 300, "text/plain"), false, Kind::Status }), testsupport::CaseName());

TEST(HttpClient, SendsItsOwnDefaultHeaders)
{
    LocalHttpServer server;
    server.setResponse("/h", HttpResponse("ok", 200, "text/plain"));
    ASSERT_TRUE(get(*base::HttpClient::make(), server.url("/h")).succeeded);
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/h");
    // Only the "HTTP/" prefix is checked, so the protocol version is not pinned.
    EXPECT_EQ(requests[0].version.rfind("HTTP/", 0), 0u) << requests[0].version;
    EXPECT_EQ(requests[0].header("User-Agent"), base::HttpClient::defaultUserAgent());
    // The agent must begin with "siteshell/1.0 libcurl/". HomeRoad's fetches() counts lookups by
    // the "siteshell/" prefix.
    EXPECT_EQ(base::HttpClient::defaultUserAgent().rfind("siteshell/1.0 libcurl/", 0), 0u) << base::HttpClient::defaultUserAgent();
    EXPECT_EQ(requests[0].header("Accept-Language"), base::HttpClient::defaultAcceptLanguage());
}

TEST(HttpClient, ServerThatNeverAnswersEndsInTimeOut)
{
    LocalHttpServer server;
    server.setResponse("/hang", HttpResponse().withoutAnswer());
    auto client = base::HttpClient::make();
    // The time-out is one second, and get waits up to 15. The client's own time-out therefore has
    // to end the request, and the failure kind must be TimedOut.
    client->setTimeoutInterval(1);
    auto result = get(*client, server.url("/hang"), 15);
    ASSERT_TRUE(result.done) << "the request hung";
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.error.kind, Kind::TimedOut) << result.error.message;
    EXPECT_TRUE(result.onMainThread);
}

TEST(HttpClient, ClosedPortIsANetworkFailure)
{
    int port;
    {
        // The port is read inside the block and used after the server has been destroyed; the
        // connection attempt is expected to fail as Network.
        LocalHttpServer server;
        port = server.port();
    }
    auto result = get(*base::HttpClient::make(), "http://127.0.0.1:" + std::to_string(port) + "/");
    ASSERT_TRUE(result.done);
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.error.kind, Kind::Network) << result.error.message;
}

struct RefusedURLCase {
    const char* name;
    const char* url;
};

class HttpRefusedURL : public testing::TestWithParam<RefusedURLCase> { };

TEST_P(HttpRefusedURL, OnlyHttpAndHttpsAreFetched)
{
    // No server is needed: file, dict, malformed and empty addresses all fail as InvalidURL.
    auto result = get(*base::HttpClient::make(), GetParam().url);
    ASSERT_TRUE(result.done);
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.error.kind, Kind::InvalidURL) << result.error.message;
}

INSTANTIATE_TEST_SUITE_P(URLs, HttpRefusedURL, testing::Values(RefusedURLCase { "File", "file:///etc/hostname" }, RefusedURLCase { "Dict", "dict://127.0.0.1:1/x" }, RefusedURLCase { "NotAURL", "not a url" }, RefusedURLCase { "Empty", "" }), testsupport::CaseName());

TEST(HttpClient, FollowsRedirectsOnlyToHttp)
{
    LocalHttpServer server;
    server.setResponse("/final", HttpResponse("arrived", 200, "text/plain"));
    // The relative Location "/final" is resolved against the server. followed.response.url then
    // reports the final address, not the one requested.
    server.setResponse("/to-final", HttpResponse("", 302, "text/plain").withHeader("Location", "/final"));
    server.setResponse("/to-file", HttpResponse("", 302, "text/plain").withHeader("Location", "file:///etc/hostname"));
    auto client = base::HttpClient::make();

    auto followed = get(*client, server.url("/to-final"));
    ASSERT_TRUE(followed.succeeded) << followed.error.message;
    EXPECT_EQ(std::string(followed.body.begin(), followed.body.end()), "arrived");
    EXPECT_EQ(followed.response.url, server.url("/final"));

    auto refused = get(*client, server.url("/to-file"));
    ASSERT_TRUE(refused.done);
    // Only the failure is checked here, not its kind.
    EXPECT_FALSE(refused.succeeded);
}

TEST(HttpClient, BodyAboveTheCapFails)
{
    LocalHttpServer server;
    server.setResponse("/big", HttpResponse(std::string(4096, 'x'), 200, "text/plain"));
    server.setResponse("/small", HttpResponse(std::string(1024, 'x'), 200, "text/plain"));
    auto client = base::HttpClient::make();
    // With a cap of 1024, the 4096-byte body fails as TooLarge while a body of exactly 1024 bytes
    // succeeds, so the limit is inclusive.
    client->setMaximumBodySize(1024);
    auto big = get(*client, server.url("/big"));
    ASSERT_TRUE(big.done);
    EXPECT_FALSE(big.succeeded);
    EXPECT_EQ(big.error.kind, Kind::TooLarge);
    EXPECT_TRUE(get(*client, server.url("/small")).succeeded);
}

TEST(HttpClient, ClientObjectMayGoAwayBeforeTheAnswer)
{
    LocalHttpServer server;
    server.setResponse("/x", HttpResponse("late", 200, "text/plain"));
    auto& loop = mainLoop();
    // The value stays empty until the success callback runs. The failure callback does nothing, so
    // a failure shows up as nullopt after the 20-second wait.
    auto result = std::make_shared<std::optional<std::string>>();
    // The client returned by make is a temporary that is destroyed at the end of this statement,
    // before the loop runs; the answer must still be delivered.
    base::HttpClient::make()->GET(
        server.url("/x"),
        [result](const base::HTTPURLResponse&, const base::HttpClient::Body& body) { *result = std::string(body.begin(), body.end()); },
        [](const base::HTTPError&) {});
    loop.runUntil([result] { return result->has_value(); }, 20);
    EXPECT_EQ(*result, std::optional<std::string>("late"));
}

TEST(HttpClient, KeepsCookiesInTheSharedStorageUntilDeleted)
{
    // Starts from empty storage, so the sizes checked below count only this test's cookies.
    clearCookies();
    LocalHttpServer server;
    // One answer sets two cookies through two Set-Cookie headers, and both must be stored.
    server.setResponse("/set", HttpResponse("", 200, "text/plain").withHeader("Set-Cookie", "session=abc; Path=/").withHeader("Set-Cookie", "theme=dark; Path=/"));
    server.setResponse("/echo", HttpResponse("", 200, "text/plain"));
    // An expiry date in the past is expected to remove theme while leaving session in place.
    server.setResponse("/expire", HttpResponse("", 200, "text/plain").withHeader("Set-Cookie", "theme=gone; Path=/; Expires=Thu, 01 Jan 1970 00:00:01 GMT"));
    auto client = base::HttpClient::make();
    auto& storage = base::HTTPCookieStorage::sharedHTTPCookieStorage();

    ASSERT_TRUE(get(*client, server.url("/set")).succeeded);
    EXPECT_EQ(storage.cookies().size(), 2u);
    ASSERT_TRUE(get(*client, server.url("/echo")).succeeded);
    // back() is the most recent request, the /echo that should carry both cookies.
    auto cookie = server.requests().back().header("Cookie");
    ASSERT_TRUE(cookie);
    EXPECT_NE(cookie->find("session=abc"), std::string::npos) << *cookie;
    EXPECT_NE(cookie->find("theme=dark"), std::string::npos) << *cookie;

    // A site that expires a cookie removes it from the storage.
    ASSERT_TRUE(get(*client, server.url("/expire")).succeeded);
    ASSERT_EQ(storage.cookies().size(), 1u);
    EXPECT_EQ(storage.cookies()[0].name, "session");

    // Deleted one by one, as clearing the web caches does: the next request carries none.
    for (auto& stored : storage.cookies())
        storage.deleteCookie(stored);
    ASSERT_TRUE(get(*client, server.url("/echo")).succeeded);
    EXPECT_FALSE(server.requests().back().header("Cookie"));
}

TEST(HttpClient, StoresAnswersInTheSharedCacheButAlwaysAsksTheSite)
{
    // After three GETs the server has seen three requests while the cache holds one entry. Each
    // GET reaches the site, the repeated /cached answer is stored once, and the no-store answer is
    // not stored.
    auto& cache = base::URLCache::sharedURLCache();
    cache.removeAllCachedResponses();
    LocalHttpServer server;
    server.setResponse("/cached", HttpResponse("one", 200, "text/plain").allowingCache());
    server.setResponse("/private", HttpResponse("two", 200, "text/plain").withHeader("Cache-Control", "no-store").allowingCache());
    auto client = base::HttpClient::make();
    ASSERT_TRUE(get(*client, server.url("/cached")).succeeded);
    ASSERT_TRUE(get(*client, server.url("/cached")).succeeded);
    ASSERT_TRUE(get(*client, server.url("/private")).succeeded);
    EXPECT_EQ(server.requests().size(), 3u);
    EXPECT_EQ(cache.count(), 1u);
    ASSERT_TRUE(cache.cachedResponseForURL(server.url("/cached")));
    cache.removeAllCachedResponses();
    EXPECT_EQ(cache.count(), 0u);
}

// What a data task of the shared URL session puts on the wire: the method, the length of the
// body it carries (none a zero length, so that servers that want a length take the request)
// and the body's bytes.
struct WireCase {
    // contentLength is the Content-Length value expected on the wire as text. A body of nullopt
    // means the request has no body set.
    const char* name;
    const char* method;
    std::optional<std::string> body;
    const char* contentLength;
};

class URLSessionWire : public testing::TestWithParam<WireCase> { };

TEST_P(URLSessionWire, CarriesTheMethodTheLengthAndTheBytes)
{
    LocalHttpServer server;
    server.setResponse("/form", HttpResponse("ok", 200, "text/plain"));
    base::URLSessionRequest request;
    request.url = server.url("/form");
    request.method = GetParam().method;
    if (GetParam().body)
        request.body = std::vector<std::uint8_t>(GetParam().body->begin(), GetParam().body->end());
    mainLoop();
    // Atomics are used because the completion runs on the session's queue while this thread polls
    // for it.
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto status = std::make_shared<std::atomic<long>>(0);
    // A missing response is recorded as status -1, which cannot equal the expected 200.
    base::URLSession::sharedSession().dataTaskWithRequest(request, [done, status](const std::optional<base::URLSessionResponse>& response, const std::vector<std::uint8_t>&, const std::optional<base::URLSessionError>&) {
        *status = response ? response->statusCode : -1;
        *done = true;
    })->resume();
    // The session answers on its own queue, not the main loop.
    ASSERT_TRUE(testsupport::runUntil([done] { return done->load(); }, 20));
    EXPECT_EQ(status->load(), 200);
    auto hits = server.requestsFor("/form");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].method, GetParam().method);
    // Both PostWithoutBody and PostWithEmptyBody must send "0". No chunked Transfer-Encoding may
    // appear, and the body bytes must match exactly.
    EXPECT_EQ(hits[0].header("Content-Length"), std::optional<std::string>(GetParam().contentLength));
    EXPECT_FALSE(hits[0].header("Transfer-Encoding"));
    EXPECT_EQ(hits[0].body, GetParam().body.value_or(""));
}

// The PUT body is built with an explicit length of 4, so its leading zero byte survives.
INSTANTIATE_TEST_SUITE_P(Requests, URLSessionWire,
    testing::Values(WireCase { "PostWithoutBody", "POST", std::nullopt, "0" },
        WireCase { "PostWithEmptyBody", "POST", std::string(), "0" },
        WireCase { "PostWithBody", "POST", std::string("z=9&a=1"), "7" },
        WireCase { "PutWithBinaryBody", "PUT", std::string("\0\xff\r\n", 4), "4" }),
    testsupport::CaseName());

} // namespace

namespace {

// The blocking read that a long-pressed image goes through: any content type, nothing on a
// failure, and a bounded wait.
TEST(HttpDataRead, ReadsAnyTypeAndGivesNothingOnFailure)
{
    testsupport::LocalHttpServer server;
    // The explicit length of 14 covers every byte of the literal.
    const std::string png("\x89PNG\r\n\x1a\n-bytes", 14);
    server.setResponse("/image.png", testsupport::HttpResponse(png, 200, "image/png"));
    server.setResponse("/missing.png", testsupport::HttpResponse("gone", 404, "text/plain"));
    server.setResponse("/slow.png", testsupport::HttpResponse().withoutAnswer());

    struct Case {
        std::string address;
        std::optional<std::string> expected;
    };
    // An image/png body is accepted here even though GET refuses that type. A 404, an ftp address
    // and a malformed address each give nullopt.
    const Case cases[] = {
        { server.url("/image.png"), png },
        { server.url("/missing.png"), std::nullopt },
        { "ftp://127.0.0.1/x.png", std::nullopt },
        { "not an address", std::nullopt },
    };
    for (auto& c : cases) {
        // The second argument bounds the blocking wait in seconds.
        auto data = base::HttpClient::dataWithContentsOfURL(c.address, 5);
        ASSERT_EQ(data.has_value(), c.expected.has_value()) << c.address;
        if (data) {
            EXPECT_EQ(std::string(data->begin(), data->end()), *c.expected);
        }
    }
    // Against a server that never answers, a one-second bound must end the read with nullopt
    // instead of blocking.
    EXPECT_FALSE(base::HttpClient::dataWithContentsOfURL(server.url("/slow.png"), 1).has_value());
    server.stop();
}

} // namespace
