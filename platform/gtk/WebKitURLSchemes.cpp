// The schemes the app serves itself: each request goes to the scheme's handler as a task.
#include "gtk/WebKitEngine.h"

#include "base/URL.h"
#include "wk/URLSchemeHandler.h"

#include <cstdio>
#include <map>
#include <utility>

namespace gtkbackend {

namespace {

    // One request of a registered scheme. WebKit takes the whole answer at once, so the data is
    // gathered until the handler finishes; an unanswered request fails when the task goes.
    class SchemeTask final : public wk::URLSchemeTask {
    public:
        // Copies everything a handler may read up front: URL, method, headers, body and the owning
        // web view. The handler then never needs the WebKit request itself.
        explicit SchemeTask(WebKitURISchemeRequest* request)
            : m_request(request)
        {
            m_urlRequest.url = webkit_uri_scheme_request_get_uri(request);
            if (const char* method = webkit_uri_scheme_request_get_http_method(request))
                m_urlRequest.HTTPMethod = method;
            if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
                soup_message_headers_foreach(
                    headers, [](const char* name, const char* value, gpointer data) {
                        // The header list arrives through the `data` pointer and is appended in
                        // the order libsoup walks it.
                        static_cast<wk::HTTPHeaderFields*>(data)->emplace_back(name, value);
                    },
                    &m_urlRequest.allHTTPHeaderFields);
            }
            // The body is read synchronously in 16 KiB chunks. The loop stops at end of stream (0)
            // or at an error (negative), and whatever was read so far is kept.
            if (auto body = adoptGRef(webkit_uri_scheme_request_get_http_body(request))) {
                std::vector<std::uint8_t> bytes;
                std::uint8_t buffer[16384];
                gssize read = 0;
                while ((read = g_input_stream_read(body, buffer, sizeof buffer, nullptr, nullptr)) > 0)
                    bytes.insert(bytes.end(), buffer, buffer + read);
                m_urlRequest.HTTPBody = std::move(bytes);
            }
            if (WebKitWebView* webView = webkit_uri_scheme_request_get_web_view(request)) {
                if (auto* engine = WebKitEngine::forWebKitView(webView)) {
                    // Stays empty when the engine's owner is not a `wk::WebView`. It is held
                    // weakly, so the task never keeps the view alive.
                    m_webView = std::dynamic_pointer_cast<wk::WebView>(engine->owner().weak_from_this().lock());
                    // Headers the engine stored for this URL are taken once. They are added only
                    // under names the request lacks, so the request's own headers win.
                    if (auto headers = engine->takeSchemeLoadHeaders(m_urlRequest.url)) {
                        for (auto& [name, value] : *headers) {
                            if (!m_urlRequest.valueForHTTPHeaderField(name))
                                m_urlRequest.allHTTPHeaderFields.emplace_back(name, value);
                        }
                    }
                }
            }
        }

        // A handler that drops the task without finishing or failing it still ends the WebKit
        // request, with code −1.
        ~SchemeTask() override
        {
            if (!m_ended)
                didFailWithError(wk::Error { -1, std::string(wk::Error::urlErrorDomain), "the request was not answered" });
        }

        const wk::URLRequest& request() const override { return m_urlRequest; }
        std::shared_ptr<wk::WebView> webView() const override { return m_webView.lock(); }

        // After the request has ended, a late response is ignored.
        void didReceiveResponse(const wk::URLResponse& response) override
        {
            if (!m_ended)
                m_response = response;
        }

        // Data is buffered until `didFinish`, and nothing arriving after the end is kept.
        void didReceiveData(const std::vector<std::uint8_t>& data) override
        {
            if (!m_ended)
                m_data.insert(m_data.end(), data.begin(), data.end());
        }

        void didFinish() override
        {
            // `exchange` marks the task ended and returns the old flag. A second finish, or a
            // finish after a failure, therefore does nothing.
            if (std::exchange(m_ended, true))
                return;
            // The whole gathered body becomes one in-memory stream, and its size is given to
            // WebKit as the content length.
            auto bytes = adoptGRef(g_bytes_new(m_data.data(), m_data.size()));
            auto stream = adoptGRef(g_memory_input_stream_new_from_bytes(bytes));
            auto response = adoptGRef(webkit_uri_scheme_response_new(stream, static_cast<gint64>(m_data.size())));
            webkit_uri_scheme_response_set_status(response, static_cast<guint>(m_response.statusCode), nullptr);
            // An empty MIME type becomes application/octet-stream. For example, "text/html" with
            // encoding "utf-8" gives "text/html; charset=utf-8".
            std::string contentType = m_response.MIMEType.empty() ? "application/octet-stream" : m_response.MIMEType;
            if (!m_response.textEncodingName.empty())
                contentType += "; charset=" + m_response.textEncodingName;
            webkit_uri_scheme_response_set_content_type(response, contentType.c_str());
            if (!m_response.allHeaderFields.empty()) {
                SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
                for (auto& [name, value] : m_response.allHeaderFields)
                    soup_message_headers_append(headers, name.c_str(), value.c_str());
                webkit_uri_scheme_response_set_http_headers(response, headers);
            }
            webkit_uri_scheme_request_finish_with_response(m_request, response);
        }

