/*
 * Stands in for a rendering engine: the factory registers each engine by its view in a
 * process-wide table, the destructor removes it, and tests reach it through forView. Loads,
 * scripts and messages are only recorded or answered from scripted tables, while the navigation
 * methods call the view's client hooks in the order a page would, keeping a back-forward list with
 * a current index and a document counter bumped at each commit. Asynchronous script, cookie and
 * data-removal completions are posted to the main queue instead of running inside the call. The
 * factory's scheme handlers, cookies and removal log are process-wide and live until exit.
 */
#include "testing/ScriptedWebEngine.h"

#include "base/RunLoop.h"

#include <algorithm>

namespace testbackend {

static std::map<wk::WebView*, ScriptedWebEngine*>& engines()
{
    // Never destroyed: engines may outlive static destruction at exit.
    static auto* table = new std::map<wk::WebView*, ScriptedWebEngine*>;
    return *table;
}

// Handlers and scripts from the configuration come first; a later addScriptMessageHandler with the
// same name replaces the configured handler.
ScriptedWebEngine::ScriptedWebEngine(wk::WebView& owner, const wk::WebViewConfiguration& configuration)
    : m_owner(owner)
    , m_userScripts(configuration.userContentController ? configuration.userContentController->userScripts() : std::vector<wk::UserScript> {})
{
    if (configuration.userContentController) {
        for (auto& entry : configuration.userContentController->scriptMessageHandlers())
            m_handlers[entry.name] = { entry.handler, entry.source };
    }
}

ScriptedWebEngine::~ScriptedWebEngine()
{
    // The table never owns engines; erasing here keeps forView from returning a pointer to a
    // destroyed engine.
    engines().erase(&m_owner);
}

ScriptedWebEngine* ScriptedWebEngine::forView(wk::WebView& view)
{
    auto it = engines().find(&view);
    return it == engines().end() ? nullptr : it->second;
}

void ScriptedWebEngine::load(const wk::URLRequest& request)
{
    m_url = request.url;
    m_loads.push_back(request.url);
    // Each record captures the user agent and user-script setting as they are now, so later
    // changes do not alter earlier loads; no navigation event fires until the test emits one.
    m_loadRecords.push_back({ request.url, m_userAgent, request, std::nullopt, m_userScriptsEnabled });
}

void ScriptedWebEngine::loadHTMLString(const std::string& html, const std::string& baseURL)
{
    m_url = baseURL;
    m_loads.push_back(baseURL);
    m_loadRecords.push_back({ baseURL, m_userAgent, wk::URLRequest::withURL(baseURL), html, m_userScriptsEnabled });
}

bool ScriptedWebEngine::removeAllBackForwardItems()
{
    // The current entry stays; everything before and after it goes.
    if (m_index >= 0) {
        // For [a, b, c] at index 1 the list becomes [b] at index 0; before any commit (index -1)
        // nothing changes. The result is true either way.
        m_backForward = { m_backForward[static_cast<size_t>(m_index)] };
        m_index = 0;
    }
    return true;
}

void ScriptedWebEngine::goBack()
{
    if (!canGoBack())
        return;
    // canGoBack guarantees m_index > 0, so the decrement stays in range; only the address moves,
    // no navigation events fire.
    m_url = m_backForward[--m_index];
}

void ScriptedWebEngine::goForward()
{
    if (!canGoForward())
        return;
    m_url = m_backForward[++m_index];
}

wk::FrameInfo ScriptedWebEngine::mainFrame() const
{
    return { true, wk::URLRequest::withURL(m_url) };
}

std::optional<wk::NavigationActionPolicy> ScriptedWebEngine::decidePolicy(const wk::NavigationAction& action)
{
    // The answer lives in a shared pointer because the delegate may keep the handler past this
    // call; the caller sees only what was set by the time the client returns, and a later answer
    // fills the shared value unseen.
    auto answer = std::make_shared<std::optional<wk::NavigationActionPolicy>>();
    wk::WebView::Client::decidePolicy(m_owner, action,
        wk::DecisionHandler([answer](wk::NavigationActionPolicy policy) { *answer = policy; }, wk::NavigationActionPolicy::Allow));
    return *answer;
}

std::optional<wk::NavigationActionPolicy> ScriptedWebEngine::decidePolicy(const std::string& url, bool newWindow)
{
    wk::NavigationAction action;
    action.request = wk::URLRequest::withURL(url);
    action.navigationType = wk::NavigationType::LinkActivated;
    action.sourceFrame = mainFrame();
    action.isUserGesture = true;
    // A new-window request leaves the target frame unset; a same-window one targets the main
    // frame.
    if (!newWindow)
        action.targetFrame = mainFrame();
    return decidePolicy(action);
}

std::shared_ptr<wk::WebView> ScriptedWebEngine::requestNewWindow(const wk::NavigationAction& action)
{
    return wk::WebView::Client::createWebView(m_owner, action, wk::WindowFeatures {});
}

void ScriptedWebEngine::startProvisionalNavigation(const std::string& url)
{
    m_url = url;
    // Clears the commit flag so a failure before the next commit is reported as provisional.
    m_committed = false;
    wk::WebView::Client::didStartProvisionalNavigation(m_owner);
    wk::WebView::Client::valueChanged(m_owner, "URL");
}

void ScriptedWebEngine::receiveServerRedirect(const std::string& url)
{
    m_url = url;
    wk::WebView::Client::didReceiveServerRedirect(m_owner);
    wk::WebView::Client::valueChanged(m_owner, "URL");
}

void ScriptedWebEngine::commitNavigation()
{
    m_committed = true;
    ++m_document;
    // Drops forward entries before appending: [a, b, c] at index 0 becomes [a, new] at index 1;
    // with index -1 the list is emptied and the first commit lands at index 0.
    m_backForward.resize(static_cast<std::size_t>(m_index + 1));
    m_backForward.push_back(m_url);
    ++m_index;
    wk::WebView::Client::didCommitNavigation(m_owner);
    // Both change notifications fire on every commit, even when the values stay the same.
    wk::WebView::Client::valueChanged(m_owner, "canGoBack");
    wk::WebView::Client::valueChanged(m_owner, "canGoForward");
}

void ScriptedWebEngine::finishNavigation()
{
    wk::WebView::Client::didFinishNavigation(m_owner);
}

void ScriptedWebEngine::failNavigation(const wk::Error& error)
{
    if (m_committed)
        wk::WebView::Client::didFailNavigation(m_owner, error);
    else
        wk::WebView::Client::didFailProvisionalNavigation(m_owner, error);
}

void ScriptedWebEngine::completeNavigation(const std::string& url)
{
    // Address: the given one, else the last load's, else the current one. Events then fire as
    // start, progress 0.1, commit, progress 1.0, finish.
    startProvisionalNavigation(url.empty() ? (m_loads.empty() ? m_url : m_loads.back()) : url);
    setEstimatedProgress(0.1);
    commitNavigation();
    setEstimatedProgress(1.0);
    finishNavigation();
}

void ScriptedWebEngine::setEstimatedProgress(double value)
{
    m_progress = value;
    wk::WebView::Client::valueChanged(m_owner, "estimatedProgress");
}

void ScriptedWebEngine::setTitle(const std::string& title)
{
    m_title = title;
    wk::WebView::Client::valueChanged(m_owner, "title");
}

void ScriptedWebEngine::setScriptResult(const std::string& script, std::optional<base::Json> result, std::optional<wk::Error> error)
{
    // Replaces any earlier answer for the exact same script text; lookups match the whole string.
    m_answers[script] = { std::move(result), std::move(error) };
}

namespace {

constexpr std::string_view documentMark = "/*in document ";

} // namespace

std::string ScriptedWebEngine::scriptInDocument(const std::string& documentID, const std::string& script) const
{
    return std::string(documentMark) + documentID + "*/" + script;
}

void ScriptedWebEngine::evaluateJavaScript(const std::string& marked, wk::ScriptCompletion completion)
{
    // A script for one document runs only while that document is shown, as the page's own
    // check does in a real engine.
    std::string script = marked;
    if (script.starts_with(documentMark)) {
        auto end = script.find("*/");
        // The id is compared with the document shown at evaluation time: a script built for
        // document-2 and evaluated after one more commit (now document-3) is not run.
        bool shown = script.substr(documentMark.size(), end - documentMark.size()) == documentID();
        script = script.substr(end + 2);
        if (!shown) {
            // A script for a gone document is logged apart, not in evaluatedScripts, and completes
            // with neither result nor error.
            m_scriptsForGoneDocuments.push_back(script);
            base::MainQueue::async([completion = std::move(completion)] {
                if (completion)
                    completion(std::nullopt, std::nullopt);
            });
            return;
        }
    }
    m_scripts.push_back(script);
    // Holding matches the unmarked text; the script is still recorded, and its completion waits in
    // order until completePendingEvaluation.
    if (std::find(m_held.begin(), m_held.end(), script) != m_held.end()) {
        m_pending.push_back(std::move(completion));
        return;
    }
    std::optional<base::Json> result;
    std::optional<wk::Error> error;
    // A set answer supplies both result and error; otherwise scriptedAnswer, which knows only
    // navigator.userAgent, gives the result with no error.
    if (auto it = m_answers.find(script); it != m_answers.end())
        std::tie(result, error) = it->second;
    else
        result = scriptedAnswer(script);
    // Like the real engine, the completion runs later on the main loop, never inside the call.
    base::MainQueue::async([completion = std::move(completion), result, error] {
        if (completion)
            completion(result, error);
    });
}

bool ScriptedWebEngine::completePendingEvaluation(std::optional<base::Json> result, std::optional<wk::Error> error)
{
    if (m_pending.empty())
        return false;
    // Oldest first; it is removed before being called, so a completion that evaluates again sees a
    // consistent queue, and it runs inside this call, unlike evaluateJavaScript's.
    auto completion = std::move(m_pending.front());
    m_pending.erase(m_pending.begin());
    if (completion)
        completion(result, error);
    return true;
}

void ScriptedWebEngine::dropPendingEvaluations()
{
    // Destroyed after the member is empty: a completion may hold the last owner of the view.
    auto dropped = std::move(m_pending);
    // A moved-from vector is valid but unspecified; clear makes the member surely empty before the
    // completions are destroyed at scope end.
    m_pending.clear();
}

// The time-out is ignored and held scripts are not held here; the script goes to both the full and
// the synchronous logs.
std::optional<base::Json> ScriptedWebEngine::evaluateJavaScriptSynchronously(const std::string& script, double)
{
    m_scripts.push_back(script);
    m_synchronousScripts.push_back(script);
    return scriptedAnswer(script);
}

std::optional<base::Json> ScriptedWebEngine::scriptedAnswer(const std::string& script) const
{
    if (auto it = m_answers.find(script); it != m_answers.end())
        return it->second.second ? std::nullopt : it->second.first;
    if (script == "navigator.userAgent")
        return base::Json(m_userAgent.empty() ? ScriptedWebEngineFactory::engineUserAgent() : m_userAgent);
    return std::nullopt;
}

void ScriptedWebEngine::postScriptMessage(const std::string& name, base::Json body, bool fromMainFrame)
{
    auto it = m_handlers.find(name);
    // Messages for unknown names or empty handlers are dropped without notice.
    if (it == m_handlers.end() || !it->second.handler)
        return;
    bool mainFrameOnly = it->second.source == wk::ScriptMessageSource::MainFrame;
    if (mainFrameOnly && !fromMainFrame)
        return;
    // The view is reached through the owner's weak self-reference, so it is null when the owner is
    // not held by a shared pointer.
    wk::ScriptMessage message { name, base::Json(), std::dynamic_pointer_cast<wk::WebView>(m_owner.weak_from_this().lock()) };
    // Reflects the handler's restriction, not fromMainFrame: an all-frames handler gets false and
    // no document id even for a main-frame post.
    message.isMainFrame = mainFrameOnly;
    message.documentID = mainFrameOnly ? documentID() : std::string();
    // Size is measured on the compact serialization with invalid UTF-8 replaced; above the limit
    // the body stays empty JSON and the message is flagged.
    message.bodySize = body.dump(-1, ' ', false, base::Json::error_handler_t::replace).size();
    message.bodyTooLarge = message.bodySize > wk::ScriptMessage::maximumBodySize;
    if (!message.bodyTooLarge)
        message.body = std::move(body);
    it->second.handler(message);
}

std::shared_ptr<ScriptedWebEngine::PanelAnswer> ScriptedWebEngine::runAlert(const std::string& message)
{
    // Shared so the delegate may answer later; the test polls answered.
    auto answer = std::make_shared<PanelAnswer>();
    wk::WebView::Client::runAlert(m_owner, message, mainFrame(), wk::AlertCompletion([answer] { answer->answered = true; }));
    return answer;
}

std::shared_ptr<ScriptedWebEngine::PanelAnswer> ScriptedWebEngine::runConfirm(const std::string& message)
{
    auto answer = std::make_shared<PanelAnswer>();
    wk::WebView::Client::runConfirm(m_owner, message, mainFrame(), wk::ConfirmCompletion([answer](bool value) {
        answer->answered = true;
        answer->confirmed = value;
    },
                                                                       false));
    return answer;
}

std::shared_ptr<ScriptedWebEngine::PanelAnswer> ScriptedWebEngine::runPrompt(const std::string& prompt, const std::string& defaultText)
{
    auto answer = std::make_shared<PanelAnswer>();
    wk::WebView::Client::runPrompt(m_owner, prompt, defaultText, mainFrame(), wk::PromptCompletion([answer](std::optional<std::string> text) {
        answer->answered = true;
        answer->text = std::move(text);
    },
                                                                                  std::nullopt));
    return answer;
}

std::unique_ptr<wk::WebViewEngine> ScriptedWebEngineFactory::makeEngine(wk::WebView& view, const wk::WebViewConfiguration& configuration)
{
    auto engine = std::make_unique<ScriptedWebEngine>(view, configuration);
    // Keyed by the view's address; a second engine made for the same view replaces the first's
    // entry.
    engines()[&view] = engine.get();
    return engine;
}

void ScriptedWebEngineFactory::removeWebsiteData(const std::set<wk::WebsiteDataType>& types, std::chrono::system_clock::time_point since, std::function<void()> completion)
{
    // Only logged, nothing is removed; the completion is posted so it runs after this returns.
    websiteDataRemovals().push_back({ types, since });
    base::MainQueue::async([completion = std::move(completion)] {
        if (completion)
            completion();
    });
}

std::vector<ScriptedWebEngineFactory::DataRemoval>& ScriptedWebEngineFactory::websiteDataRemovals()
{
    // Never freed, like the engine table, so it survives static destruction at exit.
    static auto* removals = new std::vector<DataRemoval>;
    return *removals;
}

static std::map<std::string, std::shared_ptr<wk::URLSchemeHandler>>& schemeHandlers()
{
    static auto* handlers = new std::map<std::string, std::shared_ptr<wk::URLSchemeHandler>>;
    return *handlers;
}

bool ScriptedWebEngineFactory::registerURLSchemeHandler(const std::string& scheme, std::shared_ptr<wk::URLSchemeHandler> handler)
{
    if (scheme.empty() || scheme == "http" || scheme == "https")
        return false;
    // Registering the same handler again returns true without listing the scheme twice; a
    // different handler returns false and the first one stays.
    if (schemeHandlers().contains(scheme))
        return schemeHandlers()[scheme] == handler;
    schemeHandlers()[scheme] = std::move(handler);
    registeredSchemes().push_back(scheme);
    return true;
}

std::shared_ptr<wk::URLSchemeHandler> ScriptedWebEngineFactory::schemeHandler(const std::string& scheme)
{
    auto it = schemeHandlers().find(scheme);
    return it == schemeHandlers().end() ? nullptr : it->second;
}

std::vector<std::string>& ScriptedWebEngineFactory::registeredSchemes()
{
    static auto* schemes = new std::vector<std::string>;
    return *schemes;
}

void ScriptedWebEngineFactory::setCookies(const std::vector<base::HTTPCookie>& cookies, std::function<void()> completion)
{
    // Appends without checking for duplicates: the same cookie set twice is stored twice, and
    // deleteCookies removes every copy with the same identity.
    for (auto& cookie : cookies)
        engineCookies().push_back(cookie);
    base::MainQueue::async([completion = std::move(completion)] {
        if (completion)
            completion();
    });
}

void ScriptedWebEngineFactory::deleteCookies(const std::vector<base::HTTPCookie>& cookies, std::function<void()> completion)
{
    for (auto& cookie : cookies)
        std::erase_if(engineCookies(), [&](const base::HTTPCookie& stored) { return stored.sameIdentity(cookie); });
    base::MainQueue::async([completion = std::move(completion)] {
        if (completion)
            completion();
    });
}

void ScriptedWebEngineFactory::cookiesForURL(const std::string&, std::function<void(std::vector<base::HTTPCookie>)> completion)
{
    base::MainQueue::async([completion = std::move(completion)] {
        // The address is ignored, and the list is read when the post runs, so cookies set between
        // the request and delivery are included.
        if (completion)
            completion(engineCookies());
    });
}

std::vector<base::HTTPCookie>& ScriptedWebEngineFactory::engineCookies()
{
    static auto* cookies = new std::vector<base::HTTPCookie>;
    return *cookies;
}

const std::string& ScriptedWebEngineFactory::engineUserAgent()
{
    // Both defaultUserAgent and navigator.userAgent without a custom agent report this string.
    static const std::string agent = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15";
    return agent;
}

} // namespace testbackend
