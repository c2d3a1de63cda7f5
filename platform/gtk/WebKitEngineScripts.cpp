// The web view engine's scripts: the page's dialogs, its messages to the app, and scripts the
// app runs in the page.
#include "gtk/WebKitEngine.h"

#include "base/RunLoop.h"
#include "gtk/GLibRunLoop.h"

#include <cstdio>
#include <cstring>

namespace gtkbackend {

static GRefPtr<WebKitUserScript> makeUserScript(const wk::UserScript& script)
{
    return adoptGRef(webkit_user_script_new(script.source.c_str(),
        script.forMainFrameOnly ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        script.injectionTime == wk::UserScript::InjectionTime::AtDocumentStart ? WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START : WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END,
        nullptr, nullptr));
}


gboolean WebKitEngine::scriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data)
{
    auto* self = static_cast<WebKitEngine*>(data);
    auto type = webkit_script_dialog_get_dialog_type(dialog);
    if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM && type != WEBKIT_SCRIPT_DIALOG_PROMPT)
        return FALSE;
    auto keep = self->protectOwner();
    std::string message = webkit_script_dialog_get_message(dialog);
    // The dialog is kept until the panel answers (exactly once, also when the completion is
    // dropped), then closed, which lets the page's script go on.
    // Closed on a later turn of the loop: the engine still uses the dialog after the signal
    // returns and forgets it once closed, so an answer given inside the signal must wait.
    // Once the script goes on, its page draws again: the window gives the widget the view's
    // frame then.
    ++self->m_openDialogs;
    auto close = [kept = GRefPtr<WebKitScriptDialog>(dialog), self, weakOwner = self->m_owner.weak_from_this()] {
        base::MainQueue::async([kept, self, weakOwner] {
            webkit_script_dialog_close(kept);
            auto owner = weakOwner.lock();
            if (!owner)
                return;
            --self->m_openDialogs;
            self->m_owner.setNeedsDisplay();
        });
    };
    switch (type) {
    case WEBKIT_SCRIPT_DIALOG_ALERT:
        wk::WebView::Client::runAlert(self->m_owner, message, self->mainFrame(), wk::AlertCompletion(close));
        break;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
        wk::WebView::Client::runConfirm(self->m_owner, message, self->mainFrame(), wk::ConfirmCompletion([dialog, close](bool confirmed) {
            webkit_script_dialog_confirm_set_confirmed(dialog, confirmed);
            close();
        },
                                                                                       false));
        break;
    default: {
        const char* defaultText = webkit_script_dialog_prompt_get_default_text(dialog);
        wk::WebView::Client::runPrompt(self->m_owner, message, defaultText ? defaultText : "", self->mainFrame(),
            wk::PromptCompletion([dialog, close](std::optional<std::string> text) {
                if (text)
                    webkit_script_dialog_prompt_set_text(dialog, text->c_str());
                close();
            },
                std::nullopt));
        break;
    }
    }
    return TRUE;
}

static GRefPtr<JSCContext>& valueContext()
{
    // Never destroyed: the engine may still use the context while the process ends.
    static auto* held = new GRefPtr<JSCContext>();
    return *held;
}

void WebKitEngine::holdValueContext(JSCValue* value)
{
    if (!value)
        return;
    auto* context = jsc_value_get_context(value);
    if (context && context != valueContext().get())
        valueContext() = GRefPtr<JSCContext>(context);
}

JSCContext* WebKitEngine::heldValueContext()
{
    return valueContext().get();
}

static std::optional<base::Json> jsonOf(JSCValue* value)
{
    if (!value || jsc_value_is_undefined(value) || jsc_value_is_null(value))
        return std::nullopt;
    GUniquePtr<char> text(jsc_value_to_json(value, 0));
    if (!text)
        return std::nullopt;
    return base::json::parse(text.get());
}

// A handler of the main frame only lives in a script world of its own, which only the main
// frame's relay reaches: every frame's page scripts run in the page's world, where the
// handler's name is not registered. In the main frame the relay (page side) gives the page
// the usual window.webkit.messageHandlers.<name>.postMessage, which hands the body's JSON
// text, with the document's own identifier, to the relay's other half in the handler's world
// by a DOM event; that half posts it on unless the text is over the size limit. The page of
// the main frame may send that event itself: it is the page the handler serves anyway.
static std::string relayEventName(const std::string& name)
{
    return "siteshell-message:" + name;
}

