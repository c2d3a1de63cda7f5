/*
 * Keeps the one process-wide opener behind URLOpener::shared. It starts as a fallback that logs
 * and refuses every URL; install replaces it, and installing null puts the fallback back.
 */
#include "ui/URLOpener.h"

#include "base/Log.h"
#include "base/RunLoop.h"

namespace ui {

namespace {

    class NoURLOpener final : public URLOpener {
    public:
        void openURL(const std::string& url, const base::Json&, Completion completion) override
        {
            base::log("openURL: no opener installed; not opening " + url);
            // The completion still runs, later, on the main queue, with false.
            if (completion)
                base::MainQueue::async([completion] { completion(false); });
        }
        bool canOpenURL(const std::string&) override { return false; }
    };

    std::shared_ptr<URLOpener>& slot()
    {
        static std::shared_ptr<URLOpener> opener = std::make_shared<NoURLOpener>();
        return opener;
    }

} // namespace

URLOpener& URLOpener::shared()
{
    return *slot();
}

void URLOpener::install(std::shared_ptr<URLOpener> opener)
{
    slot() = opener ? std::move(opener) : std::make_shared<NoURLOpener>();
}

} // namespace ui
