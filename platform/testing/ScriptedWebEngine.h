#pragma once

// The test backend's web engine: no page is rendered; tests drive it through the requests it
// records, the navigation events they emit and the answers they script.
#include "wk/URLSchemeHandler.h"
#include "wk/WebView.h"

#include <functional>
#include <map>
#include <vector>

namespace testbackend {

class ScriptedWebEngine final : public wk::WebViewEngine {
public:
    ScriptedWebEngine(wk::WebView& owner, const wk::WebViewConfiguration&);
    ~ScriptedWebEngine() override;

    // ^wk::WebViewEngine
    void load(const wk::URLRequest&) override;
    void reload() override { ++m_reloads; }
    void goBack() override;
    void goForward() override;
    bool canGoBack() const override { return m_index > 0; }
    bool canGoForward() const override { return m_index + 1 < static_cast<long>(m_backForward.size()); }
    void setCustomUserAgent(const std::string& agent) override { m_userAgent = agent; }
    void setAllowsBackForwardNavigationGestures(bool value) override { m_gestures = value; }
    std::string url() const override { return m_url; }
    std::string title() const override { return m_title; }
    double estimatedProgress() const override { return m_progress; }
    double pageZoom() const override { return m_zoom; }
    void setPageZoom(double zoom) { m_zoom = zoom; }
    void addUserScript(const wk::UserScript& script) override { m_userScripts.push_back(script); }
    void addScriptMessageHandler(const std::string& name, wk::ScriptMessageHandler handler, wk::ScriptMessageSource source) override { m_handlers[name] = { std::move(handler), source }; }
    void evaluateJavaScript(const std::string& script, wk::ScriptCompletion) override;
    std::string scriptInDocument(const std::string& documentID, const std::string& script) const override;
    std::optional<base::Json> evaluateJavaScriptSynchronously(const std::string& script, double timeout) override;
    void stopLoading() override { ++m_stops; }
    void setUserScriptsEnabled(bool enabled) override { m_userScriptsEnabled = enabled; }
    void loadHTMLString(const std::string& html, const std::string& baseURL) override;
    bool removeAllBackForwardItems() override;
    std::optional<std::string> backItemURL() const override
    {
        return canGoBack() ? std::optional(m_backForward[static_cast<size_t>(m_index - 1)]) : std::nullopt;
    }
    std::optional<std::string> forwardItemURL() const override
    {
        return canGoForward() ? std::optional(m_backForward[static_cast<size_t>(m_index + 1)]) : std::nullopt;
    }

    // What the view asked for.
    struct Load {
        std::string url;
        std::string userAgent; // the custom user agent at the moment of the load
        wk::URLRequest request {};
        std::optional<std::string> html {}; // for an HTML text shown at the address
        bool runsUserScripts { true }; // whether the document would run the view's scripts
    };
    const std::vector<Load>& loads() const { return m_loadRecords; }
    const std::vector<std::string>& loadedURLs() const { return m_loads; }
    const std::string& userAgent() const { return m_userAgent; }
    int reloadCount() const { return m_reloads; }
    bool userScriptsEnabled() const { return m_userScriptsEnabled; }
    int stopCount() const { return m_stops; }
    bool allowsBackForwardNavigationGestures() const { return m_gestures; }
    // The configuration's scripts followed by those the view added itself.
    const std::vector<wk::UserScript>& userScripts() const { return m_userScripts; }

    // Navigation events, as the page would cause them. decidePolicy runs the delegate and
    // returns its answer: nothing while the handler is kept unanswered, Allow when dropped.
    std::optional<wk::NavigationActionPolicy> decidePolicy(const wk::NavigationAction&);
    std::optional<wk::NavigationActionPolicy> decidePolicy(const std::string& url, bool newWindow = false);
    std::shared_ptr<wk::WebView> requestNewWindow(const wk::NavigationAction&);
    void startProvisionalNavigation(const std::string& url);
    void receiveServerRedirect(const std::string& url);
    // Commits the current address: it becomes the current back-forward entry.
    void commitNavigation();
    void finishNavigation();
    // Fails the current navigation: provisionally when it was not committed yet.
    void failNavigation(const wk::Error&);
    // Start, commit, progress 1.0 and finish for the address (default: the last load's).
    void completeNavigation(const std::string& url = {});
    void setEstimatedProgress(double);
    void setTitle(const std::string&);
    // An element of the page takes the full screen, or leaves it.
    void enterFullscreen() { wk::WebView::Client::didEnterFullscreen(m_owner); }
    void leaveFullscreen() { wk::WebView::Client::didExitFullscreen(m_owner); }

