#include "ui/ViewController.h"

#include "ui/NavigationController.h"

namespace ui {

ViewController::ViewController() = default;
ViewController::~ViewController() = default;

std::shared_ptr<View> ViewController::view()
{
    if (!m_view) {
        loadView();
        if (!m_view)
            m_view = View::make();
        viewDidLoad();
    }
    return m_view;
}

void ViewController::loadView()
{
    m_view = View::make();
}

void ViewController::setTitle(std::string title)
{
    m_title = std::move(title);
    if (auto* navigation = navigationController())
        navigation->titleDidChange(*this);
}

NavigationController* ViewController::navigationController() const
{
    for (auto* controller = m_parent; controller; controller = controller->parentViewController()) {
        if (auto* navigation = dynamic_cast<NavigationController*>(controller))
            return navigation;
    }
    return nullptr;
}

void ViewController::beginAppearance(bool animated)
{
    view();
    viewWillAppear(animated);
}

void ViewController::endAppearance()
{
    viewDidAppear(false);
}

} // namespace ui
