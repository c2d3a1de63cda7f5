#include "testing/RecordingURLOpener.h"

#include "base/RunLoop.h"
#include "base/URL.h"

namespace testbackend {

std::shared_ptr<RecordingURLOpener> RecordingURLOpener::install()
{
    auto opener = std::make_shared<RecordingURLOpener>();
    ui::URLOpener::install(opener);
    return opener;
}

void RecordingURLOpener::openURL(const std::string& url, const base::Json&, Completion completion)
{
    // Like the system, an opening hands the URL over whatever the outcome; the completion says
    // whether a handler took it.
    m_opened.push_back(url);
    bool handled = m_handled.count(base::URL::schemeOf(url)) > 0;
    if (completion)
        base::MainQueue::async([completion, handled] { completion(handled); });
}

bool RecordingURLOpener::canOpenURL(const std::string& url)
{
    m_queries.push_back(url);
    return m_handled.count(base::URL::schemeOf(url)) > 0;
}

void RecordingURLOpener::clear()
{
    m_opened.clear();
    m_queries.clear();
}

} // namespace testbackend
