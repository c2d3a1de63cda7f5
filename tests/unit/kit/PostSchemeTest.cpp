// The kit's URL protocol: POST loads carried by the "post" scheme and the reuse page, through
// the scheme routing of the engine.
#include "KitTestSupport.h"
#include "base/URL.h"
#include "common/CapturedLog.h"
#include "common/CaseName.h"
#include "common/LoadableAddresses.h"
#include "web/kit/WKWebView+SupportProtocol.h"
#include "testing/RecordingURLSession.h"
#include "testing/ScriptedWebEngine.h"
#include "testing/TestBackend.h"
#include "web/kit/ZBNWKCustomProtocol.h"
#include "web/kit/ZBNWKWebView.h"

#include <gtest/gtest.h>

namespace {

using testbackend::ScriptedWebEngineFactory;
using unittest::RecordingSchemeTask;

// Copies the characters of text as bytes, with no terminator.
std::vector<std::uint8_t> bytes(std::string_view text) { return { text.begin(), text.end() }; }

class PostSchemeFixture {
protected:
    // Routes post and kwebkit to ZBNWKCustomProtocol without http. The recording session answers
    // instead of the network and keeps every request it got.
    PostSchemeFixture()
    {
        m_loop = testbackend::installDefaults();
        m_session = testbackend::RecordingURLSession::install();
        ZBNWKWebView::zbn_registerProtocolWithHTTP(false, { "post", "kwebkit" }, wk::URLProtocol::Class::of<ZBNWKCustomProtocol>("ZBNWKCustomProtocol"));
    }
    // Removes the recording session as the shared one, so it does not outlive the test.
    ~PostSchemeFixture() { base::URLSession::setSharedSession(nullptr); }

    // Hands the request to the handler the engine has for its scheme. It then runs the loop so the
    // protocol's asynchronous work, including the session's answer, is done before the task is
    // checked.
    std::shared_ptr<RecordingSchemeTask> run(const wk::URLRequest& request)
    {
        auto task = std::make_shared<RecordingSchemeTask>(request);
        // Engines read schemes without regard to case.
        auto handler = ScriptedWebEngineFactory::schemeHandler(base::URL::schemeOf(request.url));
        // A missing handler fails the check but still returns the untouched task, so callers'
        // later assertions report the rest.
        EXPECT_NE(handler, nullptr);
        if (handler)
            handler->startURLSchemeTask(task);
        m_loop->runPending();
        return task;
    }

    // Builds a POST to url. A nullopt body differs from an empty one: NoBody expects nullopt to
    // arrive unchanged.
    static wk::URLRequest post(std::string url, std::optional<std::vector<std::uint8_t>> body)
    {
        auto request = wk::URLRequest::withURL(std::move(url));
        request.HTTPMethod = "POST";
        request.HTTPBody = std::move(body);
        return request;
    }

    std::shared_ptr<testbackend::ManualRunLoop> m_loop;
    std::shared_ptr<testbackend::RecordingURLSession> m_session;
};

struct BodyCase {
    const char* name;
    std::string url;
    std::optional<std::vector<std::uint8_t>> body;
};

class PostSchemeBodies : public PostSchemeFixture, public testing::TestWithParam<BodyCase> { };

TEST_P(PostSchemeBodies, ReachTheTargetAsOnePostWithTheSameBytes)
{
    m_session->answer.MIMEType = "text/plain"; // the answer's bytes as they came
    // The writer turns the POST into a post: request whose headers carry the target. It returns
    // nothing when it refuses.
    auto written = ZBNWKCustomProtocol::postSchemeRequestForRequest(post(GetParam().url, GetParam().body));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->url.substr(0, 5), "post:");
    // No header value may hold CR or LF, even for JsonWithLineBreaks or the binary body with bytes
    // 13 and 10.
    for (auto& [name, value] : written->allHTTPHeaderFields)
        EXPECT_EQ(value.find_first_of("\r\n"), std::string::npos) << name;

