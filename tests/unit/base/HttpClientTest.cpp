// The HTTP client's own rules over the scripted transport on the manual clock: which answers
// succeed (status, content type), which fail and how, when the callbacks run (on the main
// queue, once the answer or the time-out is due), what goes to the shared cache, and the
// process-wide cancellation.
#include "base/HttpClient.h"
#include "base/URLCache.h"
#include "common/CaseName.h"
#include "testing/ScriptedHttpTransport.h"
#include "testing/TestBackend.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

using Kind = base::HTTPError::Kind;
using testbackend::HttpReply;

constexpr const char* address = "https://site.test/x";

// Shared by both callbacks through a shared_ptr so it outlives the client; calls counts the two
// callbacks together.
struct Result {
    std::optional<std::string> body;
    std::optional<base::HTTPError> error;
    int calls { 0 };
};

struct AnswerCase {
    const char* name;
    HttpReply reply;
    // Left empty, the case expects the body.
    std::optional<Kind> expectError; // none: the body arrives
    double dueAt { 0 }; // seconds until either arrives
    bool cached { false };
};

// The manual clock, the scripted transport and an empty shared cache.
template <typename Base>
class ScriptedHttpTest : public Base {
protected:
    // Installs the manual run loop and the scripted transport, then empties the shared cache;
    // TearDown empties it again so entries cached by one test do not show in the next.
    void SetUp() override
    {
        m_loop = testbackend::installDefaults();
        m_http = testbackend::ScriptedHttpTransport::install();
        base::URLCache::sharedURLCache().removeAllCachedResponses();
    }
    void TearDown() override { base::URLCache::sharedURLCache().removeAllCachedResponses(); }

    std::shared_ptr<testbackend::ManualRunLoop> m_loop;
    std::shared_ptr<testbackend::ScriptedHttpTransport> m_http;
};

class HttpAnswer : public ScriptedHttpTest<testing::TestWithParam<AnswerCase>> { };
class ScriptedHttp : public ScriptedHttpTest<testing::Test> { };

// A text/plain reply, with status 200 unless one is given.
HttpReply plain(std::string body, long status = 200) { return HttpReply::text(std::move(body), "text/plain", status); }

TEST_P(HttpAnswer, SucceedsOrFailsWhenDue)
{
    auto& c = GetParam();
    m_http->script(address, c.reply);
    auto client = base::HttpClient::make();
    // With a 16-byte cap, the 17-byte AboveTheCap body fails as TooLarge.
    client->setMaximumBodySize(16);
    auto result = std::make_shared<Result>();
    client->GET(
        address,
        [result](const base::HTTPURLResponse&, const base::HttpClient::Body& body) { result->body = std::string(body.begin(), body.end()); ++result->calls; },
        [result](const base::HTTPError& error) { result->error = error; ++result->calls; });
    // Dropping the client right after GET still delivers one callback below, so the request runs
    // on without the client object.
    client.reset();
    EXPECT_EQ(result->calls, 0) << "callbacks run on the main queue, never inside GET";
    // For a due time, the clock first goes to 0.01 s before it with no callback, then 0.02 s on,
    // just past it; for LateAnswer that is 58.99 s with nothing, then 59.01 s with the body.
    if (c.dueAt > 0) {
        m_loop->advance(c.dueAt - 0.01);
        EXPECT_EQ(result->calls, 0) << "nothing before it is due";
    }
    m_loop->advance(0.02);
    ASSERT_EQ(result->calls, 1);
    if (c.expectError) {
        ASSERT_TRUE(result->error);
        EXPECT_EQ(result->error->kind, *c.expectError) << result->error->message;
    } else {
        EXPECT_EQ(result->body, c.reply.body);
    }
    EXPECT_EQ(base::URLCache::sharedURLCache().cachedResponseForURL(address).has_value(), c.cached);
    // Advancing well past any time-out must not deliver a second callback.
    m_loop->advance(120);
    EXPECT_EQ(result->calls, 1);
}

HttpReply noStore(HttpReply reply)
{
    // Marks the reply so the client leaves it out of the shared cache.
    reply.noStore = true;
    return reply;
}

// The 2xx answers, 204 with an empty body included, succeed and are cached; 300 and up fail as
// Status; an image type or no type fails as ContentType. An answer due at exactly 60 s already
// times out, as no answer does, and no failed case is cached.
INSTANTIATE_TEST_SUITE_P(Answers, HttpAnswer, testing::Values(AnswerCase { "Text", plain("ok"), std::nullopt, 0, true }, AnswerCase { "JsonWithCharset", HttpReply::text("{}", "application/json; charset=utf-8"), std::nullopt, 0, true }, AnswerCase { "NoStoreIsNotCached", noStore(plain("ok")), std::nullopt, 0, false }, AnswerCase { "NoContentEmpty", plain("", 204), std::nullopt, 0, true }, AnswerCase { "Status300", plain("choose", 300), Kind::Status }, AnswerCase { "NotFound", plain("gone", 404), Kind::Status }, AnswerCase { "ServerError", HttpReply::text("oops", "text/html", 500), Kind::Status }, AnswerCase { "ImageType", HttpReply::text("png", "image/png"), Kind::ContentType }, AnswerCase { "NoType", HttpReply::text("x", ""), Kind::ContentType }, AnswerCase { "AboveTheCap", plain(std::string(17, 'x')), Kind::TooLarge }, AnswerCase { "NetworkFailure", HttpReply::failure(Kind::Network), Kind::Network }, AnswerCase { "LateAnswer", plain("late").after(59), std::nullopt, 59, true }, AnswerCase { "AnswerAtTheTimeOut", plain("late").after(60), Kind::TimedOut, 60 }, AnswerCase { "NoAnswerTimesOut", HttpReply::silence(), Kind::TimedOut, 60 }), testsupport::CaseName());