    // Script answers. Scripts without a scripted answer complete with no result and no error.
    void setScriptResult(const std::string& script, std::optional<base::Json> result, std::optional<wk::Error> error = std::nullopt);
    // Evaluations of the script stay pending until the test completes them.
    void holdScript(const std::string& script) { m_held.push_back(script); }
    // Every script evaluated, in order; those of them evaluated synchronously.
    const std::vector<std::string>& evaluatedScripts() const { return m_scripts; }
    const std::vector<std::string>& synchronousScripts() const { return m_synchronousScripts; }
    void clearEvaluatedScripts() { m_scripts.clear(); }
    std::size_t pendingEvaluationCount() const { return m_pending.size(); }
    // Completes the oldest pending evaluation; false when none is pending.
    bool completePendingEvaluation(std::optional<base::Json> result, std::optional<wk::Error> error = std::nullopt);
    // Discards the pending completions without running them (this engine may go with them).
    void dropPendingEvaluations();
    // A message of the page's document shown now, from its main frame or another frame; a
    // handler of the main frame only does not hear another frame.
    void postScriptMessage(const std::string& name, base::Json body, bool fromMainFrame = true);
    // The document shown now, as messages name it (a new one at every commit).
    std::string documentID() const { return "document-" + std::to_string(m_document); }
    // Scripts meant for a document that was no longer shown when they came.
    const std::vector<std::string>& scriptsForGoneDocuments() const { return m_scriptsForGoneDocuments; }

    // Panels: the answer is filled when the delegate answers (or drops the completion).
    struct PanelAnswer {
        bool answered { false };
        bool confirmed { false };
        std::optional<std::string> text;
    };
    std::shared_ptr<PanelAnswer> runAlert(const std::string& message);
    std::shared_ptr<PanelAnswer> runConfirm(const std::string& message);
    std::shared_ptr<PanelAnswer> runPrompt(const std::string& prompt, const std::string& defaultText);

    static ScriptedWebEngine* forView(wk::WebView&);

private:
    wk::FrameInfo mainFrame() const;
    std::optional<base::Json> scriptedAnswer(const std::string& script) const;

    wk::WebView& m_owner;
    std::string m_url;
    std::string m_title;
    std::string m_userAgent;
    double m_progress { 0 };
    double m_zoom { 1 };
    bool m_gestures { false };
    bool m_committed { false };
    int m_reloads { 0 };
    int m_stops { 0 };
    std::vector<std::string> m_backForward;
    long m_index { -1 };
    std::vector<Load> m_loadRecords;
    std::vector<std::string> m_loads;
    std::vector<std::string> m_scripts;
    std::vector<std::string> m_synchronousScripts;
    std::vector<wk::UserScript> m_userScripts;
    bool m_userScriptsEnabled { true };
    struct Handler {
        wk::ScriptMessageHandler handler;
        wk::ScriptMessageSource source { wk::ScriptMessageSource::AllFrames };
    };
    std::map<std::string, Handler> m_handlers;
    unsigned m_document { 0 };
    std::vector<std::string> m_scriptsForGoneDocuments;
    std::map<std::string, std::pair<std::optional<base::Json>, std::optional<wk::Error>>> m_answers;
    std::vector<std::string> m_held;
    std::vector<wk::ScriptCompletion> m_pending;
};

class ScriptedWebEngineFactory final : public wk::WebViewEngineFactory {
public:
    std::unique_ptr<wk::WebViewEngine> makeEngine(wk::WebView&, const wk::WebViewConfiguration&) override;
    std::string defaultUserAgent() override { return engineUserAgent(); }
    void removeWebsiteData(const std::set<wk::WebsiteDataType>&, std::chrono::system_clock::time_point since, std::function<void()> completion) override;

    // The user agent the scripted engine's pages report.
    static const std::string& engineUserAgent();

    struct DataRemoval {
        std::set<wk::WebsiteDataType> types;
        std::chrono::system_clock::time_point since;
    };
    // Every removal asked of the engine in this process, in order; tests may clear it.
    static std::vector<DataRemoval>& websiteDataRemovals();

    // Schemes are taken once each, never "http" or "https"; tests start tasks through the
    // handler found here.
    bool registerURLSchemeHandler(const std::string& scheme, std::shared_ptr<wk::URLSchemeHandler>) override;
    static std::shared_ptr<wk::URLSchemeHandler> schemeHandler(const std::string& scheme);
    static std::vector<std::string>& registeredSchemes();

    // Cookies stored in the engine's cookie store, in order; the completion runs on the loop.
    void setCookies(const std::vector<base::HTTPCookie>&, std::function<void()> completion) override;
    static std::vector<base::HTTPCookie>& engineCookies();
    // Removes the cookies of the same name, domain and path from engineCookies().
    void deleteCookies(const std::vector<base::HTTPCookie>&, std::function<void()> completion) override;
    // Every cookie of engineCookies(), whatever the address; the completion runs on the loop.
    void cookiesForURL(const std::string& url, std::function<void(std::vector<base::HTTPCookie>)> completion) override;
};

} // namespace testbackend
