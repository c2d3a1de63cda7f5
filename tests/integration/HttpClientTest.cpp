// The HTTP client against a local server on 127.0.0.1: accepted and refused answers, time-outs,
// redirects, the size cap, its own headers, cookies and the URL cache, with the callbacks on the
// main thread of a GLib run loop.
#include "base/HTTPCookieStorage.h"
#include "base/HttpClient.h"
#include "base/URLCache.h"
#include "gtk/GLibRunLoop.h"

#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The integration tests' entry point, unless another file of the suite provides one.
__attribute__((weak)) int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

namespace {

// A small HTTP/1.0-style server: one thread per connection, canned answers by path, every
// request's head recorded. A route marked `hang` reads the request and never answers.
class LocalServer {
public:
    struct Route {
        Route(int status = 200, std::string contentType = { }, std::string body = { }, std::vector<std::string> extraHeaders = { })
            : status(status), contentType(std::move(contentType)), body(std::move(body)), extraHeaders(std::move(extraHeaders)) { }
        static Route hanging()
        {
            Route route;
            route.hang = true;
            return route;
        }

        int status;
        std::string contentType;        // empty: no Content-Type header
        std::string body;
        std::vector<std::string> extraHeaders;
        bool hang { false };
    };

    LocalServer()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address { };
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) || ::listen(m_socket, 16))
            throw std::runtime_error("cannot listen on 127.0.0.1");
        socklen_t length = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_acceptor = std::thread([this] { acceptLoop(); });
    }

    ~LocalServer()
    {
        m_stop = true;
        m_acceptor.join();
        for (auto& thread : m_connections)
            thread.join();
        ::close(m_socket);
    }

    void route(const std::string& path, Route route)
    {
        std::lock_guard lock(m_mutex);
        m_routes[path] = std::move(route);
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    int port() const { return m_port; }

    // The request heads received so far (request line and headers).
    std::vector<std::string> requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

    static std::optional<std::string> header(const std::string& head, const std::string& name)
    {
        std::string lowerHead = lowercase(head);
        auto at = lowerHead.find("\r\n" + lowercase(name) + ":");
        if (at == std::string::npos)
            return std::nullopt;
        auto start = at + 3 + name.size();
        auto end = head.find("\r\n", start);
        std::string value = head.substr(start, end - start);
        return value.substr(value.find_first_not_of(' '));
    }

private:
    static std::string lowercase(std::string text)
    {
        for (auto& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }

    bool waitReadable(int fd)
    {
        while (!m_stop) {
            pollfd entry { fd, POLLIN, 0 };
            if (::poll(&entry, 1, 50) > 0)
                return true;
        }
        return false;
    }

    void acceptLoop()
    {
        while (waitReadable(m_socket)) {
            int client = ::accept(m_socket, nullptr, nullptr);
            if (client < 0)
                continue;
            std::lock_guard lock(m_mutex);
            m_connections.emplace_back([this, client] { serve(client); });
        }
    }

    void serve(int client)
    {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos && waitReadable(client)) {
            ssize_t count = ::recv(client, buffer, sizeof buffer, 0);
            if (count <= 0)
                break;
            head.append(buffer, static_cast<size_t>(count));
        }
        std::string path = head.substr(head.find(' ') + 1);
        path = path.substr(0, path.find(' '));
        Route route { 404, "text/plain", "no such path" };
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(head);
            if (auto it = m_routes.find(path); it != m_routes.end())
                route = it->second;
        }
        if (route.hang) {
            // Holds the connection open, silent, until the client gives up or the test ends.
            while (waitReadable(client) && ::recv(client, buffer, sizeof buffer, 0) > 0) { }
            ::close(client);
            return;
        }
        std::string answer = "HTTP/1.1 " + std::to_string(route.status) + " Canned\r\nConnection: close\r\n";
        if (!route.contentType.empty())
            answer += "Content-Type: " + route.contentType + "\r\n";
        for (auto& extra : route.extraHeaders)
            answer += extra + "\r\n";
        answer += "Content-Length: " + std::to_string(route.body.size()) + "\r\n\r\n" + route.body;
        for (size_t sent = 0; sent < answer.size();) {
            ssize_t count = ::send(client, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
            if (count <= 0)
                break;
            sent += static_cast<size_t>(count);
        }
        ::shutdown(client, SHUT_WR);
        while (waitReadable(client) && ::recv(client, buffer, sizeof buffer, 0) > 0) { }
        ::close(client);
    }

    int m_socket { -1 };
    int m_port { 0 };
    std::atomic<bool> m_stop { false };
    std::thread m_acceptor;
    mutable std::mutex m_mutex;
    std::vector<std::thread> m_connections;
    std::map<std::string, Route> m_routes;
    std::vector<std::string> m_requests;
};

