#pragma once

// Writes the page bridge's answers: a call of the page's `window.Callback` with the call's
// identifier, the result kind and the JSON text of the result data, each written as a script
// string literal. Answers run on the main queue, whatever thread gives them.
#include "base/Json.h"
#include "wk/WebView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

struct WKMessageHandlerHelper {
    // Where an answer goes: the web view, the page session the call came from and the document
    // that posted it. An answer for a web view that has gone, or that shows another session by
    // now, is dropped here; one that reaches the page after its document has gone (the next
    // page committed in the page's process before the app heard of it) is dropped there.
    struct Origin {
        std::weak_ptr<wk::WebView> webView;
        std::uint64_t session { 0 };
        std::function<std::uint64_t()> currentSession;
        std::string documentID {};
        // Set once a dropped answer of the call has been logged: a call that streams answers
        // gets one line, not one per answer.
        std::shared_ptr<bool> droppedLogged { std::make_shared<bool>(false) };
    };

    static void callbackWithResult(const std::string& result, const base::Json& resultData, const base::Json& identifier, const Origin&);
    // The JSON text of the data; nothing when the data cannot be written as JSON.
    static std::optional<std::string> jsonStringWithData(const base::Json& data);
    // The script of one answer; nothing when the data cannot be written as JSON.
    static std::optional<std::string> answerScript(const std::string& result, const base::Json& resultData, const base::Json& identifier);
    // A text as a script string literal: quoted, with every character the script would read
    // otherwise escaped.
    static std::string scriptLiteral(const std::string& text);
    // Marks the calling thread as the main thread; answers from any other travel to the main
    // queue. Called where messages arrive.
    static void noteMainThread();
};