    auto task = run(*written);
    auto requests = m_session->requests();
    // Exactly one request reaches the session, with the original method, address and bytes.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].url, GetParam().url);
    EXPECT_EQ(requests[0].body, GetParam().body);
    EXPECT_TRUE(task->finished);
    EXPECT_EQ(task->bodyText(), "ok");
    ASSERT_TRUE(task->response);
    // The response is addressed to the post: URL the engine asked for, not to the target address.
    EXPECT_EQ(task->response->url, written->url);
}

// The bodies cover a form, text with CR LF, binary bytes including 0, 13, 10 and 255, and no body.
// The lengths 1, 2, 3, 5 and 8 give remainders 1, 2, 0, 2 and 2 when divided by 3.
INSTANTIATE_TEST_SUITE_P(Bodies, PostSchemeBodies, testing::Values(BodyCase { "FormBody", "https://example.test/form?x=1", bytes("a=1&b=2") }, BodyCase { "JsonWithLineBreaks", "http://example.test/api", bytes("{\n  \"a\": 1,\r\n  \"b\": \"two\"\n}") }, BodyCase { "BinaryBody", "https://example.test/upload", std::vector<std::uint8_t> { 0, 255, 13, 10, 128, 0, 'x' } }, BodyCase { "NoBody", "https://example.test/empty", std::nullopt },
                                                      // Every length modulo 3, as the body travels in base64 between.
                                                      BodyCase { "OneByte", "https://example.test/one", bytes("z") }, BodyCase { "TwoBytes", "https://example.test/two", std::vector<std::uint8_t> { 0xfb, 0xff } }, BodyCase { "ThreeBytes", "https://example.test/three", std::vector<std::uint8_t> { 0, 0, 0 } }, BodyCase { "FiveBinaryBytes", "https://example.test/five", std::vector<std::uint8_t> { 0xff, 0, 0x80, 0x3e, 0x3f } }, BodyCase { "EightBytes", "https://example.test/eight", bytes("z=9&a=12") }),
    [](const testing::TestParamInfo<BodyCase>& info) { return std::string(info.param.name); });

// Each case spoils one header of a correctly written request, then expects a refusal.
struct RefusalCase {
    const char* name;
    std::function<void(wk::URLRequest&)> alter; // applied to a request the app wrote
};

class PostSchemeRefusals : public PostSchemeFixture, public testing::TestWithParam<RefusalCase> { };

TEST_P(PostSchemeRefusals, FailWithAnErrorAndSendNothing)
{
    auto written = ZBNWKCustomProtocol::postSchemeRequestForRequest(post("https://example.test/form", bytes("a=1")));
    ASSERT_TRUE(written);
    // Headers are set as setValue(value, name). oldScheme holds the target scheme, postToken marks
    // the request as written by the app, and bodyParam holds the body text.
    GetParam().alter(*written);
    auto task = run(*written);
    EXPECT_TRUE(m_session->requests().empty());
    EXPECT_TRUE(task->error);
    EXPECT_FALSE(task->finished);
    EXPECT_TRUE(task->body.empty());
    // ends counts the task's endings. Exactly one shows the error is not followed by a second
    // finish or error.
    EXPECT_EQ(task->ends, 1);
}

