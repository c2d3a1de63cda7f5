#pragma once

// The left side-menu panel over the page. switchMenu opens it when closed and closes it when
// open.
#include "ui/View.h"

#include <memory>

class PQMLateralSpreadsMenu : public ui::View {
public:
    static std::shared_ptr<PQMLateralSpreadsMenu> make(ui::Rect frame = {}) { return std::make_shared<PQMLateralSpreadsMenu>(frame); }
    explicit PQMLateralSpreadsMenu(ui::Rect frame = {});
    const char* className() const override { return "PQMLateralSpreadsMenu"; }

    bool isOpen() const { return m_open; }
    void switchMenu();

private:
    bool m_open { false };
};
