/*
 * Holds the general pasteboard in a function-local static that starts as a process-private text
 * holder; install swaps it and returns the old one.
 */
#include "ui/Pasteboard.h"

#include <utility>

namespace ui {

namespace {

    class ProcessPasteboard final : public Pasteboard {
    public:
        std::optional<std::string> string() const override { return m_text; }
        void setString(const std::string& text) override { m_text = text; }

    private:
        std::optional<std::string> m_text;
    };

    std::shared_ptr<Pasteboard>& installed()
    {
        static std::shared_ptr<Pasteboard> pasteboard = std::make_shared<ProcessPasteboard>();
        return pasteboard;
    }

} // namespace

Pasteboard& Pasteboard::general()
{
    return *installed();
}

std::shared_ptr<Pasteboard> Pasteboard::install(std::shared_ptr<Pasteboard> pasteboard)
{
    // A null argument puts a fresh, empty process-private pasteboard in place, so general() has
    // one to return.
    return std::exchange(installed(), pasteboard ? std::move(pasteboard) : std::make_shared<ProcessPasteboard>());
}

} // namespace ui