static std::string pageSideRelay(const std::string& name)
{
    auto quotedName = base::Json(name).dump();
    auto quotedEvent = base::Json(relayEventName(name)).dump();
    return "(function () {\n"
           "    var name = " + quotedName + ", eventName = " + quotedEvent + ";\n"
           "    var words = new Uint32Array(4);\n"
           "    crypto.getRandomValues(words);\n"
           "    var documentID = Array.prototype.map.call(words, function (word) { return ('0000000' + word.toString(16)).slice(-8); }).join('');\n"
           "    var stringify = JSON.stringify, dispatch = EventTarget.prototype.dispatchEvent, Custom = CustomEvent, target = document;\n"
           "    Object.defineProperty(window, '__siteshellDocument', { value: documentID, configurable: true });\n"
           "    var handler = Object.freeze({ postMessage: function (body) {\n"
           "        var text = stringify(body);\n"
           "        dispatch.call(target, new Custom(eventName, { detail: documentID + (text === undefined ? 'null' : text) }));\n"
           "    } });\n"
           "    var handlers = window.webkit && window.webkit.messageHandlers;\n"
           "    try { Object.defineProperty(handlers, name, { value: handler, enumerable: true, configurable: true }); } catch (error) { }\n"
           "    if (!handlers || handlers[name] !== handler) {\n"
           "        // The engine's own list of handlers takes no new entry: one in front of it answers for this one.\n"
           "        var own = handlers ? new Proxy(handlers, { get: function (list, key) { return key === name ? handler : list[key]; } }) : { [name]: handler };\n"
           "        Object.defineProperty(window, 'webkit', { value: Object.freeze({ messageHandlers: own }), configurable: true });\n"
           "    }\n"
           "})();";
}

static constexpr std::size_t documentIDLength = 32;

static std::string handlerSideRelay(const std::string& name)
{
    auto quotedName = base::Json(name).dump();
    auto quotedEvent = base::Json(relayEventName(name)).dump();
    return "(function () {\n"
           "    var name = " + quotedName + ", limit = " + std::to_string(wk::ScriptMessage::maximumBodySize) + ";\n"
           "    document.addEventListener(" + quotedEvent + ", function (event) {\n"
           "        var detail = event.detail;\n"
           "        if (typeof detail !== 'string' || detail.length < " + std::to_string(documentIDLength) + ")\n"
           "            return;\n"
           "        var envelope = { documentID: detail.slice(0, " + std::to_string(documentIDLength) + "), size: detail.length - " + std::to_string(documentIDLength) + " };\n"
           "        if (envelope.size <= limit)\n"
           "            envelope.text = detail.slice(" + std::to_string(documentIDLength) + ");\n"
           "        window.webkit.messageHandlers[name].postMessage(envelope);\n"
           "    }, true);\n"
           "})();";
}

std::string WebKitEngine::scriptInDocument(const std::string& documentID, const std::string& script) const
{
    return "if (window.__siteshellDocument === " + base::Json(documentID).dump() + ") {\n" + script + "\n}";
}

void WebKitEngine::scriptMessageReceived(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data)
{
    auto* handler = static_cast<MessageHandler*>(data);
    if (!handler->handler)
        return;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    G_GNUC_END_IGNORE_DEPRECATIONS
    holdValueContext(value);
    wk::ScriptMessage message { handler->name, base::Json(), handler->webView };
    if (handler->source == wk::ScriptMessageSource::MainFrame) {
        auto envelope = jsonOf(value).value_or(base::Json());
        message.isMainFrame = true;
        message.documentID = base::json::stringOr(base::json::member(envelope, "documentID"));
        message.bodySize = base::json::member(envelope, "size").is_number_unsigned() ? envelope["size"].get<std::size_t>() : 0;
        auto text = base::json::string(base::json::member(envelope, "text"));
        message.bodyTooLarge = !text || message.bodySize > wk::ScriptMessage::maximumBodySize;
        if (!message.bodyTooLarge)
            message.body = base::json::parse(*text).value_or(base::Json());
    } else if (value && !jsc_value_is_undefined(value) && !jsc_value_is_null(value)) {
        GUniquePtr<char> text(jsc_value_to_json(value, 0));
        message.bodySize = text ? std::strlen(text.get()) : 0;
        message.bodyTooLarge = message.bodySize > wk::ScriptMessage::maximumBodySize;
        if (text && !message.bodyTooLarge)
            message.body = base::json::parse(text.get()).value_or(base::Json());
    }
    handler->handler(message);
}


