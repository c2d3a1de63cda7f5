#pragma once

// Opening URLs with the desktop: the default application GIO knows for the URL's scheme
// (x-scheme-handler/<scheme> in the MIME-apps lists and .desktop files of the XDG data dirs).
#include "ui/URLOpener.h"

namespace gtkbackend {

class GioURLOpener final : public ui::URLOpener {
public:
    void openURL(const std::string& url, const base::Json& options, Completion) override;
    bool canOpenURL(const std::string& url) override;
};

} // namespace gtkbackend
