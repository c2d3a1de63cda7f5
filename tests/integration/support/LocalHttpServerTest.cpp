// The test server itself: what it records, what it answers, and that it stops with
// connections still open.
#include "Files.h"
#include "common/ScratchFolder.h"
#include "LocalHttpServer.h"

#include <arpa/inet.h>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using testsupport::HttpResponse;
using testsupport::LocalHttpServer;

namespace {

// Always connects over IPv4 loopback, so it suits only servers built for IPv4. A failed connect is
// reported but the descriptor is still returned.
int connectTo(const LocalHttpServer& server)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(server.port());
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return fd;
}

// Sends the raw request and reads until the peer closes or `timeout` passes.
std::string exchange(int fd, const std::string& request, double timeout = 10)
{
    // Sends the request in one call and expects all of it to be written.
    EXPECT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    std::string answer;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    for (;;) {
        // Each poll waits only for the time left before the deadline. Requests with "Connection:
        // close" return as soon as the server closes; others wait out the whole timeout.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            break;
        pollfd p { fd, POLLIN, 0 };
        if (::poll(&p, 1, static_cast<int>(left)) <= 0)
            break;
        char chunk[4096];
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            break;
        answer.append(chunk, static_cast<size_t>(n));
    }
    return answer;
}

} // namespace

// Each case uses a fresh connection with "Connection: close", so exchange ends when the server
// closes instead of at its timeout.
TEST(LocalHttpServer, RecordsRequestsAndServesFilesAndScripts)
{
    testsupport::ScratchFolder folder("server");
    testsupport::writeFile(folder / "index.html", "<p>home</p>");
    testsupport::writeFile(folder / "sub" / "a.js", "1;");
    {
        LocalHttpServer server(folder);
        EXPECT_NE(server.port(), 0);
        EXPECT_EQ(server.url("/x"), "http://127.0.0.1:" + std::to_string(server.port()) + "/x");
        server.setResponse("/api", HttpResponse("{}", 503, "application/json").withHeader("X-Test", "1"));

        struct {
            std::string request;
            std::string expectStart;
            std::string expectBody;
        } cases[] = {
            { "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", "HTTP/1.1 200 OK", "<p>home</p>" },
            { "GET /sub/a.js?v=2 HTTP/1.1\r\nConnection: close\r\n\r\n", "HTTP/1.1 200 OK", "1;" },
            { "GET /../secret HTTP/1.1\r\nConnection: close\r\n\r\n", "HTTP/1.1 404", "not found" },
            { "GET /missing HTTP/1.1\r\nConnection: close\r\n\r\n", "HTTP/1.1 404", "not found" },
            { "POST /api?q=1 HTTP/1.1\r\nContent-Length: 5\r\nX-Custom:  v \r\nConnection: close\r\n\r\nhello", "HTTP/1.1 503", "{}" },
        };
        for (const auto& c : cases) {
            int fd = connectTo(server);
            std::string answer = exchange(fd, c.request);
            ::close(fd);
            // rfind with position 0 can only match at the start, so comparing the result with 0
            // tests for a prefix.
            EXPECT_EQ(answer.rfind(c.expectStart, 0), 0u) << answer;
            // The body is everything after the first blank line.
            EXPECT_EQ(answer.substr(answer.find("\r\n\r\n") + 4), c.expectBody) << answer;
        }
        auto api = server.requestsFor("/api");
        ASSERT_EQ(api.size(), 1u);
        EXPECT_EQ(api[0].method, "POST");
        EXPECT_EQ(api[0].target, "/api?q=1");
        EXPECT_EQ(api[0].body, "hello");
        EXPECT_EQ(api[0].header("x-custom"), "v");
        EXPECT_FALSE(api[0].header("Missing"));
        // All five cases are recorded, including the two answered with 404.
        EXPECT_EQ(server.requests().size(), 5u);
        // With a timeout of 0 the predicate is still checked once, and one request already
        // matches.
        EXPECT_TRUE(server.waitForRequests("/sub/a.js", 1, 0));
        EXPECT_FALSE(server.waitForRequests("/sub/a.js", 2, 0.01));
    }
}

// Both requests go out in one send, so the second waits in the connection's buffer. The first has
// no Connection header and gets keep-alive; the second asks to close, which ends the exchange.
TEST(LocalHttpServer, KeepsConnectionsAlive)
{
    LocalHttpServer server;
    server.setResponse("/one", HttpResponse("1"));
    int fd = connectTo(server);
    std::string answer = exchange(fd, "GET /one HTTP/1.1\r\n\r\nGET /one HTTP/1.1\r\nConnection: close\r\n\r\n");
    ::close(fd);
    EXPECT_EQ(server.requestsFor("/one").size(), 2u);
    EXPECT_NE(answer.find("Connection: keep-alive"), std::string::npos);
    EXPECT_NE(answer.find("Connection: close"), std::string::npos);
}

