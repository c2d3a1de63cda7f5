#pragma once

// What a web view is made with.
#include "wk/UserContentController.h"
#include <memory>

namespace wk {

struct WebViewConfiguration {
    bool allowsInlineMediaPlayback { false };
    bool allowsPictureInPictureMediaPlayback { false };
    // Never null: the default controller carries no script.
    std::shared_ptr<UserContentController> userContentController { UserContentController::make() };
};

} // namespace wk
