/*
 * Serves HTTP on a loopback port the kernel picks. One thread accepts connections and starts a
 * thread per connection, which reads one request, records it, answers it from the route table or
 * with a 404, and closes. The routes, the recorded requests and the connection threads are shared
 * under `m_mutex`. `m_stopping` is checked at least every 50 ms by each waiting thread, so the
 * destructor can stop and join them all.
 */
#include "tests/integration/support/HttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace testsupport {

// The reason phrase of the status line; codes outside the table get the generic "Status".
static const char* reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    default: return "Status";
    }
}

std::string HttpServer::Request::header(const std::string& name) const
{
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

HttpServer::HttpServer()
{
    // SOCK_CLOEXEC closes the listener in any program the test process executes.
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
        throw std::runtime_error("socket");
    int yes = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname reads it back into `m_port`.
    address.sin_port = 0;
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0 || ::listen(m_listener, 64) < 0)
        throw std::runtime_error("bind or listen on 127.0.0.1");
    socklen_t length = sizeof address;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    // Started last, once `m_port` and the listener are ready.
    m_acceptThread = std::thread([this] { acceptLoop(); });
}

// The accept thread is joined first, so no new connection thread can be added. The connection
// threads are then swapped out under the lock but joined outside it, because each takes the mutex
// to record its request. The listener is closed last.
HttpServer::~HttpServer()
{
    m_stopping = true;
    m_acceptThread.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(m_mutex);
        connections.swap(m_connections);
    }
    for (auto& thread : connections)
        thread.join();
    ::close(m_listener);
}

std::string HttpServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

// A later call for the same path replaces the earlier response.
void HttpServer::serve(const std::string& path, Response response)
{
    std::lock_guard lock(m_mutex);
    m_routes[path] = std::move(response);
}

// Returns a copy made under the lock, so the caller may read it while connections go on.
std::vector<HttpServer::Request> HttpServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::vector<HttpServer::Request> HttpServer::requestsFor(const std::string& path) const
{
    std::lock_guard lock(m_mutex);
    std::vector<Request> found;
    std::copy_if(m_requests.begin(), m_requests.end(), std::back_inserter(found), [&](const Request& request) { return request.path == path; });
    return found;
}

void HttpServer::acceptLoop()
{
    while (!m_stopping) {
        pollfd entry { m_listener, POLLIN, 0 };
        // The 50 ms poll wait bounds how long the loop takes to notice `m_stopping`.
        if (::poll(&entry, 1, 50) <= 0)
            continue;
        int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::lock_guard lock(m_mutex);
        // Each connection thread stays in `m_connections` until the destructor joins it.
        m_connections.emplace_back([this, fd] { handle(fd); });
    }
}

// Reads with short waits so a stopping server is never held by an idle connection.
static bool readMore(int fd, std::string& buffer, const std::atomic<bool>& stopping)
{
    while (!stopping) {
        pollfd entry { fd, POLLIN, 0 };
        int ready = ::poll(&entry, 1, 50);
        if (ready < 0)
            return false;
        if (ready == 0)
            continue;
        char chunk[4096];
        ssize_t count = ::read(fd, chunk, sizeof chunk);
        // A count of 0 means the peer closed the connection.
        if (count <= 0)
            return false;
        buffer.append(chunk, static_cast<size_t>(count));
        // Returns after one chunk; the caller decides whether it needs more.
        return true;
    }
    return false;
}

void HttpServer::handle(int fd)
{
    std::string buffer;
    size_t headerEnd;
    // A connection that ends, or a server that stops, before the blank line ending the head is
    // closed unanswered and unrecorded.
    while ((headerEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
        if (!readMore(fd, buffer, m_stopping)) {
            ::close(fd);
            return;
        }
    }
    Request request;
    std::string head = buffer.substr(0, headerEnd);
    size_t lineEnd = head.find("\r\n");
    std::string requestLine = head.substr(0, lineEnd);
    // For "GET /a?b=1 HTTP/1.1", space1 is 3 and space2 is 10, so the method is "GET", the target
    // "/a?b=1" and the path "/a".
    size_t space1 = requestLine.find(' ');
    size_t space2 = requestLine.find(' ', space1 + 1);
    request.method = requestLine.substr(0, space1);
    request.target = requestLine.substr(space1 + 1, space2 - space1 - 1);
    request.path = request.target.substr(0, request.target.find('?'));
    // With no CRLF the head is only the request line, and the header loop is skipped.
    size_t position = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (position < head.size()) {
        size_t end = head.find("\r\n", position);
        if (end == std::string::npos)
            end = head.size();
        std::string line = head.substr(position, end - position);
        size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            // Names are stored in lower case for `header()`; a repeated name keeps its last value.
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            // Spaces after the colon are dropped; trailing ones stay in the value.
            size_t valueStart = line.find_first_not_of(' ', colon + 1);
            request.headers[name] = valueStart == std::string::npos ? "" : line.substr(valueStart);
        }
        position = end + 2;
    }
    // Without Content-Length the body is whatever already followed the head; with one, reading
    // goes on until that many bytes arrive or reading fails.
    size_t length = request.headers.count("content-length") ? std::stoul(request.headers["content-length"]) : 0;
    request.body = buffer.substr(headerEnd + 4);
    while (request.body.size() < length && readMore(fd, request.body, m_stopping)) { }

    Response response { 404, "text/plain", "not found", {} };
    {
        std::lock_guard lock(m_mutex);
        // Recorded before any byte of the answer is sent, so a client that got its response finds
        // its request in `requests()`.
        m_requests.push_back(request);
        if (auto it = m_routes.find(request.path); it != m_routes.end())
            response = it->second;
    }
    std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + reason(response.status) + "\r\n";
    out += "Content-Type: " + response.contentType + "\r\n";
    out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    bool cacheControl = false;
    // The test's own headers follow the standard ones; the Cache-Control check ignores case.
    for (auto& [name, value] : response.headers) {
        out += name + ": " + value + "\r\n";
        cacheControl = cacheControl || strcasecmp(name.c_str(), "Cache-Control") == 0;
    }
    // Unless the test says otherwise, nothing is cached: every load reaches the server.
    if (!cacheControl)
        out += "Cache-Control: no-store\r\n";
    // One request per connection: the server closes the connection after its answer.
    out += "Connection: close\r\n";
    out += "\r\n";
    // A HEAD answer keeps the body's Content-Length but sends no body.
    if (request.method != "HEAD")
        out += response.body;
    size_t sent = 0;
    while (sent < out.size()) {
        // MSG_NOSIGNAL makes a write to a closed peer fail instead of raising SIGPIPE; sending
        // stops at the first failure.
        ssize_t count = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (count <= 0)
            break;
        sent += static_cast<size_t>(count);
    }
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}

} // namespace testsupport
