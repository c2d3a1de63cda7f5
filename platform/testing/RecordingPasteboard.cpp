/*
 * Installs a fresh recorder as the general pasteboard. setString keeps the latest text and appends
 * every write, repeats included, to the written list.
 */
#include "testing/RecordingPasteboard.h"

namespace testbackend {

std::shared_ptr<RecordingPasteboard> RecordingPasteboard::install()
{
    auto pasteboard = std::make_shared<RecordingPasteboard>();
    ui::Pasteboard::install(pasteboard);
    return pasteboard;
}

void RecordingPasteboard::setString(const std::string& text)
{
    m_text = text;
    m_written.push_back(text);
}

} // namespace testbackend
