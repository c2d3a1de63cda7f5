#pragma once

// A small HTTP/1.1 server for integration tests. It listens on 127.0.0.1 on a free port, keeps
// a record of every request it receives, answers scripted responses by path, and otherwise
// serves the files of a folder. Each connection runs on its own thread; persistent
// connections are kept. Destroying the server (or stop()) closes every connection, also those
// still waiting on a delayed or never-sent answer.
//
//     LocalHttpServer server(siteFolder);
//     server.setResponse("/api", HttpResponse("no", 500, "text/plain"));
//     server.setResponse("/hang", HttpResponse().withoutAnswer());
//     ... run the program against server.url("/index.html") ...
//     auto hits = server.requestsFor("/index.html");
//     hits[0].header("User-Agent");
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testsupport {

struct HttpRequest {
    std::string method;
    std::string target; // as sent: path and query
    std::string path; // the target without its query
    std::string version;
    std::vector<std::pair<std::string, std::string>> headers; // in the order received
    std::string body;

    // The first header of that name (case-insensitive), or nothing.
    std::optional<std::string> header(std::string_view name) const;
};

struct HttpResponse {
    explicit HttpResponse(std::string body = {}, int status = 200, std::string contentType = "text/html; charset=utf-8")
        : status(status)
        , contentType(std::move(contentType))
        , body(std::move(body))
    {
    }

    HttpResponse& withHeader(std::string name, std::string value)
    {
        headers.emplace_back(std::move(name), std::move(value));
        return *this;
    }
    HttpResponse& delayedBy(double seconds)
    {
        delaySeconds = seconds;
        return *this;
    }
    HttpResponse& withoutAnswer()
    {
        neverAnswer = true;
        return *this;
    }
    // Declares a body of this many bytes, sends the real body and then nothing more until stop().
    HttpResponse& declaringLength(std::uint64_t bytes)
    {
        declaredLength = bytes;
        return *this;
    }
    // Leaves out the server's own "Cache-Control: no-store", so clients may store the answer.
    HttpResponse& allowingCache()
    {
        storable = true;
        return *this;
    }

    int status;
    std::string contentType; // empty: no Content-Type header
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers; // extra headers
    double delaySeconds { 0 }; // wait this long before answering
    bool neverAnswer { false }; // keep the connection open without answering until stop()
    std::optional<std::uint64_t> declaredLength; // the Content-Length sent in place of the body's
    bool storable { false }; // no "Cache-Control: no-store" unless among `headers`
};

class LocalHttpServer {
public:
    // Starts listening at once. Files are served from `folder` when it is given.
    explicit LocalHttpServer(std::filesystem::path folder = {});
    // Listens on the IPv6 loopback address ::1 instead; throws when the machine has none.
    enum class Loopback { IPv4,
        IPv6 };
    LocalHttpServer(Loopback, std::filesystem::path folder = {});
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    std::uint16_t port() const;
    // "http://127.0.0.1:<port>" (or "http://[::1]:<port>") followed by the path.
    std::string url(std::string_view path = "/") const;

    // Answers requests for this path (any method, any query) with the response; replaces an
    // earlier one. Scripted paths take precedence over files.
    void setResponse(std::string path, HttpResponse);

    // Every request so far, in arrival order; or those of one path.
    std::vector<HttpRequest> requests() const;
    std::vector<HttpRequest> requestsFor(std::string_view path) const;
    // Waits until at least `count` requests for the path have arrived; false after the timeout.
    bool waitForRequests(std::string_view path, size_t count, double timeoutSeconds) const;

    // Closes the listener and every connection, and joins all threads. Called by the destructor.
    void stop();

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace testsupport
