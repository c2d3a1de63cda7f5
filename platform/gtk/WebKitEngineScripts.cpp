// The web view engine's scripts: the page's dialogs, its messages to the app, and scripts the
// app runs in the page.
#include "gtk/WebKitEngine.h"

#include "base/RunLoop.h"
#include "gtk/GLibRunLoop.h"

#include <cstdio>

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

static std::optional<base::Json> jsonOf(JSCValue* value)
{
    if (!value || jsc_value_is_undefined(value) || jsc_value_is_null(value))
        return std::nullopt;
    GUniquePtr<char> text(jsc_value_to_json(value, 0));
    if (!text)
        return std::nullopt;
    return base::json::parse(text.get());
}

void WebKitEngine::scriptMessageReceived(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data)
{
    auto* handler = static_cast<MessageHandler*>(data);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (handler->handler)
        handler->handler(wk::ScriptMessage { handler->name, jsonOf(value).value_or(base::Json()), handler->webView });
}


void WebKitEngine::addUserScript(const wk::UserScript& script)
{
    webkit_user_content_manager_add_script(m_content, makeUserScript(script));
}

void WebKitEngine::addScriptMessageHandler(const std::string& name, wk::ScriptMessageHandler handler)
{
    auto entry = std::make_unique<MessageHandler>();
    entry->name = name;
    entry->handler = std::move(handler);
    entry->webView = std::dynamic_pointer_cast<wk::WebView>(m_owner.weak_from_this().lock());
    std::string signal = "script-message-received::" + name;
    entry->signal = connectSignal(m_content, signal.c_str(), G_CALLBACK(&WebKitEngine::scriptMessageReceived), entry.get());
    if (!webkit_user_content_manager_register_script_message_handler(m_content, name.c_str())) {
        std::fprintf(stderr, "siteshell: script message handler \"%s\" is already registered\n", name.c_str());
        return;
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
