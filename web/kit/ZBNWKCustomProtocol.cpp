/*
 * Carries POST loads through the engine as lowercase "post"-scheme requests, and serves the blank
 * reuse page. postSchemeRequestForRequest packs a POST's scheme, base64 body, Cookie header and
 * this process's token into header fields. canInitWithRequest claims such requests, and
 * rebuiltRequest checks them and unpacks them into a real POST. startLoading reads the engine's
 * cookies for the target, then sendPost sends the POST and syncs the answer's cookies into the
 * engine before handing the page over. A PostLoad shared with the callbacks and guarded by its
 * mutex lets stopLoading cancel the task, or keep it from ever starting.
 */
#include "web/kit/ZBNWKCustomProtocol.h"

#include "base/AsciiCase.h"
#include "base/Log.h"
#include "base/RandomToken.h"
#include "base/RunLoop.h"
#include "base/URL.h"
#include "wk/WebView.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// A request of the scheme "post" as this protocol writes it, in lower case; a scheme written in
// capitals is a page's own, not one of the app's requests.
bool isPostSchemeRequest(const wk::URLRequest& request)
{
    // schemeOf alone would also accept "POST" or "Post"; starts_with checks the literal lowercase
    // letters, which postSchemeRequestForRequest always writes.
    return base::URL::schemeOf(request.url) == "post" && request.url.starts_with("post");
}

// Known only to this process: a page cannot write a post-scheme request that passes for one of
// the app's own.
const std::string& postToken()
{
    // Made once on first use, under the language's guarantee for function-local statics, and the
    // same for every call in this process.
    static const std::string token = base::makeRandomToken();
    return token;
}

constexpr char base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64Encode(const std::vector<std::uint8_t>& bytes)
{
    std::string text;
    // Every 3 bytes, or part of them, become 4 characters: for 4 bytes, (4 + 2) / 3 * 4 = 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // Up to three bytes are packed big-endian into 24 bits, which split into four 6-bit
        // indexes.
        std::uint32_t chunk = static_cast<std::uint32_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            chunk |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            chunk |= bytes[i + 2];
        text += base64Alphabet[(chunk >> 18) & 63];
        text += base64Alphabet[(chunk >> 12) & 63];
        // A missing second or third byte gives '='. One byte 0x4D gives chunk 0x4D0000, indexes 19
        // and 16, so "TQ==".
        text += i + 1 < bytes.size() ? base64Alphabet[(chunk >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? base64Alphabet[chunk & 63] : '=';
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text)
{
    // Only whole groups of four characters decode; empty text passes and gives zero bytes.
    if (text.size() % 4)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        std::uint32_t chunk = 0;
        int padding = 0;
        for (size_t j = 0; j < 4; ++j) {
            char c = text[i + j];
            std::uint32_t value = 0;
            // '=' counts as padding only in the final group and only in its last two places;
            // anywhere else it is not in the alphabet and fails below.
            if (c == '=' && i + 4 == text.size() && j >= 2) {
                ++padding;
            } else if (padding) {
                return std::nullopt;
            } else if (const char* found = std::strchr(base64Alphabet, c); found && c) {
                value = static_cast<std::uint32_t>(found - base64Alphabet);
            } else {
                return std::nullopt;
            }
            // Padding adds six zero bits, keeping the encoder's 24-bit layout.
            chunk = chunk << 6 | value;
        }
        bytes.push_back(static_cast<std::uint8_t>(chunk >> 16));
        // Two '=' leave one byte and one '=' leaves two: "TQ==" gives back 0x4D alone.
        if (padding < 2)
            bytes.push_back(static_cast<std::uint8_t>(chunk >> 8));
        if (padding < 1)
            bytes.push_back(static_cast<std::uint8_t>(chunk));
    }
    return bytes;
}

wk::Error loadError(int code, std::string description)
{
    // Load failures are reported in the URL error domain, with the given code and text.
    return wk::Error { code, std::string(wk::Error::urlErrorDomain), std::move(description) };
}

} // namespace

bool ZBNWKCustomProtocol::canInitWithRequest(const wk::URLRequest& request)
{
    // Claims only the app's post-scheme requests and the reuse address, whose letter case is
    // ignored.
    if (isPostSchemeRequest(request))
        return true;
    return base::equalIgnoringCase(request.url, reuseAddress);
}

