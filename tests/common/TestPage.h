#pragma once

// The test page shared by the unit and the integration tests: the WebKit page with the parts a
// test sets or calls directly.
#include "web/KXWkWebViewController.h"

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class TestPage : public KXWkWebViewController {
public:
    void setNeedOpenPrefixs(std::vector<std::string> prefixes) { m_needOpenPrefixs = std::move(prefixes); }
    void setLeftBarItem(std::shared_ptr<ui::BarButtonItem> item) { chrome().setKxLeftBarItem(std::move(item)); }
    using KXWebViewController::loadAddress;
    using KXWebViewController::startUpLoad;
};

} // namespace testsupport