void WebKitEngine::installUserScript(GRefPtr<WebKitUserScript> script)
{
    if (m_userScriptsEnabled)
        webkit_user_content_manager_add_script(m_content, script);
    m_userScripts.push_back(std::move(script));
}

void WebKitEngine::addUserScript(const wk::UserScript& script)
{
    installUserScript(makeUserScript(script));
}

// The content manager gives a new document the scripts it holds when the document starts: the
// change reaches the web process ahead of the load that follows it.
void WebKitEngine::setUserScriptsEnabled(bool enabled)
{
    if (enabled == m_userScriptsEnabled)
        return;
    m_userScriptsEnabled = enabled;
    if (!enabled) {
        webkit_user_content_manager_remove_all_scripts(m_content);
        return;
    }
    for (auto& script : m_userScripts)
        webkit_user_content_manager_add_script(m_content, script);
}

void WebKitEngine::addScriptMessageHandler(const std::string& name, wk::ScriptMessageHandler handler, wk::ScriptMessageSource source)
{
    auto entry = std::make_unique<MessageHandler>();
    entry->name = name;
    entry->handler = std::move(handler);
    entry->source = source;
    entry->webView = std::dynamic_pointer_cast<wk::WebView>(m_owner.weak_from_this().lock());
    std::string signal = "script-message-received::" + name;
    entry->signal = connectSignal(m_content, signal.c_str(), G_CALLBACK(&WebKitEngine::scriptMessageReceived), entry.get());
    bool registered = source == wk::ScriptMessageSource::MainFrame
        ? webkit_user_content_manager_register_script_message_handler_in_world(m_content, name.c_str(), mainFrameWorld)
        : webkit_user_content_manager_register_script_message_handler(m_content, name.c_str());
    if (!registered) {
        std::fprintf(stderr, "siteshell: script message handler \"%s\" is already registered\n", name.c_str());
        return;
    }
    if (source == wk::ScriptMessageSource::MainFrame) {
        installUserScript(adoptGRef(webkit_user_script_new_for_world(handlerSideRelay(name).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, mainFrameWorld, nullptr, nullptr)));
        installUserScript(adoptGRef(webkit_user_script_new(pageSideRelay(name).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr)));
    }
    m_messageHandlers.push_back(std::move(entry));
}

namespace {

    struct ScriptCall {
        wk::ScriptCompletion completion;
    };

} // namespace

void WebKitEngine::evaluateJavaScript(const std::string& script, wk::ScriptCompletion completion)
{
    auto* call = new ScriptCall { std::move(completion) };
    webkit_web_view_evaluate_javascript(
        m_webView, script.c_str(), -1, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<ScriptCall> call(static_cast<ScriptCall*>(data));
            GUniqueOutPtr<GError> error;
            auto value = adoptGRef(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, error.outPtr()));
            std::optional<base::Json> json;
            std::optional<wk::Error> failure;
            holdValueContext(value);
            if (error)
                failure = makeError(error.get());
            else
                json = jsonOf(value);
            if (call->completion)
                call->completion(json, failure);
        },
        call);
}

std::optional<base::Json> WebKitEngine::evaluateJavaScriptSynchronously(const std::string& script, double timeout)
{
    auto* loop = dynamic_cast<GLibRunLoop*>(&base::RunLoop::main());
    if (!loop)
        return std::nullopt;
    // A view that never loaded has no document to run a script in: give it an empty one.
    if (!m_loadedAnything) {
        m_loadedAnything = true;
        m_loading = true;
        webkit_web_view_load_html(m_webView, "", "about:blank");
        loop->runNestedUntil([this] { return !m_loading; }, timeout);
    }
    // The state outlives this call: a late answer after a time-out writes into it harmlessly.
    struct Answer {
        bool done { false };
        std::optional<base::Json> value;
    };
    auto answer = std::make_shared<Answer>();
    evaluateJavaScript(script, [answer](const std::optional<base::Json>& result, const std::optional<wk::Error>&) {
        answer->value = result;
        answer->done = true;
    });
    if (!loop->runNestedUntil([answer] { return answer->done; }, timeout))
        return std::nullopt;
    return answer->value;
}


} // namespace gtkbackend
