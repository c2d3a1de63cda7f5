#pragma once

// A small HTTP/1.1 server for integration tests: listens on 127.0.0.1 on a free port, answers
// each request from a table of paths (404 otherwise) and records every request it received
// with its headers. Each connection is served on its own thread and closed after one answer.
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class HttpServer {
public:
    struct Request {
        std::string method;
        std::string target; // as sent: path and query
        std::string path;   // without the query
        std::map<std::string, std::string> headers; // names in lower case
        std::string body;
        std::string header(const std::string& lowerCaseName) const;
    };

    struct Response {
        int status { 200 };
        std::string contentType { "text/html; charset=utf-8" };
        std::string body;
        std::vector<std::pair<std::string, std::string>> headers;
    };

    HttpServer();
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    int port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by the path.
    std::string url(const std::string& path = "/") const;

    // Answers requests for the path (query ignored) with the response.
    void serve(const std::string& path, Response);
    void serve(const std::string& path, std::string html) { serve(path, Response { 200, "text/html; charset=utf-8", std::move(html), {} }); }

    std::vector<Request> requests() const;
    std::vector<Request> requestsFor(const std::string& path) const;
    bool received(const std::string& path) const { return !requestsFor(path).empty(); }

private:
    void acceptLoop();
    void handle(int fd);

    int m_listener { -1 };
    int m_port { 0 };
    std::atomic<bool> m_stopping { false };
    std::thread m_acceptThread;
    mutable std::mutex m_mutex;
    std::vector<std::thread> m_connections;
    std::map<std::string, Response> m_routes;
    std::vector<Request> m_requests;
};

} // namespace testsupport
