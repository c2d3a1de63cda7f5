#pragma once

// The test page shared by the unit and the integration tests: the WebKit page with the parts a
// test sets or calls directly.
#include "web/KXWkWebViewController.h"

#include <memory>
#include <utility>

namespace testsupport {

class TestPage : public KXWkWebViewController {
public:
    void setLeftBarItem(std::shared_ptr<ui::BarButtonItem> item) { chrome().setKxLeftBarItem(std::move(item)); }
    using KXWebViewController::loadAddress;
    using KXWebViewController::startUpLoad;
};

} // namespace testsupport