TEST_F(ScriptedHttp, UnscriptedServerIsUnreachable)
{
    std::optional<base::HTTPError> error;
    // The success callback may be null; runPending runs the queued work without moving the clock.
    base::HttpClient::make()->GET("https://nobody.test/", nullptr, [&](const base::HTTPError& e) { error = e; });
    m_loop->runPending();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, Kind::Network);
}

TEST_F(ScriptedHttp, ShorterTimeOutOfTheClient)
{
    m_http->script(address, HttpReply::silence());
    auto client = base::HttpClient::make();
    // A 2-second client time-out fires at 2.01 s, and the request handed to the transport carries
    // it.
    client->setTimeoutInterval(2);
    std::optional<base::HTTPError> error;
    client->GET(address, nullptr, [&](const base::HTTPError& e) { error = e; });
    m_loop->advance(2.01);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, Kind::TimedOut);
    EXPECT_EQ(m_http->requests().at(0).timeout, 2);
}

TEST_F(ScriptedHttp, DefaultTimeOutOfNewClients)
{
    // The default applies to clients made afterwards and sets both time-outs; setting it back to 0
    // gives later clients the built-in defaultTimeoutInterval again, so other tests are
    // unaffected.
    base::HttpClient::setDefaultTimeout(3);
    auto shortened = base::HttpClient::make();
    base::HttpClient::setDefaultTimeout(0);
    EXPECT_EQ(shortened->timeoutInterval(), 3);
    EXPECT_EQ(shortened->connectTimeoutInterval(), 3);
    EXPECT_EQ(base::HttpClient::make()->timeoutInterval(), base::HttpClient::defaultTimeoutInterval);
}

struct ReadCase {
    const char* name;
    HttpReply reply;
    bool read;
    std::optional<Kind> expectError;
};

class HttpRead : public ScriptedHttpTest<testing::TestWithParam<ReadCase>> { };

// A read on the calling thread takes any content type, and cannot wait for the manual clock:
// its time-out comes at once.
TEST_P(HttpRead, AnyTypeAtOnce)
{
    auto& c = GetParam();
    m_http->script(address, c.reply);
    // readDataAtURL blocks on the calling thread with a 10-second time-out and a 16-byte cap,
    // returning either the body or an HTTPError.
    auto outcome = base::HttpClient::readDataAtURL(address, 10, 16);
    if (c.read) {
        ASSERT_TRUE(std::holds_alternative<base::HttpClient::Body>(outcome));
        EXPECT_EQ(std::get<base::HttpClient::Body>(outcome), base::HttpClient::Body(c.reply.body.begin(), c.reply.body.end()));
    } else {
        ASSERT_TRUE(std::holds_alternative<base::HTTPError>(outcome));
        EXPECT_EQ(std::get<base::HTTPError>(outcome).kind, *c.expectError);
    }
    // The 10-second time-out is passed to the transport as the request's own.
    EXPECT_EQ(m_http->requests().at(0).timeout, 10);
}

INSTANTIATE_TEST_SUITE_P(Reads, HttpRead, testing::Values(ReadCase { "Image", HttpReply::text("png", "image/png"), true, std::nullopt }, ReadCase { "NotFound", HttpReply::text("gone", "text/plain", 404), false, Kind::Status }, ReadCase { "AboveTheCap", HttpReply::text(std::string(17, 'x'), "image/png"), false, Kind::TooLarge }, ReadCase { "LateWithinTheTimeOut", HttpReply::text("png", "image/png").after(9), true, std::nullopt }, ReadCase { "NoAnswer", HttpReply::silence(), false, Kind::TimedOut }), testsupport::CaseName());

// The declared length that stops a transfer before its body: only a Content-Length above the
// cap, whatever the case of the name and the spaces around the value.
TEST(HttpHeaders, DeclaredBodyAboveTheCap)
{
    struct Case {
        const char* line;
        bool above;
    };
    // With a cap of 1024: exactly 1024 is not above and 1025 is; a value too large for any integer
    // still counts as above, while a value with trailing letters, an empty value, another header
    // name or the status line do not.
    const Case cases[] = {
        { "Content-Length: 1024\r\n", false },
        { "Content-Length: 1025\r\n", true },
        { "content-length:   1073741824  \r\n", true },
        { "Content-Length: 99999999999999999999999\r\n", true },
        { "Content-Length: 12abc\r\n", false },
        { "Content-Length: \r\n", false },
        { "X-Content-Length: 5000\r\n", false },
        { "HTTP/1.1 200 OK\r\n", false },
    };
    for (auto& c : cases)
        EXPECT_EQ(base::HttpClient::declaresBodyAbove(c.line, 1024), c.above) << c.line;
}

} // namespace
