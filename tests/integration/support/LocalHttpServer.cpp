/*
 * Runs a loopback HTTP/1.1 server for tests. The constructor binds a kernel-chosen port and starts
 * an accept thread, which starts one thread per connection. Each connection thread parses requests
 * with readRequest, records them under the shared mutex, and wakes waiters on `changed`. It then
 * takes a scripted or file answer from answerFor and writes it. A self-pipe breaks the accept
 * thread out of poll. shutdown() on tracked sockets and the `stopping` flag end the reads and
 * waits of connection threads. stop() joins every thread before State can be released.
 */
#include "LocalHttpServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

namespace {

    // The size check comes first because the three-iterator std::equal reads only as many
    // characters of b as a has. Casting to unsigned char keeps std::tolower defined for bytes
    // above 127.
    bool equalsIgnoringCase(std::string_view a, std::string_view b)
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y)); });
    }

    // Leading spaces and tabs are dropped. Trailing '\r' is dropped too, because getline leaves it
    // on CRLF lines. Example: "  v \r" becomes "v".
    std::string trim(std::string_view text)
    {
        size_t begin = text.find_first_not_of(" \t");
        if (begin == std::string_view::npos)
            return {};
        size_t end = text.find_last_not_of(" \t\r");
        return std::string(text.substr(begin, end - begin + 1));
    }

    // Codes not listed get the generic phrase "Status". The numeric code in the status line still
    // tells clients the outcome.
    const char* reasonPhrase(int status)
    {
        switch (status) {
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 304:
            return "Not Modified";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
        }
    }

    // The lookup uses the extension with its dot and is case-sensitive, so "a.PNG" or a file
    // without an extension gets application/octet-stream. The static map is built once, on the
    // first call.
    std::string contentTypeFor(const std::filesystem::path& file)
    {
        static const std::map<std::string, std::string> types = {
            { ".html", "text/html; charset=utf-8" },
            { ".htm", "text/html; charset=utf-8" },
            { ".js", "text/javascript; charset=utf-8" },
            { ".css", "text/css; charset=utf-8" },
            { ".json", "application/json" },
            { ".txt", "text/plain; charset=utf-8" },
            { ".png", "image/png" },
            { ".jpg", "image/jpeg" },
            { ".jpeg", "image/jpeg" },
            { ".gif", "image/gif" },
            { ".svg", "image/svg+xml" },
            { ".ico", "image/x-icon" },
        };
        auto it = types.find(file.extension().string());
        return it == types.end() ? "application/octet-stream" : it->second;
    }

} // namespace

// The scan is linear and returns the first match. Later headers with the same name are never
// returned.
std::optional<std::string> HttpRequest::header(std::string_view name) const
{
    for (const auto& [key, value] : headers) {
        if (equalsIgnoringCase(key, name))
            return value;
    }
    return std::nullopt;
}

// Held through a shared_ptr by LocalHttpServer. `mutex` guards stopping, requests, responses,
// connections and connectionThreads. `changed` is notified on every recorded request and once by
// stop(). wakeRead and wakeWrite are the two ends of a pipe used only to wake acceptLoop.
struct LocalHttpServer::State {
    std::filesystem::path folder;
    int listener { -1 };
    int wakeRead { -1 };
    int wakeWrite { -1 };
    std::uint16_t port { 0 };
    bool ipv6 { false };

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    bool stopping { false };
    std::vector<HttpRequest> requests;
    std::map<std::string, HttpResponse, std::less<>> responses;
    std::set<int> connections;
    std::thread acceptThread;
    std::vector<std::thread> connectionThreads;

    void acceptLoop();
    void serve(int fd);
    // Reads one request; nothing when the peer closed or the server stops.
    std::optional<HttpRequest> readRequest(int fd, std::string& buffer);
    bool waitFor(double seconds); // false when stopping
    HttpResponse answerFor(const HttpRequest&);
    static bool sendAll(int fd, const std::string& data);
};

// Delegates to the other constructor with the IPv4 loopback address.
LocalHttpServer::LocalHttpServer(std::filesystem::path folder)
    : LocalHttpServer(Loopback::IPv4, std::move(folder))
{
}