std::optional<wk::URLRequest> ZBNWKCustomProtocol::rebuiltRequest(const wk::URLRequest& request, std::string* reason)
{
    // Each refusal stores its reason, when the caller asked for one, and gives nothing.
    auto fail = [reason](std::string why) -> std::optional<wk::URLRequest> {
        if (reason)
            *reason = std::move(why);
        return std::nullopt;
    };
    if (!isPostSchemeRequest(request))
        return fail("not a post-scheme request");
    // A missing token reads as no value and also fails the comparison, so the field must be both
    // present and equal.
    if (request.valueForHTTPHeaderField("postToken") != postToken())
        return fail("a post-scheme request that the app did not make");
    // An absent field is read as empty text.
    auto oldScheme = request.valueForHTTPHeaderField("oldScheme").value_or("");
    // Only the web's own protocols: never a file, nor another protocol of the native client.
    if (!base::URL::isWebScheme(oldScheme))
        return fail("a post-scheme request whose target scheme \"" + oldScheme + "\" is not http or https");
    // A fresh request: oldScheme, bodyParam and postToken stay behind and never reach the server.
    wk::URLRequest rebuilt;
    // In lower case, as the app writes it and as every reader of the address expects.
    rebuilt.url = base::URL::schemeNamed(oldScheme) + request.url.substr(std::string_view("post").size());
    rebuilt.HTTPMethod = "POST";
    // Without bodyParam the POST has no body; a field that is not valid base64 refuses the whole
    // request.
    if (auto body = request.valueForHTTPHeaderField("bodyParam")) {
        auto bytes = base64Decode(*body);
        if (!bytes)
            return fail("a post-scheme request whose body cannot be read");
        rebuilt.HTTPBody = std::move(bytes);
    }
    // Only the page's Cookie header carries over here; the engine's stored cookies are added when
    // sendPost builds the session request.
    if (auto cookie = request.valueForHTTPHeaderField("Cookie"))
        rebuilt.setValue(*cookie, "Cookie");
    return rebuilt;
}

wk::URLRequest ZBNWKCustomProtocol::canonicalRequestForRequest(const wk::URLRequest& request)
{
    // A request that fails the checks stays as it is.
    if (auto rebuilt = rebuiltRequest(request))
        return *rebuilt;
    return request;
}

std::optional<wk::URLRequest> ZBNWKCustomProtocol::postSchemeRequestForRequest(const wk::URLRequest& post)
{
    // The address as the engine would read it; its scheme may be in capitals, and the target
    // is kept in lower case, as the rebuilt request gives it back.
    const std::string address = base::URL::withoutDroppedCharacters(post.url);
    const std::string scheme = base::URL::schemeOf(address);
    if (!base::isLoadableWebAddress(address)) {
        base::log("ZBNWKCustomProtocol: a POST to \"" + post.url + "\" is not sent: only http and https addresses with a host are");
        return std::nullopt;
    }
    // maximumBodySize is 8 << 20 = 8,388,608 bytes, which base64 grows to (8,388,608 + 2) / 3 * 4
    // = 11,184,812 characters in one header field. A larger body is refused, not truncated.
    if (post.HTTPBody && post.HTTPBody->size() > maximumBodySize) {
        base::log("ZBNWKCustomProtocol: a POST to \"" + post.url + "\" is not sent: its body is too large to be carried");
        return std::nullopt;
    }
    wk::URLRequest request = wk::URLRequest::withURL("post" + address.substr(scheme.size()));
    if (post.HTTPBody)
        request.setValue(base64Encode(*post.HTTPBody), "bodyParam");
    // The scheme travels separately so rebuiltRequest can restore it; there it must name a web
    // scheme, or the load is refused.
    request.setValue(scheme, "oldScheme");
    if (auto cookie = post.valueForHTTPHeaderField("Cookie"))
        request.setValue(*cookie, "Cookie");
    // Without this field rebuiltRequest refuses the request.
    request.setValue(postToken(), "postToken");
    return request;
}

std::string ZBNWKCustomProtocol::_getWebViewReuseLoadString()
{
    // Served by startLoading at the reuse address, and loaded directly by
    // ZBNWKWebView::loadReusePage when "kwebkit" is not routed, so both routes show the same text.
    return "<html><head><meta name=\"viewport\" content=\"initial-scale=1.0,width=device-width,user-scalable=no\"/><title>ZBNWebKit-Reuse</title></head><body></body></html>";
}