// One answer is never sent and the other is delayed by 600 seconds. Resetting the server must
// still return at once.
TEST(LocalHttpServer, StopsWhileAnAnswerIsDelayedOrNeverSent)
{
    auto server = std::make_unique<LocalHttpServer>();
    server->setResponse("/hang", HttpResponse().withoutAnswer());
    server->setResponse("/slow", HttpResponse("late").delayedBy(600));
    int hang = connectTo(*server);
    int slow = connectTo(*server);
    std::string request = "GET /hang HTTP/1.1\r\n\r\n";
    ::send(hang, request.data(), request.size(), MSG_NOSIGNAL);
    request = "GET /slow HTTP/1.1\r\n\r\n";
    ::send(slow, request.data(), request.size(), MSG_NOSIGNAL);
    // Waiting until both requests are recorded makes sure both connection threads are past
    // readRequest and waiting when the server is destroyed.
    ASSERT_TRUE(server->waitForRequests("/hang", 1, 10));
    ASSERT_TRUE(server->waitForRequests("/slow", 1, 10));
    server.reset(); // must return although both answers are still pending
    char byte;
    // Zero from recv means an orderly close, which the shutdown in stop() causes.
    EXPECT_EQ(::recv(hang, &byte, 1, 0), 0);
    EXPECT_EQ(::recv(slow, &byte, 1, 0), 0);
    ::close(hang);
    ::close(slow);
}

// The first case sends three chunks (5, 6 and 0 bytes). The second sends its body without waiting
// for the interim answer, so only the order of the replies is checked.
TEST(LocalHttpServer, ReadsChunkedBodiesAndAnswersExpectContinue)
{
    LocalHttpServer server;
    server.setResponse("/post", HttpResponse("ok"));
    struct {
        std::string request;
        std::string body;
        bool continues;
    } cases[] = {
        { "POST /post HTTP/1.1\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n", "hello world", false },
        { "POST /post HTTP/1.1\r\nContent-Length: 3\r\nExpect: 100-continue\r\nConnection: close\r\n\r\nabc", "abc", true },
    };
    for (const auto& c : cases) {
        int fd = connectTo(server);
        std::string answer = exchange(fd, c.request);
        ::close(fd);
        // When Expect is sent, the interim answer must be the very first bytes received.
        EXPECT_EQ(answer.rfind("HTTP/1.1 100 Continue\r\n\r\n", 0) == 0, c.continues) << answer;
        EXPECT_NE(answer.find("HTTP/1.1 200 OK"), std::string::npos) << answer;
        // Connections are used one at a time, so the last recorded request belongs to this case.
        EXPECT_EQ(server.requests().back().body, c.body);
    }
}

// The 0.2-second delay is far below exchange's 10-second timeout, so the body must arrive.
TEST(LocalHttpServer, DelayedAnswerArrives)
{
    LocalHttpServer server;
    server.setResponse("/slow", HttpResponse("late").delayedBy(0.2));
    int fd = connectTo(server);
    std::string answer = exchange(fd, "GET /slow HTTP/1.1\r\nConnection: close\r\n\r\n");
    ::close(fd);
    EXPECT_EQ(answer.substr(answer.find("\r\n\r\n") + 4), "late");
}

// An empty content type drops the Content-Type header, and allowingCache drops the server's
// no-store line.
TEST(LocalHttpServer, LeavesOutAnEmptyTypeAndTheCacheBanWhenAsked)
{
    LocalHttpServer server;
    server.setResponse("/default", HttpResponse("a"));
    server.setResponse("/bare", HttpResponse("b", 200, "").allowingCache());
    struct {
        std::string path;
        bool typed;
        bool cacheBanned;
    } cases[] = {
        { "/default", true, true },
        { "/bare", false, false },
    };
    for (const auto& c : cases) {
        int fd = connectTo(server);
        const std::string request = "GET " + c.path + " HTTP/1.1\r\nConnection: close\r\n\r\n";
        std::string answer = exchange(fd, request);
        ::close(fd);
        // Only the head is searched, so the body cannot produce a false match.
        std::string head = answer.substr(0, answer.find("\r\n\r\n"));
        EXPECT_EQ(head.find("Content-Type:") != std::string::npos, c.typed) << head;
        EXPECT_EQ(head.find("Cache-Control: no-store") != std::string::npos, c.cacheBanned) << head;
    }
}