gtkbackend::GLibRunLoop& mainLoop()
{
    if (base::RunLoop::hasMain())
        if (auto* loop = dynamic_cast<gtkbackend::GLibRunLoop*>(&base::RunLoop::main()))
            return *loop;
    base::RunLoop::setMain(std::make_shared<gtkbackend::GLibRunLoop>());
    return dynamic_cast<gtkbackend::GLibRunLoop&>(base::RunLoop::main());
}

struct Result {
    bool done { false };
    bool succeeded { false };
    bool onMainThread { false };
    base::HTTPURLResponse response;
    base::HttpClient::Body body;
    base::HTTPError error;
};

Result get(const base::HttpClient& client, const std::string& url, double wait = 20)
{
    auto& loop = mainLoop();
    auto result = std::make_shared<Result>();
    auto mainThread = std::this_thread::get_id();
    client.GET(url,
        [result, mainThread](const base::HTTPURLResponse& response, const base::HttpClient::Body& body) {
            *result = { true, true, std::this_thread::get_id() == mainThread, response, body, { } };
        },
        [result, mainThread](const base::HTTPError& error) {
            result->done = true;
            result->onMainThread = std::this_thread::get_id() == mainThread;
            result->error = error;
        });
    loop.runUntil([result] { return result->done; }, wait);
    return *result;
}

void clearCookies()
{
    auto& storage = base::HTTPCookieStorage::sharedHTTPCookieStorage();
    for (auto& cookie : storage.cookies())
        storage.deleteCookie(cookie);
}

using Kind = base::HTTPError::Kind;

struct AnswerCase {
    const char* name;
    LocalServer::Route route;
    bool succeeds;
    Kind failure;
};

class HttpAnswer : public testing::TestWithParam<AnswerCase> { };

TEST_P(HttpAnswer, AcceptsOnlyGoodStatusAndTypes)
{
    LocalServer server;
    server.route("/x", GetParam().route);
    auto result = get(*base::HttpClient::make(), server.url("/x"));
    ASSERT_TRUE(result.done) << "no answer";
    EXPECT_TRUE(result.onMainThread);
    ASSERT_EQ(result.succeeded, GetParam().succeeds) << result.error.message;
    if (result.succeeded) {
        EXPECT_EQ(std::string(result.body.begin(), result.body.end()), GetParam().route.body);
        EXPECT_EQ(result.response.statusCode, GetParam().route.status);
        EXPECT_EQ(result.response.contentType, GetParam().route.contentType);
    } else {
        EXPECT_EQ(result.error.kind, GetParam().failure) << result.error.message;
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, HttpAnswer, testing::Values(
    AnswerCase { "PlainWithLineBreak", { 200, "text/plain", "http://127.0.0.1/home\n" }, true, { } },
    AnswerCase { "EmptyBody", { 200, "text/plain", "" }, true, { } },
    AnswerCase { "HtmlCharset", { 200, "text/html; charset=utf-8", "<p>hi</p>" }, true, { } },
    AnswerCase { "Json", { 200, "application/json", "{\"a\":1}" }, true, { } },
    AnswerCase { "TextJson", { 203, "text/json", "[]" }, true, { } },
    AnswerCase { "JavascriptUpperCase", { 299, "Text/JavaScript", "var a;" }, true, { } },
    AnswerCase { "BinaryBody", { 200, "text/plain", std::string("a\0b\xff", 4) }, true, { } },
    AnswerCase { "Png", { 200, "image/png", "\x89PNG" }, false, Kind::ContentType },
    AnswerCase { "NoType", { 200, "", "text" }, false, Kind::ContentType },
    AnswerCase { "NotFound", { 404, "text/plain", "gone" }, false, Kind::Status },
    AnswerCase { "ServerError", { 500, "text/html", "oops" }, false, Kind::Status },
    AnswerCase { "NoContent204Empty", { 204, "text/plain", "" }, true, { } },
    AnswerCase { "Status300", { 300, "text/plain", "choose" }, false, Kind::Status }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HttpClient, SendsItsOwnDefaultHeaders)
{
    LocalServer server;
    server.route("/h", { 200, "text/plain", "ok" });
    ASSERT_TRUE(get(*base::HttpClient::make(), server.url("/h")).succeeded);
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].rfind("GET /h HTTP/", 0), 0u) << requests[0];
    EXPECT_EQ(LocalServer::header(requests[0], "User-Agent"), base::HttpClient::defaultUserAgent());
    EXPECT_EQ(LocalServer::header(requests[0], "Accept-Language"), base::HttpClient::defaultAcceptLanguage());
}

