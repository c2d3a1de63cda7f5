#pragma once

// The message page: shows the text of a push message.
#include "ui/ViewController.h"

#include <optional>
#include <string>

class KXContentViewController : public ui::ViewController {
public:
    // A nil text stays apart from an empty one.
    const std::optional<std::string>& pushText() const { return m_pushText; }
    void setPushText(std::optional<std::string> text) { m_pushText = std::move(text); }

private:
    std::optional<std::string> m_pushText;
};