void ZBNWKCustomProtocol::startLoading()
{
    // The reuse page is answered in-process, with no network, as one HTML response whose length is
    // the text's byte count.
    if (base::equalIgnoringCase(request().url, reuseAddress)) {
        auto text = _getWebViewReuseLoadString();
        std::vector<std::uint8_t> data(text.begin(), text.end());
        client()->didReceiveResponse(wk::URLResponse { request().url, "text/html", static_cast<long long>(data.size()), "UTF-8" }, false);
        client()->didLoadData(std::move(data));
        client()->didFinishLoading();
        return;
    }
    std::string reason;
    auto rebuilt = rebuiltRequest(request(), &reason);
    if (!rebuilt) {
        // A refused request fails at once, its reason both logged and given to the client as an
        // unsupported-URL error.
        base::log("ZBNWKCustomProtocol: refused " + reason);
        client()->didFailWithError(loadError(wk::Error::unsupportedURLCode, reason));
        return;
    }
    // The site's session goes with the POST: the engine's cookies for the target are read first.
    wk::WebViewEngineFactory::current().cookiesForURL(rebuilt->url, [load = m_load, rebuilt = *rebuilt, client = client(), url = request().url](std::vector<base::HTTPCookie> cookies) {
        sendPost(load, rebuilt, std::move(cookies), client, url);
    });
}

void ZBNWKCustomProtocol::sendPost(const std::shared_ptr<PostLoad>& load, const wk::URLRequest& rebuilt, std::vector<base::HTTPCookie> cookies, std::shared_ptr<wk::URLProtocolClient> client, std::string url)
{
    // Holding the lock while the task is made and resumed orders this against stopLoading. A stop
    // before this point returns here with no task; a stop after it finds the task and cancels it.
    std::lock_guard lock(load->lock);
    if (load->stopped)
        return;
    base::URLSessionRequest sessionRequest { rebuilt.url, rebuilt.HTTPMethod, rebuilt.allHTTPHeaderFields, rebuilt.HTTPBody };
    // The engine's cookies for the target go in alongside any Cookie header copied by
    // rebuiltRequest.
    sessionRequest.cookies = cookies;
    load->task = base::URLSession::sharedSession().dataTaskWithRequest(std::move(sessionRequest),
        [load, client, url, sent = std::move(cookies)](const std::optional<base::URLSessionResponse>& response, const std::vector<std::uint8_t>& data, const std::optional<base::URLSessionError>& error) {
            if (error || !response) {
                // Without an error object the code is -1 and the text is "no response".
                client->didFailWithError(loadError(error ? error->code : -1, error ? error->message : "no response"));
                return;
            }
            // Only HTML bodies get a base element, so their relative addresses resolve against the
            // answering address rather than the post-scheme one.
            auto body = response->MIMEType == "text/html" ? documentResolvedAgainst(data, response->url) : data;
            // The response carries the post-scheme address the engine loaded, with the server's
            // type, encoding and status.
            wk::URLResponse answer { url, response->MIMEType, static_cast<long long>(body.size()), response->textEncodingName, static_cast<int>(response->statusCode) };
            // The body arrives decoded and whole: its original length and coding no longer hold.
            for (auto& [name, value] : response->headers) {
                if (!base::equalIgnoringCase(name, "Content-Encoding") && !base::equalIgnoringCase(name, "Content-Length") && !base::equalIgnoringCase(name, "Transfer-Encoding"))
                    answer.allHeaderFields.emplace_back(name, value);
            }
            // The cookies the answers set are in the engine's store before the page shows, so the
            // page's own requests and the next loads carry them.
            // A cookie that went with the POST and is no longer in its jar was removed by an answer
            // (expired, as a log-out does): it goes from the engine's store as well.
            std::vector<base::HTTPCookie> removed;
            // Example: "sid" and "lang" were sent and the answer's jar holds only "lang", so "sid"
            // goes into removed and is deleted from the engine's store.
            for (auto& cookie : sent) {
                if (std::none_of(response->cookies.begin(), response->cookies.end(), [&](const base::HTTPCookie& kept) { return kept.sameIdentity(cookie); }))
                    removed.push_back(cookie);
            }
            // Cookie work and delivery run on the main queue, chained so the answer's cookies are
            // set first, then the dropped ones deleted, and only then the page data handed over.
            base::MainQueue::async([load, client, answer = std::move(answer), body = std::move(body), cookies = response->cookies, removed = std::move(removed)]() mutable {
                auto deliver = [load, client, answer = std::move(answer), body = std::move(body)]() mutable {
                    {
                        // Checked again because stopLoading may run while the answer waits on the
                        // main queue; a stopped load still updates cookies but delivers nothing.
                        std::lock_guard lock(load->lock);
                        if (load->stopped)
                            return;
                    }
                    client->didReceiveResponse(answer, true);
                    client->didLoadData(std::move(body));
                    client->didFinishLoading();
                };
                wk::WebViewEngineFactory::current().setCookies(cookies, [removed = std::move(removed), deliver = std::move(deliver)]() mutable {
                    wk::WebViewEngineFactory::current().deleteCookies(removed, std::move(deliver));
                });
            });
        });
    // Resumed under the same lock, so a cancel cannot slip in between creation and start.
    load->task->resume();
}

