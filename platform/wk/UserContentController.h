#pragma once

// The user scripts a web view runs in its pages and the handlers pages post messages to.
#include "base/AsciiCase.h"
#include "base/Json.h"
#include <algorithm>
#include <cstddef>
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

// Which frames of a page can post to a handler.
enum class ScriptMessageSource {
    AllFrames,
    // Only the top-level document: the engine keeps every other frame from reaching the
    // handler, so a message to it comes from the main frame.
    MainFrame,
};

struct ScriptMessage {
    // A body whose JSON text is longer than this is not read: it arrives as null with
    // `bodyTooLarge` set, so a page cannot make the app hold a message of any size.
    static constexpr std::size_t maximumBodySize = 4 * 1024 * 1024;

    std::string name;
    base::Json body;
    // The web view whose page posted the message (filled by the web view's engine).
    std::weak_ptr<WebView> webView {};
    // Whether the engine vouches that the main frame posted it (a handler of the main frame
    // only); false when the engine cannot tell.
    bool isMainFrame { false };
    // The document that posted it, as the engine names it (empty when unknown): a script given
    // to WebView::evaluateJavaScriptInDocument with it runs only while that document is shown.
    std::string documentID {};
    // The length of the body's JSON text.
    std::size_t bodySize { 0 };
    bool bodyTooLarge { false };
};
using ScriptMessageHandler = std::function<void(const ScriptMessage&)>;

// The user scripts and script-message handlers a web view starts with. Pages post to a handler
// with window.webkit.messageHandlers.<name>.postMessage(body).
class UserContentController {
public:
    static std::shared_ptr<UserContentController> make() { return std::make_shared<UserContentController>(); }

    void addUserScript(UserScript script) { m_userScripts.push_back(std::move(script)); }
    const std::vector<UserScript>& userScripts() const { return m_userScripts; }
    struct Handler {
        std::string name;
        ScriptMessageHandler handler;
        ScriptMessageSource source { ScriptMessageSource::AllFrames };
    };
    void addScriptMessageHandler(ScriptMessageHandler handler, std::string name, ScriptMessageSource source = ScriptMessageSource::AllFrames)
    {
        m_handlers.push_back(Handler { std::move(name), std::move(handler), source });
    }
    const std::vector<Handler>& scriptMessageHandlers() const { return m_handlers; }
    // A document the app loads at this address (compared ignoring case) runs none of the web
    // view's scripts: neither these, nor their handlers' relays, nor the web view's own. A blank
    // placeholder page needs none, and every document that runs one gets a script heap of its
    // own in the web process. Such a page must not navigate by itself.
    void addScriptlessAddress(std::string address) { m_scriptlessAddresses.push_back(std::move(address)); }
    bool isScriptlessAddress(const std::string& address) const
    {
        return std::any_of(m_scriptlessAddresses.begin(), m_scriptlessAddresses.end(), [&](const std::string& scriptless) {
            return base::equalIgnoringCase(scriptless, address);
        });
    }

private:
    std::vector<UserScript> m_userScripts;
    std::vector<Handler> m_handlers;
    std::vector<std::string> m_scriptlessAddresses;
};

} // namespace wk