        void didFailWithError(const wk::Error& error) override
        {
            if (std::exchange(m_ended, true))
                return;
            // An empty error domain falls back to the URL error domain, so the `GError` always has
            // a non-empty quark.
            GUniquePtr<GError> failure(g_error_new_literal(g_quark_from_string(error.domain.empty() ? wk::Error::urlErrorDomain.data() : error.domain.c_str()),
                error.code, error.description.c_str()));
            webkit_uri_scheme_request_finish_error(m_request, failure.get());
        }

    private:
        // The reference keeps the request alive after `startSchemeRequest` returns, for a handler
        // that answers later.
        GRefPtr<WebKitURISchemeRequest> m_request;
        wk::URLRequest m_urlRequest;
        std::weak_ptr<wk::WebView> m_webView;
        wk::URLResponse m_response;
        std::vector<std::uint8_t> m_data;
        // Set by the first finish or failure and never cleared.
        bool m_ended { false };
    };

    // Maps the name produced by `base::URL::schemeNamed` to its handler. The map is never deleted,
    // so it still exists during static destruction.
    std::map<std::string, std::shared_ptr<wk::URLSchemeHandler>>& schemeHandlers()
    {
        static auto* handlers = new std::map<std::string, std::shared_ptr<wk::URLSchemeHandler>>;
        return *handlers;
    }

} // namespace

bool WebKitEngineFactory::isAppScheme(const std::string& scheme)
{
    // An exact key match against the names the map was filled with.
    return schemeHandlers().contains(scheme);
}

namespace {

    // Called by WebKit for each request of a registered scheme. The task is shared so that a
    // handler may hold it past this call; if every holder drops it unanswered, its destructor
    // fails it.
    void startSchemeRequest(WebKitURISchemeRequest* request, gpointer)
    {
        auto task = std::make_shared<SchemeTask>(request);
        auto it = schemeHandlers().find(webkit_uri_scheme_request_get_scheme(request));
        // A missing entry or a null handler fails the request at once with the unsupported-URL
        // code.
        if (it == schemeHandlers().end() || !it->second) {
            task->didFailWithError(wk::Error { wk::Error::unsupportedURLCode, std::string(wk::Error::urlErrorDomain), "unsupported URL" });
            return;
        }
        it->second->startURLSchemeTask(task);
    }

} // namespace

// Returns true when the scheme is newly registered, or when the same handler is registered again.
// Returns false for an empty name, a scheme the engine owns, or a different handler for a taken
// name.
bool WebKitEngineFactory::registerURLSchemeHandler(const std::string& scheme, std::shared_ptr<wk::URLSchemeHandler> handler)
{
    // The engine serves these itself and aborts when asked to hand them over.
    static const char* const ownSchemes[] = { "http", "https", "file", "about", "data", "blob", "javascript", "ws", "wss" };
    const std::string name = base::URL::schemeNamed(scheme);
    for (const char* own : ownSchemes) {
        if (name == own) {
            std::fprintf(stderr, "siteshell: the scheme \"%s\" belongs to the web engine; it cannot be handed to the app\n", name.c_str());
            return false;
        }
    }
    // Registering "x" with h1 and then with h2 returns false the second time, and h1 keeps "x".
    if (name.empty() || schemeHandlers().contains(name)) {
        // A scheme is registered once per web context; the first handler keeps it.
        return !name.empty() && schemeHandlers()[name] == handler;
    }
    schemeHandlers()[name] = std::move(handler);
    // The map entry is stored before WebKit can call `startSchemeRequest`, so the first request
    // already finds its handler.
    webkit_web_context_register_uri_scheme(webContext(), name.c_str(), &startSchemeRequest, nullptr, nullptr);
    return true;
}


} // namespace gtkbackend
