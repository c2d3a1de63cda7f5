#pragma once

// The test backend's pasteboard: keeps the text and records every text put on it.
#include "ui/Pasteboard.h"

#include <memory>
#include <string>
#include <vector>

namespace testbackend {

class RecordingPasteboard final : public ui::Pasteboard {
public:
    // Installs a fresh recorder as the general pasteboard and returns it.
    static std::shared_ptr<RecordingPasteboard> install();

    std::optional<std::string> string() const override { return m_text; }
    void setString(const std::string& text) override;

    const std::vector<std::string>& writtenStrings() const { return m_written; }

private:
    std::optional<std::string> m_text;
    std::vector<std::string> m_written;
};

} // namespace testbackend
