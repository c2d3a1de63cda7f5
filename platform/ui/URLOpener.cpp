#include "ui/URLOpener.h"

#include "base/Log.h"
#include "base/RunLoop.h"

#include <cctype>

namespace ui {

namespace {

    class NoURLOpener final : public URLOpener {
    public:
        void openURL(const std::string& url, const base::Json&, Completion completion) override
        {
            base::log("openURL: no opener installed; not opening " + url);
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

std::string URLOpener::schemeOfURL(const std::string& url)
{
    // RFC 3986: a letter, then letters, digits, "+", "-" or ".", up to the first ":".
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0])))
        return {};
    std::string scheme;
    for (size_t i = 0; i < colon; ++i) {
        unsigned char c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return {};
        scheme += static_cast<char>(std::tolower(c));
    }
    return scheme;
}

} // namespace ui
