#pragma once

// The user scripts a web view runs in its pages and the handlers pages post messages to.
#include "base/Json.h"
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace wk {

class WebView;

struct UserScript {
    enum class InjectionTime { AtDocumentStart,
        AtDocumentEnd };
    std::string source;
    InjectionTime injectionTime { InjectionTime::AtDocumentEnd };
    bool forMainFrameOnly { true };
};

struct ScriptMessage {
    std::string name;
    base::Json body;
    // The web view whose page posted the message (filled by the web view's engine).
    std::weak_ptr<WebView> webView {};
};
using ScriptMessageHandler = std::function<void(const ScriptMessage&)>;

// The user scripts and script-message handlers a web view starts with. Pages post to a handler
// with window.webkit.messageHandlers.<name>.postMessage(body).
class UserContentController {
public:
    static std::shared_ptr<UserContentController> make() { return std::make_shared<UserContentController>(); }

    void addUserScript(UserScript script) { m_userScripts.push_back(std::move(script)); }
    const std::vector<UserScript>& userScripts() const { return m_userScripts; }
    void addScriptMessageHandler(ScriptMessageHandler handler, std::string name) { m_handlers.emplace_back(std::move(name), std::move(handler)); }
    const std::vector<std::pair<std::string, ScriptMessageHandler>>& scriptMessageHandlers() const { return m_handlers; }

private:
    std::vector<UserScript> m_userScripts;
    std::vector<std::pair<std::string, ScriptMessageHandler>> m_handlers;
};

} // namespace wk