std::vector<std::uint8_t> ZBNWKCustomProtocol::documentResolvedAgainst(const std::vector<std::uint8_t>& html, const std::string& address)
{
    // A lowercase copy of equal length, so every position found in it is the same byte offset in
    // html.
    std::string folded(html.begin(), html.end());
    std::transform(folded.begin(), folded.end(), folded.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // A match counts only when followed by '>' or whitespace: "<head" does not match "<header",
    // and a name that ends the document never matches.
    auto isTag = [&](size_t at, std::string_view name) {
        size_t next = at + name.size();
        return next < folded.size() && (folded[next] == '>' || std::isspace(static_cast<unsigned char>(folded[next])));
    };
    auto find = [&](std::string_view name) -> std::optional<size_t> {
        for (size_t at = folded.find(name); at != std::string::npos; at = folded.find(name, at + 1)) {
            if (isTag(at, name))
                return at;
        }
        return std::nullopt;
    };
    // A document with its own base element is returned untouched.
    if (find("<base"))
        return html;
    // First in the head, else first in the document after its doctype (a base element before
    // the doctype would put the page into quirks mode).
    size_t position = 0;
    // The first of head, html and doctype that has a closing '>' sets the insertion point right
    // after it; with none, the base goes at offset 0. Example: "<!DOCTYPE html><html><head>" puts
    // it after "<head>".
    for (std::string_view tag : { "<head", "<html", "<!doctype" }) {
        if (auto at = find(tag)) {
            auto end = folded.find('>', *at);
            if (end != std::string::npos) {
                position = end + 1;
                break;
            }
        }
    }
    std::string escaped;
    for (char c : address) {
        // The address is written inside a double-quoted attribute, so &, ", < and > become
        // entities: "/?a=1&b=2" gives "/?a=1&amp;b=2".
        static const std::pair<char, const char*> entities[] = { { '&', "&amp;" }, { '"', "&quot;" }, { '<', "&lt;" }, { '>', "&gt;" } };
        auto entity = std::find_if(std::begin(entities), std::end(entities), [c](auto& pair) { return pair.first == c; });
        if (entity != std::end(entities))
            escaped += entity->second;
        else
            escaped += c;
    }
    std::string base = "<base href=\"" + escaped + "\">";
    // The document is spliced at byte offset position: the bytes before it, then the base element,
    // then the rest.
    std::vector<std::uint8_t> resolved(html.begin(), html.begin() + static_cast<std::ptrdiff_t>(position));
    resolved.insert(resolved.end(), base.begin(), base.end());
    resolved.insert(resolved.end(), html.begin() + static_cast<std::ptrdiff_t>(position), html.end());
    return resolved;
}

std::shared_ptr<base::URLSessionDataTask> ZBNWKCustomProtocol::dataTask() const
{
    // Read and written under the PostLoad lock, the same one sendPost and stopLoading take.
    std::lock_guard lock(m_load->lock);
    return m_load->task;
}

void ZBNWKCustomProtocol::setDataTask(std::shared_ptr<base::URLSessionDataTask> task)
{
    std::lock_guard lock(m_load->lock);
    m_load->task = std::move(task);
}

void ZBNWKCustomProtocol::stopLoading()
{
    std::lock_guard lock(m_load->lock);
    // stopped never resets, so an answer arriving later is dropped and a task not yet made is
    // never made.
    m_load->stopped = true;
    if (m_load->task)
        m_load->task->cancel();
}