// The cases are a file or ftp target, no target scheme, a missing token, a token the app never
// issued, and a body that is no base64.
INSTANTIATE_TEST_SUITE_P(Requests, PostSchemeRefusals, testing::Values(RefusalCase { "TargetSchemeFile", [](wk::URLRequest& r) { r.setValue("file", "oldScheme"); } }, RefusalCase { "TargetSchemeFtp", [](wk::URLRequest& r) { r.setValue("ftp", "oldScheme"); } }, RefusalCase { "NoTargetScheme", [](wk::URLRequest& r) { std::erase_if(r.allHTTPHeaderFields, [](auto& f) { return f.first == "oldScheme"; }); } }, RefusalCase { "NotMadeByTheApp", [](wk::URLRequest& r) { std::erase_if(r.allHTTPHeaderFields, [](auto& f) { return f.first == "postToken"; }); } }, RefusalCase { "ForgedToken", [](wk::URLRequest& r) { r.setValue("0123", "postToken"); } }, RefusalCase { "UnreadableBody", [](wk::URLRequest& r) { r.setValue("not base64!", "bodyParam"); } }),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

class PostScheme : public PostSchemeFixture, public testing::Test { };

// The kit posts to, and opens its page bridge for, the addresses every other reader would load:
// a POST to an address in capitals goes as one in lower case to the same host.
class KitLoadableAddress : public PostSchemeFixture, public testing::TestWithParam<testsupport::LoadableAddressCase> { };

TEST_P(KitLoadableAddress, IsPostedAndBridgedOnlyWhenLoadable)
{
    const std::string address = GetParam().address;
    auto written = ZBNWKCustomProtocol::postSchemeRequestForRequest(post(address, bytes("a=1")));
    // The writer and the bridge's host reader must agree on whether each shared address is
    // loadable.
    EXPECT_EQ(written.has_value(), GetParam().loadable);
    EXPECT_EQ(WKCallNativeMethodMessageHandler::webHostOf(address).has_value(), GetParam().loadable);
    if (!written)
        return;
    // Reads the written post: request back into the request bound for the target.
    auto rebuilt = ZBNWKCustomProtocol::rebuiltRequest(*written);
    ASSERT_TRUE(rebuilt);
    auto target = base::URL::loadableWebAddress(rebuilt->url);
    ASSERT_TRUE(target) << rebuilt->url;
    // The loadable form's scheme equals the raw scheme of the rebuilt URL, so the rebuilt address
    // is already lower case.
    EXPECT_EQ(target->scheme(), base::URL::schemeOf(rebuilt->url)) << "written in lower case";
    // The POST goes to the same host the bridge would check for that address.
    EXPECT_EQ(target->host(), WKCallNativeMethodMessageHandler::webHostOf(address));
    EXPECT_EQ(rebuilt->HTTPMethod, "POST");
}

INSTANTIATE_TEST_SUITE_P(Addresses, KitLoadableAddress, testing::ValuesIn(testsupport::loadableAddressCases), testsupport::CaseName());

// The target scheme is the app's own writing; in whatever case it stands, the rebuilt POST goes
// to a lower-case http or https address, as every reader of an address expects.
TEST_F(PostScheme, TargetSchemeInCapitalsIsRebuiltInLowerCase)
{
    // Each pair is a scheme written in some case and the address the rebuilt request must show.
    const std::pair<const char*, const char*> cases[] = { { "HTTPS", "https://example.test/form" }, { "httP", "http://example.test/form" } };
    for (const auto& [scheme, address] : cases) {
        auto written = ZBNWKCustomProtocol::postSchemeRequestForRequest(post("https://example.test/form", bytes("a=1")));
        ASSERT_TRUE(written);
        // Replaces the target scheme after writing, as the app could; the rebuilt request must
        // still be accepted.
        written->setValue(scheme, "oldScheme");
        auto rebuilt = ZBNWKCustomProtocol::rebuiltRequest(*written);
        ASSERT_TRUE(rebuilt) << scheme;
        EXPECT_EQ(rebuilt->url, address) << scheme;
    }
}

// An address with a control character the engine drops is written, and read back, without it.
TEST_F(PostScheme, WrittenAddressIsTheOneTheEngineReads)
{
    auto written = ZBNWKCustomProtocol::postSchemeRequestForRequest(post("http://example.test/form\x0f", bytes("a=1")));
    ASSERT_TRUE(written);
    auto rebuilt = ZBNWKCustomProtocol::rebuiltRequest(*written);
    ASSERT_TRUE(rebuilt);
    // The control character is gone from the rebuilt address, matching what the engine would read.
    EXPECT_EQ(rebuilt->url, "http://example.test/form");
}

TEST_F(PostScheme, WriterRefusesOtherSchemesAndOversizedBodies)
{
    // file and ftp targets are refused at writing time, as is a body one byte over
    // maximumBodySize.
    EXPECT_FALSE(ZBNWKCustomProtocol::postSchemeRequestForRequest(post("file:///etc/passwd", bytes("a=1"))));
    EXPECT_FALSE(ZBNWKCustomProtocol::postSchemeRequestForRequest(post("ftp://example.test/x", bytes("a=1"))));
    EXPECT_FALSE(ZBNWKCustomProtocol::postSchemeRequestForRequest(post("https://example.test/x",
        std::vector<std::uint8_t>(ZBNWKCustomProtocol::maximumBodySize + 1, 'a'))));
}

TEST_F(PostScheme, CookieHeaderTravelsWithThePost)
{
    auto request = post("https://example.test/form", bytes("a=1"));
    // Sets the Cookie header to sid=7, value first, then the field name.
    request.setValue("sid=7", "Cookie");
    auto written = ZBNWKCustomProtocol::postSchemeRequestForRequest(request);
    ASSERT_TRUE(written);
    run(*written);
    auto requests = m_session->requests();
    ASSERT_EQ(requests.size(), 1u);
    // The session's headers are name and value pairs. The name must be exactly "Cookie".
    auto cookie = std::find_if(requests[0].headers.begin(), requests[0].headers.end(), [](auto& h) { return h.first == "Cookie"; });
    ASSERT_NE(cookie, requests[0].headers.end());
    EXPECT_EQ(cookie->second, "sid=7");
}

TEST_F(PostScheme, EngineCookiesGoWithThePostAndTheAnswersCookiesAreStored)
{
    // The engine's cookie store is static and outlives the test, hence the clear at the end.
    auto& stored = ScriptedWebEngineFactory::engineCookies();
    stored = { base::HTTPCookie { "session", "before", "example.test" } };
    m_session->answer.cookies = { base::HTTPCookie { "session", "after", "example.test" }, base::HTTPCookie { "theme", "dark", ".example.test" } };
    auto written = ZBNWKCustomProtocol::postSchemeRequestForRequest(post("https://example.test/login", bytes("user=a")));
    ASSERT_TRUE(written);
    auto task = run(*written);
    auto requests = m_session->requests();
    ASSERT_EQ(requests.size(), 1u);
    // The engine's one cookie for the host travels with the POST, with its value as it was before
    // the answer.
    ASSERT_TRUE(requests[0].cookies);
    ASSERT_EQ(requests[0].cookies->size(), 1u);
    EXPECT_EQ((*requests[0].cookies)[0].value, "before");
    EXPECT_TRUE(task->finished);
    // The store ends with three entries: the answer's cookies sit at indices 1 and 2, in the order
    // they came.
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[1].value, "after");
    EXPECT_EQ(stored[2].name, "theme");
    stored.clear();
}