TEST(HttpClient, ServerThatNeverAnswersEndsInTimeOut)
{
    LocalServer server;
    server.route("/hang", LocalServer::Route::hanging());
    auto client = base::HttpClient::make();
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
        LocalServer server;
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
    auto result = get(*base::HttpClient::make(), GetParam().url);
    ASSERT_TRUE(result.done);
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.error.kind, Kind::InvalidURL) << result.error.message;
}

INSTANTIATE_TEST_SUITE_P(URLs, HttpRefusedURL, testing::Values(
    RefusedURLCase { "File", "file:///etc/hostname" },
    RefusedURLCase { "Dict", "dict://127.0.0.1:1/x" },
    RefusedURLCase { "NotAURL", "not a url" },
    RefusedURLCase { "Empty", "" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HttpClient, FollowsRedirectsOnlyToHttp)
{
    LocalServer server;
    server.route("/final", { 200, "text/plain", "arrived" });
    server.route("/to-final", { 302, "text/plain", "", { "Location: /final" } });
    server.route("/to-file", { 302, "text/plain", "", { "Location: file:///etc/hostname" } });
    auto client = base::HttpClient::make();

    auto followed = get(*client, server.url("/to-final"));
    ASSERT_TRUE(followed.succeeded) << followed.error.message;
    EXPECT_EQ(std::string(followed.body.begin(), followed.body.end()), "arrived");
    EXPECT_EQ(followed.response.url, server.url("/final"));

    auto refused = get(*client, server.url("/to-file"));
    ASSERT_TRUE(refused.done);
    EXPECT_FALSE(refused.succeeded);
}

TEST(HttpClient, BodyAboveTheCapFails)
{
    LocalServer server;
    server.route("/big", { 200, "text/plain", std::string(4096, 'x') });
    server.route("/small", { 200, "text/plain", std::string(1024, 'x') });
    auto client = base::HttpClient::make();
    client->setMaximumBodySize(1024);
    auto big = get(*client, server.url("/big"));
    ASSERT_TRUE(big.done);
    EXPECT_FALSE(big.succeeded);
    EXPECT_EQ(big.error.kind, Kind::TooLarge);
    EXPECT_TRUE(get(*client, server.url("/small")).succeeded);
}

TEST(HttpClient, ClientObjectMayGoAwayBeforeTheAnswer)
{
    LocalServer server;
    server.route("/x", { 200, "text/plain", "late" });
    auto& loop = mainLoop();
    auto result = std::make_shared<std::optional<std::string>>();
    base::HttpClient::make()->GET(server.url("/x"),
        [result](const base::HTTPURLResponse&, const base::HttpClient::Body& body) { *result = std::string(body.begin(), body.end()); },
        [](const base::HTTPError&) { });
    loop.runUntil([result] { return result->has_value(); }, 20);
    EXPECT_EQ(*result, std::optional<std::string>("late"));
}

TEST(HttpClient, KeepsCookiesInTheSharedStorageUntilDeleted)
{
    clearCookies();
    LocalServer server;
    server.route("/set", { 200, "text/plain", "", { "Set-Cookie: session=abc; Path=/", "Set-Cookie: theme=dark; Path=/" } });
    server.route("/echo", { 200, "text/plain", "" });
    server.route("/expire", { 200, "text/plain", "", { "Set-Cookie: theme=gone; Path=/; Expires=Thu, 01 Jan 1970 00:00:01 GMT" } });
    auto client = base::HttpClient::make();
    auto& storage = base::HTTPCookieStorage::sharedHTTPCookieStorage();

    ASSERT_TRUE(get(*client, server.url("/set")).succeeded);
    EXPECT_EQ(storage.cookies().size(), 2u);
    ASSERT_TRUE(get(*client, server.url("/echo")).succeeded);
    auto cookie = LocalServer::header(server.requests().back(), "Cookie");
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
    EXPECT_FALSE(LocalServer::header(server.requests().back(), "Cookie"));
}

TEST(HttpClient, StoresAnswersInTheSharedCacheButAlwaysAsksTheSite)
{
    auto& cache = base::URLCache::sharedURLCache();
    cache.removeAllCachedResponses();
    LocalServer server;
    server.route("/cached", { 200, "text/plain", "one" });
    server.route("/private", { 200, "text/plain", "two", { "Cache-Control: no-store" } });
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

} // namespace