LocalHttpServer::LocalHttpServer(Loopback loopback, std::filesystem::path folder)
    : m_state(std::make_shared<State>())
{
    auto& state = *m_state;
    state.folder = std::move(folder);
    state.ipv6 = loopback == Loopback::IPv6;
    state.listener = ::socket(state.ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (state.listener < 0)
        throw std::runtime_error("LocalHttpServer: socket failed");
    int yes = 1;
    ::setsockopt(state.listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // The zeroed address leaves the port at 0, so bind lets the kernel pick a free one.
    sockaddr_storage address {};
    socklen_t length = 0;
    if (state.ipv6) {
        auto& ipv6 = reinterpret_cast<sockaddr_in6&>(address);
        ipv6.sin6_family = AF_INET6;
        ipv6.sin6_addr = in6addr_loopback;
        length = sizeof ipv6;
    } else {
        auto& ipv4 = reinterpret_cast<sockaddr_in&>(address);
        ipv4.sin_family = AF_INET;
        ipv4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof ipv4;
    }
    // The listener is closed before throwing, because no destructor runs for a constructor that
    // throws.
    if (::bind(state.listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(state.listener, 64) != 0) {
        ::close(state.listener);
        throw std::runtime_error(std::string("LocalHttpServer: cannot listen: ") + std::strerror(errno));
    }
    ::getsockname(state.listener, reinterpret_cast<sockaddr*>(&address), &length);
    state.port = ntohs(state.ipv6 ? reinterpret_cast<sockaddr_in6&>(address).sin6_port : reinterpret_cast<sockaddr_in&>(address).sin_port);
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("LocalHttpServer: pipe failed");
    state.wakeRead = pipeFds[0];
    state.wakeWrite = pipeFds[1];
    // The thread holds State by reference. This is sound because the destructor calls stop(),
    // which joins it while m_state still lives.
    state.acceptThread = std::thread([&state] { state.acceptLoop(); });
}

LocalHttpServer::~LocalHttpServer()
{
    stop();
}

std::uint16_t LocalHttpServer::port() const
{
    return m_state->port;
}

std::string LocalHttpServer::url(std::string_view path) const
{
    std::string text = (m_state->ipv6 ? "http://[::1]:" : "http://127.0.0.1:") + std::to_string(m_state->port);
    if (path.empty() || path.front() != '/')
        text += '/';
    return text + std::string(path);
}

// Keys are exact paths without query. answerFor matches them against the request path with its
// query removed.
void LocalHttpServer::setResponse(std::string path, HttpResponse response)
{
    std::lock_guard lock(m_state->mutex);
    m_state->responses[std::move(path)] = std::move(response);
}

// Returns a copy made under the lock, so callers can read it while connection threads keep
// appending.
std::vector<HttpRequest> LocalHttpServer::requests() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->requests;
}

std::vector<HttpRequest> LocalHttpServer::requestsFor(std::string_view path) const
{
    std::lock_guard lock(m_state->mutex);
    std::vector<HttpRequest> matching;
    for (const auto& request : m_state->requests) {
        if (request.path == path)
            matching.push_back(request);
    }
    return matching;
}

// serve notifies `changed` after each recorded request, and the predicate is checked on every
// wake. With a timeout of 0 it is checked once, so the result reflects only the requests already
// recorded.
bool LocalHttpServer::waitForRequests(std::string_view path, size_t count, double timeoutSeconds) const
{
    std::unique_lock lock(m_state->mutex);
    return m_state->changed.wait_for(lock, std::chrono::duration<double>(timeoutSeconds), [&] {
        return static_cast<size_t>(std::count_if(m_state->requests.begin(), m_state->requests.end(), [&](const HttpRequest& r) { return r.path == path; })) >= count;
    });
}

// A second call returns at the stopping check, so the descriptors are closed only once. Sockets
// are shut down rather than closed: blocked recv and send calls in serve return, while serve still
// owns and closes each descriptor. notify_all wakes connection threads sitting in waitFor, and the
// pipe byte wakes acceptLoop's poll.
void LocalHttpServer::stop()
{
    auto& state = *m_state;
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(state.mutex);
        if (state.stopping)
            return;
        state.stopping = true;
        for (int fd : state.connections)
            ::shutdown(fd, SHUT_RDWR);
    }
    state.changed.notify_all();
    char byte = 0;
    [[maybe_unused]] auto written = ::write(state.wakeWrite, &byte, 1);
    // The accept thread is joined first so that no new connection threads are added. The list is
    // then moved out under the lock and joined outside it, because serve takes the mutex before it
    // exits.
    if (state.acceptThread.joinable())
        state.acceptThread.join();
    {
        std::lock_guard lock(state.mutex);
        threads = std::move(state.connectionThreads);
    }
    for (auto& thread : threads)
        thread.join();
    ::close(state.listener);
    ::close(state.wakeRead);
    ::close(state.wakeWrite);
}

// Polls without timeout on the listener and the wake pipe. EINTR is retried and any other poll
// error ends the loop. Any event on the pipe ends it as well.
void LocalHttpServer::State::acceptLoop()
{
    for (;;) {
        pollfd fds[2] = { { listener, POLLIN, 0 }, { wakeRead, POLLIN, 0 } };
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        // A failed accept is skipped, and the loop polls again.
        int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // A connection accepted after stop() shut down the tracked sockets would never be shut
        // down, so it is closed here instead. The thread is created under the lock, so stop() sees
        // it when it moves connectionThreads out.
        std::lock_guard lock(mutex);
        if (stopping) {
            ::close(fd);
            return;
        }
        connections.insert(fd);
        connectionThreads.emplace_back([this, fd] { serve(fd); });
    }
}

// A negative value waits until stop(). Otherwise it waits up to `seconds`, but returns early on
// stop(). Returns true only when the time passed without a stop.
bool LocalHttpServer::State::waitFor(double seconds)
{
    std::unique_lock lock(mutex);
    if (seconds < 0)
        changed.wait(lock, [this] { return stopping; });
    else
        changed.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return stopping; });
    return !stopping;
}