TEST_F(PostScheme, CookieTheAnswerRemovedLeavesTheEngine)
{
    auto& stored = ScriptedWebEngineFactory::engineCookies();
    stored = { base::HTTPCookie { "session", "s1", "example.test" } };
    // The answer sets no cookies. The stored session cookie for the host must then be gone, so the
    // store follows the answer.
    m_session->answer.cookies = {}; // the log-out expired the session
    // An empty body, not a missing one.
    auto written = ZBNWKCustomProtocol::postSchemeRequestForRequest(post("https://example.test/logout", bytes("")));
    ASSERT_TRUE(written);
    auto task = run(*written);
    EXPECT_TRUE(task->finished);
    EXPECT_TRUE(stored.empty());
}

TEST_F(PostScheme, DecodedAnswerLosesItsLengthAndCoding)
{
    // Names differ in case ("content-length"). All three length and coding headers must go
    // whatever their case, while X-Kept stays.
    m_session->answer.headers = { { "Content-Encoding", "gzip" }, { "content-length", "12" }, { "Transfer-Encoding", "chunked" }, { "X-Kept", "1" } };
    m_session->answerBody = bytes("a whole decoded body");
    m_session->answer.MIMEType = "text/plain";
    auto written = ZBNWKCustomProtocol::postSchemeRequestForRequest(post("https://example.test/form", bytes("a=1")));
    ASSERT_TRUE(written);
    auto task = run(*written);
    ASSERT_TRUE(task->response);
    EXPECT_EQ(task->response->allHeaderFields, (wk::HTTPHeaderFields { { "X-Kept", "1" } }));
    // 20 is the length of "a whole decoded body", replacing the 12 the answer declared.
    EXPECT_EQ(task->response->expectedContentLength, 20);
    EXPECT_EQ(task->bodyText(), "a whole decoded body");
}

