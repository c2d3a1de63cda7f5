/*
 * Implements URLSession data tasks over libcurl. CurlSession only creates CurlDataTask objects;
 * resume schedules a single run on a GlobalQueue worker, which builds a curl handle from the
 * request, performs it while the callbacks fill the task's response headers and body, and hands
 * the outcome to the completion through finish, on that worker thread. Cancelling sets a flag that
 * the progress callback reads during the transfer and that run checks before starting it. The task
 * keeps itself alive for the run through shared_from_this.
 */
#include "gtk/CurlHttpTransport.h"

#include "base/HttpClient.h"
#include "base/RunLoop.h"
#include "gtk/Libcurl.h"

#include <algorithm>
#include <atomic>
#include <cctype>

namespace gtkbackend {

using namespace base;

namespace {

    // 64 << 20 is 67108864 bytes; a body that would grow past it ends the transfer.
    constexpr size_t maximumBodySize = 64 << 20;

    // Strips ASCII whitespace at both ends, including the CR LF that ends each header line libcurl
    // hands over.
    std::string trimmed(std::string text)
    {
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
            text.pop_back();
        size_t start = 0;
        while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start])))
            ++start;
        return text.substr(start);
    }

    class CurlDataTask final : public URLSessionDataTask, public std::enable_shared_from_this<CurlDataTask> {
    public:
        CurlDataTask(URLSessionRequest request, DataTaskCompletion completion)
            : m_request(std::move(request))
            , m_completion(std::move(completion))
        {
        }

        void resume() override
        {
            // exchange makes every resume after the first a no-op, so a task never runs twice.
            if (m_resumed.exchange(true))
                return;
            // The captured shared pointer keeps the task alive until run returns, even when the
            // caller drops its own pointer.
            GlobalQueue::async([task = shared_from_this()] { task->run(); });
        }

        // Only sets the flag: a running transfer stops at its next progress callback, and one not
        // yet started is reported as cancelled without a transfer.
        void cancel() override { m_cancelled = true; }

    private:
        static size_t writeBody(char* data, size_t size, size_t count, void* context)
        {
            auto* task = static_cast<CurlDataTask*>(context);
            size_t bytes = size * count;
            // Returning fewer bytes than given makes libcurl stop with CURLE_WRITE_ERROR, which
            // run reports as cannotConnectToHost with libcurl's message.
            if (task->m_body.size() + bytes > maximumBodySize)
                return 0;
            task->m_body.insert(task->m_body.end(), data, data + bytes);
            return bytes;
        }

        static size_t readHeader(char* data, size_t size, size_t count, void* context)
        {
            auto* task = static_cast<CurlDataTask*>(context);
            std::string line(data, size * count);
            // A status line resets the headers; the blank line that ends each block has no colon
            // and is skipped.
            if (line.rfind("HTTP/", 0) == 0) {
                // A new response (after a redirect): only the last one's headers count.
                task->m_response.headers.clear();
            } else if (auto colon = line.find(':'); colon != std::string::npos) {
                // Repeated names are all kept, in the order they arrived.
                task->m_response.headers.emplace_back(trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
            }
            return size * count;
        }

        static int progress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
        {
            return static_cast<CurlDataTask*>(context)->m_cancelled ? 1 : 0;
        }

        void run()
        {
            std::optional<URLSessionError> error;
            if (!loadLibcurl()) {
                finish(URLSessionError { URLSessionError::unknown, "libcurl cannot be loaded" });
                return;
            }
            CURL* curl = libcurl().easy_init();
            if (!curl) {
                finish(URLSessionError { URLSessionError::unknown, "no transfer available" });
                return;
            }
            char errorText[CURL_ERROR_SIZE] = {};
            curl_slist* headers = nullptr;
            for (auto& [name, value] : m_request.headers)
                headers = libcurl().slist_append(headers, (name + ": " + value).c_str());
            // libcurl would add its own "Expect: 100-continue" to large bodies.
            headers = libcurl().slist_append(headers, "Expect:");
            libcurl().easy_setopt(curl, CURLOPT_URL, m_request.url.c_str());
            libcurl().easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
            libcurl().easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
            libcurl().easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
            libcurl().easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
            libcurl().easy_setopt(curl, CURLOPT_USERAGENT, HttpClient::defaultUserAgent().c_str());
            libcurl().easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
            libcurl().easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
            libcurl().easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(m_request.timeoutInterval * 1000));
            libcurl().easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
            libcurl().easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
            libcurl().easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
            libcurl().easy_setopt(curl, CURLOPT_WRITEFUNCTION, &writeBody);
            libcurl().easy_setopt(curl, CURLOPT_WRITEDATA, this);
            libcurl().easy_setopt(curl, CURLOPT_HEADERFUNCTION, &readHeader);
            libcurl().easy_setopt(curl, CURLOPT_HEADERDATA, this);
            libcurl().easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
            libcurl().easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &progress);
            libcurl().easy_setopt(curl, CURLOPT_XFERINFODATA, this);
            libcurl().easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
            // Cookies are sent and read back only when the request carries a cookie list, even an
            // empty one.
            if (m_request.cookies) {
                // An empty file name starts the cookie engine with nothing read from disk.
                libcurl().easy_setopt(curl, CURLOPT_COOKIEFILE, "");
                for (auto& cookie : *m_request.cookies)
                    libcurl().easy_setopt(curl, CURLOPT_COOKIELIST, cookie.netscapeLine().c_str());
            }
            // Any other method, such as PUT, is sent as a custom request; a body, when present, is
            // still set through POSTFIELDS below.
            if (m_request.method == "GET") {
                libcurl().easy_setopt(curl, CURLOPT_HTTPGET, 1L);
            } else if (m_request.method == "POST") {
                libcurl().easy_setopt(curl, CURLOPT_POST, 1L);
            } else {
                libcurl().easy_setopt(curl, CURLOPT_CUSTOMREQUEST, m_request.method.c_str());
            }
            if (m_request.body) {
                libcurl().easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_request.body->size()));
                // libcurl keeps this pointer rather than copying the bytes, so the body must live
                // until easy_perform returns; m_request holds it for the task's whole life.
                libcurl().easy_setopt(curl, CURLOPT_POSTFIELDS, reinterpret_cast<const char*>(m_request.body->data()));
            } else if (m_request.method == "POST") {
                libcurl().easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
                libcurl().easy_setopt(curl, CURLOPT_POSTFIELDS, "");
            }

            // A task cancelled before its worker reached this line skips the transfer and is
            // reported as cancelled.
            CURLcode result = m_cancelled ? CURLE_ABORTED_BY_CALLBACK : libcurl().easy_perform(curl);
            if (result == CURLE_OK) {
                char* finalURL = nullptr;
                libcurl().easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &finalURL);
                m_response.url = finalURL ? finalURL : m_request.url;
                libcurl().easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &m_response.statusCode);
                char* type = nullptr;
                libcurl().easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
                parseContentType(type ? type : "");
                if (m_request.cookies)
                    readCookieJar(curl);
            } else if (result == CURLE_ABORTED_BY_CALLBACK || m_cancelled) {
                error = URLSessionError { URLSessionError::cancelled, "cancelled" };
            } else if (result == CURLE_UNSUPPORTED_PROTOCOL || result == CURLE_URL_MALFORMAT) {
                error = URLSessionError { URLSessionError::unsupportedURL, "unsupported URL" };
            } else if (result == CURLE_OPERATION_TIMEDOUT) {
                error = URLSessionError { URLSessionError::timedOut, "the request timed out" };
            } else {
                // Every other failure, including a body over the size limit, is reported as a
                // failure to connect.
                error = URLSessionError { URLSessionError::cannotConnectToHost, errorText[0] ? errorText : libcurl().easy_strerror(result) };
            }
            // The header list must outlive easy_perform, so it is freed only here, after the
            // transfer.
            libcurl().slist_free_all(headers);
            libcurl().easy_cleanup(curl);
            finish(error);
        }

        void readCookieJar(CURL* curl)
        {
            curl_slist* lines = nullptr;
            // Cookies come back as Netscape lines; a line that does not parse is dropped.
            if (libcurl().easy_getinfo(curl, CURLINFO_COOKIELIST, &lines) != CURLE_OK)
                return;
            for (curl_slist* line = lines; line; line = line->next) {
                HTTPCookie cookie;
                if (line->data && HTTPCookie::fromNetscapeLine(line->data, cookie))
                    m_response.cookies.push_back(std::move(cookie));
            }
            libcurl().slist_free_all(lines);
        }

        void parseContentType(const std::string& contentType)
        {
            // For "Text/HTML; charset="utf-8"" the MIME type becomes "text/html" and the encoding
            // name utf-8 without its quotes; without a ';', npos makes substr take the whole
            // string.
            auto semicolon = contentType.find(';');
            m_response.MIMEType = trimmed(contentType.substr(0, semicolon));
            std::transform(m_response.MIMEType.begin(), m_response.MIMEType.end(), m_response.MIMEType.begin(),
                [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (auto charset = contentType.find("charset="); charset != std::string::npos) {
                auto value = contentType.substr(charset + 8);
                value = trimmed(value.substr(0, value.find(';')));
                if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                    value = value.substr(1, value.size() - 2);
                m_response.textEncodingName = value;
            }
        }

        void finish(const std::optional<URLSessionError>& error)
        {
            // Moving the completion out and clearing it means finish calls it at most once.
            auto completion = std::move(m_completion);
            m_completion = nullptr;
            if (!completion)
                return;
            // On error the completion gets no response and an empty body.
            if (error)
                completion(std::nullopt, {}, error);
            else
                completion(m_response, m_body, std::nullopt);
        }

        URLSessionRequest m_request;
        DataTaskCompletion m_completion;
        URLSessionResponse m_response;
        std::vector<std::uint8_t> m_body;
        // Atomic because resume and cancel may be called on other threads than the worker that
        // reads the flags.
        std::atomic<bool> m_resumed { false };
        std::atomic<bool> m_cancelled { false };
    };

    class CurlSession final : public URLSession {
    public:
        std::shared_ptr<URLSessionDataTask> dataTaskWithRequest(URLSessionRequest request, DataTaskCompletion completion) override
        {
            // The task does nothing until resume is called.
            return std::make_shared<CurlDataTask>(std::move(request), std::move(completion));
        }
    };

} // namespace

std::shared_ptr<URLSession> makeCurlURLSession()
{
    return std::make_shared<CurlSession>();
}

} // namespace gtkbackend
