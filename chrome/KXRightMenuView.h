#pragma once

// The right side-menu panel over the page. switchMenu opens it when closed and closes it when
// open.
#include "ui/View.h"

#include <memory>

class KXRightMenuView : public ui::View {
public:
    static std::shared_ptr<KXRightMenuView> make(ui::Rect frame = {}) { return std::make_shared<KXRightMenuView>(frame); }
    explicit KXRightMenuView(ui::Rect frame = {});
    const char* className() const override { return "KXRightMenuView"; }

    bool isOpen() const { return m_open; }
    void switchMenu();

private:
    bool m_open { false };
};