struct BaseCase {
    const char* name;
    std::string document;
    std::string expected;
};

class PostedDocuments : public testing::TestWithParam<BaseCase> { };

TEST_P(PostedDocuments, ResolveAgainstTheAnsweringAddress)
{
    // The answering address holds & and ", which the inserted base href must escape as &amp; and
    // &quot;.
    auto resolved = ZBNWKCustomProtocol::documentResolvedAgainst(bytes(GetParam().document), "https://example.test/a/b?x=1&y=\"2\"");
    EXPECT_EQ(std::string(resolved.begin(), resolved.end()), GetParam().expected);
}

// The base tag every case but the last expects to be inserted.
#define BASE "<base href=\"https://example.test/a/b?x=1&amp;y=&quot;2&quot;\">"
// The base tag goes after an opening head tag matched without regard to case or attributes. It
// goes after html when there is no head, after a lone doctype, or at the start of a fragment.
// header does not count as head, and a document with its own BASE tag is left unchanged.
INSTANTIATE_TEST_SUITE_P(Documents, PostedDocuments, testing::Values(BaseCase { "FirstInTheHead", "<!DOCTYPE html><html><HEAD lang=x><title>t</title></head></html>", "<!DOCTYPE html><html><HEAD lang=x>" BASE "<title>t</title></head></html>" }, BaseCase { "AfterTheHtmlTagWithoutAHead", "<!doctype html><html><body>x</body></html>", "<!doctype html><html>" BASE "<body>x</body></html>" }, BaseCase { "AfterTheDoctypeAlone", "<!DOCTYPE html><p>x", "<!DOCTYPE html>" BASE "<p>x" }, BaseCase { "FirstInAFragment", "<p>x</p>", BASE "<p>x</p>" }, BaseCase { "HeaderIsNoHead", "<header>h</header>", BASE "<header>h</header>" }, BaseCase { "OwnBaseKept", "<html><head><BASE href=\"/x/\"></head></html>", "<html><head><BASE href=\"/x/\"></head></html>" }),
    [](const testing::TestParamInfo<BaseCase>& info) { return std::string(info.param.name); });
#undef BASE

struct HTTPFlagCase {
    const char* name;
    bool supportHTTP;
    std::vector<std::string> schemes;
    std::vector<std::string> refused; // the engine's own schemes asked for, in order
};

class SupportProtocolFlag : public PostSchemeFixture, public testing::TestWithParam<HTTPFlagCase> { };

TEST_P(SupportProtocolFlag, RegistersExactlyTheWebSchemesWithIt)
{
    // Captured per test, so only lines from this registration are read.
    testsupport::CapturedLog logged;
    WKWebView_SupportProtocol::registerSupportProtocolWithHTTP(GetParam().supportHTTP, GetParam().schemes);
    std::vector<std::string> refused;
    // Collects, in order, the scheme quoted in each refusal line.
    for (auto& line : logged.lines()) {
        const std::string prefix = "URL protocols: the scheme \"";
        if (line.rfind(prefix, 0) == 0)
            refused.push_back(line.substr(prefix.size(), line.find('"', prefix.size()) - prefix.size()));
    }
    EXPECT_EQ(refused, GetParam().refused);
    for (auto& scheme : GetParam().schemes)
        EXPECT_TRUE(wk::URLProtocol::isRouted(scheme)) << scheme;
}

