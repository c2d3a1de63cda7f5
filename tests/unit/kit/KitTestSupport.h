/*
 * Records how code under test answers a scheme task, and hands out no web view. It keeps the
 * request it was built with, the last response, the body built from every data chunk in arrival
 * order, and how the task ended. ends counts didFinish and didFailWithError together, so a test
 * can check that a task ended exactly once.
 */
#pragma once

// Pieces the kit's unit tests share: a scheme task that records what the app answers.
#include "wk/URLSchemeHandler.h"

#include <string>
#include <vector>

namespace unittest {

struct RecordingSchemeTask final : wk::URLSchemeTask {
    explicit RecordingSchemeTask(wk::URLRequest request)
        : m_request(std::move(request))
    {
    }

    const wk::URLRequest& request() const override { return m_request; }
    std::shared_ptr<wk::WebView> webView() const override { return nullptr; }
    void didReceiveResponse(const wk::URLResponse& value) override { response = value; }
    void didReceiveData(const std::vector<std::uint8_t>& data) override { body.insert(body.end(), data.begin(), data.end()); }
    void didFinish() override
    {
        ++ends;
        finished = true;
    }
    void didFailWithError(const wk::Error& value) override
    {
        ++ends;
        error = value;
    }

    std::string bodyText() const { return std::string(body.begin(), body.end()); }

    wk::URLRequest m_request;
    std::optional<wk::URLResponse> response;
    std::vector<std::uint8_t> body;
    bool finished { false };
    std::optional<wk::Error> error;
    int ends { 0 };
};

} // namespace unittest