// `buffer` lives for the whole connection. Bytes received past one request, such as a pipelined
// second request, stay in it for the next call.
std::optional<HttpRequest> LocalHttpServer::State::readRequest(int fd, std::string& buffer)
{
    // Reads up to 8 KiB. It fails when the peer closes, on a recv error, or when stop() shuts the
    // socket down.
    auto fill = [&]() -> bool {
        char chunk[8192];
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        buffer.append(chunk, static_cast<size_t>(n));
        return true;
    };
    size_t headerEnd;
    while ((headerEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
        // The header search gives up once more than 1 << 20 = 1048576 bytes have arrived without a
        // blank line.
        if (buffer.size() > 1 << 20 || !fill())
            return std::nullopt;
    }
    HttpRequest request;
    std::istringstream head(buffer.substr(0, headerEnd));
    std::string line;
    // The request line is split on whitespace into method, target and version. Only the version
    // can keep the line's '\r', so only it is trimmed.
    std::getline(head, line);
    std::istringstream requestLine(line);
    requestLine >> request.method >> request.target >> request.version;
    request.version = trim(request.version);
    // Lines without a colon are skipped. Names and values are trimmed, so "X-Custom:  v \r" gives
    // "X-Custom" and "v".
    while (std::getline(head, line)) {
        auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        request.headers.emplace_back(trim(std::string_view(line).substr(0, colon)), trim(std::string_view(line).substr(colon + 1)));
    }
    // Removes the headers and the blank line. Only body bytes and any following requests stay.
    buffer.erase(0, headerEnd + 4);
    // Clients that ask first (libcurl does for larger bodies) get the go-ahead at once.
    if (equalsIgnoringCase(request.header("Expect").value_or(""), "100-continue") && !sendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n"))
        return std::nullopt;
    // Each chunk is a hex size line, the data, then CRLF. Example: "5\r\nhello\r\n" gives size 5,
    // waits for 7 bytes, appends "hello" and removes all 7. strtoull stops at the first non-hex
    // character. A size of 0 ends the body after its CRLF.
    if (equalsIgnoringCase(request.header("Transfer-Encoding").value_or(""), "chunked")) {
        for (;;) {
            size_t lineEnd;
            while ((lineEnd = buffer.find("\r\n")) == std::string::npos) {
                if (!fill())
                    return std::nullopt;
            }
            size_t size = static_cast<size_t>(std::strtoull(buffer.substr(0, lineEnd).c_str(), nullptr, 16));
            buffer.erase(0, lineEnd + 2);
            while (buffer.size() < size + 2) {
                if (!fill())
                    return std::nullopt;
            }
            request.body += buffer.substr(0, size);
            buffer.erase(0, size + 2);
            if (size == 0)
                break;
        }
    } else {
        // Without a Content-Length header the body is empty.
        size_t length = 0;
        if (auto value = request.header("Content-Length"))
            length = static_cast<size_t>(std::strtoull(value->c_str(), nullptr, 10));
        while (buffer.size() < length) {
            if (!fill())
                return std::nullopt;
        }
        request.body = buffer.substr(0, length);
        buffer.erase(0, length);
    }
    // The query is cut off: "/api?q=1" gives "/api". A target without '?' is kept whole, because
    // find returns npos.
    request.path = request.target.substr(0, request.target.find('?'));
    return request;
}

// Scripted answers win and are returned as copies taken under the lock. Files are served only when
// a folder was given.
HttpResponse LocalHttpServer::State::answerFor(const HttpRequest& request)
{
    {
        std::lock_guard lock(mutex);
        if (auto it = responses.find(request.path); it != responses.end())
            return it->second;
    }
    HttpResponse notFound("not found", 404, "text/plain; charset=utf-8");
    if (folder.empty())
        return notFound;
    // The leading slash is dropped. "/" and paths ending in '/' get index.html, so "/sub/" maps to
    // "sub/index.html".
    std::filesystem::path relative = request.path.substr(1);
    if (relative.empty() || request.path.back() == '/')
        relative /= "index.html";
    // Any ".." component gives 404, so "/../secret" cannot leave the folder.
    for (const auto& part : relative) {
        if (part == "..")
            return notFound;
    }
    auto file = folder / relative;
    std::error_code error;
    // The error_code overload returns false instead of throwing for missing files. Directories
    // also give 404.
    if (!std::filesystem::is_regular_file(file, error))
        return notFound;
    std::ifstream in(file, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return HttpResponse(content.str(), 200, contentTypeFor(file));
}

// Loops over partial sends. MSG_NOSIGNAL makes a closed peer produce an error instead of SIGPIPE.
// A send of zero bytes counts as failure.
bool LocalHttpServer::State::sendAll(int fd, const std::string& data)
{
    size_t sent = 0;
    while (sent < data.size()) {
        ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Handles requests one after another on a persistent connection until the peer closes, a send
// fails, the client asked to close, or the server stops.
void LocalHttpServer::State::serve(int fd)
{
    std::string buffer;
    for (;;) {
        auto request = readRequest(fd, buffer);
        if (!request)
            break;
        {
            // The request is recorded and waiters notified before the answer is chosen.
            // waitForRequests therefore sees requests whose answer is delayed or never sent.
            std::lock_guard lock(mutex);
            requests.push_back(*request);
        }
        changed.notify_all();
        auto response = answerFor(*request);
        // The thread waits until stop() and then closes the connection without writing anything.
        if (response.neverAnswer) {
            waitFor(-1);
            break;
        }
        // When stop() interrupts the delay, waitFor returns false and nothing is sent.
        if (response.delaySeconds > 0 && !waitFor(response.delaySeconds))
            break;
        bool close = equalsIgnoringCase(request->header("Connection").value_or(""), "close") || request->version == "HTTP/1.0";
        std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + reasonPhrase(response.status) + "\r\n";
        if (!response.contentType.empty())
            out += "Content-Type: " + response.contentType + "\r\n";
        // A declared length replaces the body's size. HEAD answers carry the same Content-Length
        // but no body.
        out += "Content-Length: " + std::to_string(response.declaredLength.value_or(response.body.size())) + "\r\n";
        if (!response.storable)
            out += "Cache-Control: no-store\r\n";
        // Extra headers are appended after the server's own, so they add lines rather than replace
        // Content-Type or Content-Length.
        for (const auto& [key, value] : response.headers)
            out += key + ": " + value + "\r\n";
        out += close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
        if (request->method != "HEAD")
            out += response.body;
        if (!sendAll(fd, out) || close)
            break;
        // When the declared length differs from the body's size, the connection stays open until
        // stop(). A client waiting for the remaining bytes then gets neither more data nor a
        // close.
        if (response.declaredLength && *response.declaredLength != response.body.size()) {
            waitFor(-1);
            break;
        }
    }
    // The descriptor leaves `connections` before it is closed. stop() therefore never shuts down a
    // number the system has already reused.
    std::lock_guard lock(mutex);
    connections.erase(fd);
    ::close(fd);
}

} // namespace testsupport