// With HTTP asked for, http and then https are refused; without it, nothing is refused.
INSTANTIATE_TEST_SUITE_P(Flags, SupportProtocolFlag, testing::Values(HTTPFlagCase { "WithHTTPAndNoScheme", true, {}, { "http", "https" } }, HTTPFlagCase { "WithHTTPAndAScheme", true, { "kitflag" }, { "http", "https" } }, HTTPFlagCase { "WithoutHTTPAndNoScheme", false, {}, {} }, HTTPFlagCase { "WithoutHTTPAndAScheme", false, { "kitflag" }, {} }),
    [](const testing::TestParamInfo<HTTPFlagCase>& info) { return std::string(info.param.name); });

TEST_F(PostScheme, ReusePageIsAnsweredInAnyCaseWithoutATask)
{
    // Both spellings are answered, including the lower-case "webview" path.
    for (const char* address : { "kwebkit://reuse-webView", "KWEBKIT://reuse-webview" }) {
        auto task = run(wk::URLRequest::withURL(address));
        ASSERT_TRUE(task->response) << address;
        EXPECT_EQ(task->response->MIMEType, "text/html");
        EXPECT_EQ(task->response->textEncodingName, "UTF-8");
        // The declared length matches the bytes the task received.
        EXPECT_EQ(task->response->expectedContentLength, static_cast<long long>(task->body.size()));
        EXPECT_NE(task->bodyText().find("<title>ZBNWebKit-Reuse</title>"), std::string::npos);
        EXPECT_TRUE(task->finished);
    }
    // The session got no request: the reuse page is answered locally.
    EXPECT_TRUE(m_session->requests().empty());
    EXPECT_FALSE(ZBNWKCustomProtocol::canInitWithRequest(wk::URLRequest::withURL("POST://example.test/")));
    EXPECT_FALSE(ZBNWKCustomProtocol::canInitWithRequest(wk::URLRequest::withURL("kwebkit://other")));
}

TEST_F(PostScheme, RegistrationRefusesTheEnginesOwnSchemes)
{
    // Empties the factory's list, so the test can see whether the engine is asked again.
    ScriptedWebEngineFactory::registeredSchemes().clear();
    ZBNWKWebView::zbn_registerProtocolWithHTTP(true, {}, wk::URLProtocol::Class::of<ZBNWKCustomProtocol>("ZBNWKCustomProtocol"));
    // Asking for HTTP leaves http and https unrouted.
    EXPECT_FALSE(wk::URLProtocol::isRouted("http"));
    EXPECT_FALSE(wk::URLProtocol::isRouted("https"));
    ZBNWKWebView::zbn_registerProtocolWithHTTP(false, {}, std::nullopt);
    ZBNWKWebView::zbn_registerProtocolWithHTTP(false, { "post" }, wk::URLProtocol::Class::of<ZBNWKCustomProtocol>("ZBNWKCustomProtocol"));
    // None of these calls reach the engine's registration again, yet post is routed.
    EXPECT_TRUE(ScriptedWebEngineFactory::registeredSchemes().empty()); // taken once per process
    EXPECT_TRUE(wk::URLProtocol::isRouted("post"));

    // Unregistering kwebkit makes the reuse page fail with an error. Registering it again brings
    // the page back.
    ZBNWKWebView::zbn_unregisterProtocolWithHTTP(false, { "kwebkit" }, wk::URLProtocol::Class::of<ZBNWKCustomProtocol>("ZBNWKCustomProtocol"));
    auto task = run(wk::URLRequest::withURL("kwebkit://reuse-webView"));
    EXPECT_TRUE(task->error);
    ZBNWKWebView::zbn_registerProtocolWithHTTP(false, { "kwebkit" }, wk::URLProtocol::Class::of<ZBNWKCustomProtocol>("ZBNWKCustomProtocol"));
    EXPECT_TRUE(run(wk::URLRequest::withURL("kwebkit://reuse-webView"))->finished);
}

} // namespace
