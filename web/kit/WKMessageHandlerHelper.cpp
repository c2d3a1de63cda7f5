/*
 * Builds the page bridge's answer scripts and delivers them on the main thread. answerScript
 * merges the result kind into the data, writes it as JSON through jsonStringWithData, and quotes
 * each argument with scriptLiteral. callbackWithResult then evaluates that script at once on the
 * recorded main thread, or posts it to the main queue. The shared state is the atomic main-thread
 * id that noteMainThread sets and callbackWithResult reads from any thread.
 */
#include "web/kit/WKMessageHandlerHelper.h"

#include "base/Log.h"
#include "base/RunLoop.h"

#include <atomic>
#include <thread>
#include <utility>

namespace {

std::atomic<std::thread::id>& mainThread()
{
    // Until noteMainThread runs, this holds whichever thread first asked. It is atomic because it
    // is written where messages arrive and read from answering threads.
    static std::atomic<std::thread::id> id { std::this_thread::get_id() };
    return id;
}

} // namespace

void WKMessageHandlerHelper::noteMainThread()
{
    mainThread() = std::this_thread::get_id();
}

std::optional<std::string> WKMessageHandlerHelper::jsonStringWithData(const base::Json& data)
{
    // A JSON exception becomes a log line and nothing, so a bad answer is dropped instead of
    // thrown at the action that gave it.
    try {
        return data.dump();
    } catch (const base::Json::exception& error) {
        base::log(std::string("WKMessageHandlerHelper: result data cannot be written as JSON: ") + error.what());
        return std::nullopt;
    }
}

std::string WKMessageHandlerHelper::scriptLiteral(const std::string& text)
{
    // JSON's string form is a valid script literal once the two line terminators that JSON
    // leaves as they are are escaped too.
    std::string literal = base::Json(text).dump(-1, ' ', false, base::Json::error_handler_t::replace);
    std::string escaped;
    escaped.reserve(literal.size());
    for (size_t i = 0; i < literal.size(); ++i) {
        if (literal.compare(i, 3, "\xE2\x80\xA8") == 0) {
            escaped += "\\u2028";
            // Each three-byte match becomes a six-character escape; the loop's own increment adds
            // the third byte skipped.
            i += 2;
        } else if (literal.compare(i, 3, "\xE2\x80\xA9") == 0) {
            escaped += "\\u2029";
            i += 2;
        } else {
            escaped += literal[i];
        }
    }
    return escaped;
}

std::optional<std::string> WKMessageHandlerHelper::answerScript(const std::string& result, const base::Json& resultData, const base::Json& identifier)
{
    // Data that is not an object is replaced by an empty one, and "result" overwrites any field of
    // that name. For example, {a:1} with "success" becomes {"a":1,"result":"success"}.
    base::Json data = base::json::isObject(resultData) ? resultData : base::Json::object();
    data["result"] = result;
    auto text = jsonStringWithData(data);
    if (!text)
        return std::nullopt;
    // A page that sent no identifier gets an empty one back, not the text of null.
    std::string identifierText = identifier.is_null() ? std::string() : base::json::text(identifier);
    // The data travels as JSON text quoted a second time, so the page receives three strings.
    return "window.Callback(" + scriptLiteral(identifierText) + ", " + scriptLiteral(result) + ", " + scriptLiteral(*text) + ")";
}

void WKMessageHandlerHelper::callbackWithResult(const std::string& result, const base::Json& resultData, const base::Json& identifier, const Origin& origin)
{
    auto script = answerScript(result, resultData, identifier);
    if (!script)
        return;
    // The script and the Origin are copied in, so the closure outlives the caller when it is
    // posted. The copies share one droppedLogged flag per call.
    auto evaluate = [script = std::move(*script), origin] {
        auto webView = origin.webView.lock();
        if (!webView)
            return;
        if (origin.currentSession && origin.currentSession() != origin.session) {
            // exchange returns the old flag and sets it, so only the first dropped answer of a
            // call logs.
            if (!std::exchange(*origin.droppedLogged, true))
                base::log("WKMessageHandlerHelper: an answer for a page the web view no longer shows is dropped");
            return;
        }
        webView->evaluateJavaScriptInDocument(origin.documentID, script);
    };
    // On the main thread the answer runs at once; any other thread posts it.
    if (std::this_thread::get_id() == mainThread().load())
        evaluate();
    else
        base::MainQueue::async(std::move(evaluate));
}
