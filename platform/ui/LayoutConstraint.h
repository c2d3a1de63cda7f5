#pragma once

// Layout pins: a small constraint builder that pins a view's edges and size to its superview.
//
//     auto made = webView->makeConstraints([](ui::ConstraintMaker& make) {
//         make.top().left().right().equalToSuperview();
//         make.bottom().equalToSuperview().offset(-44);
//     });
//     // made: top, left, right, bottom, in declaration order; made.back() is the bottom pin.
//
// An edge pin places that edge at the superview's same edge plus the constant (a negative
// bottom constant lifts the bottom edge); a height or width pin sets that size to the constant.
// With both edges of an axis pinned the size follows the superview; with one edge and the size,
// the other edge follows; with one edge alone the size is kept. A new constant asks the
// superview for a layout pass (inside an animation block, the move is animated).
#include <memory>
#include <vector>

namespace ui {

class View;

class LayoutConstraint {
public:
    enum class Attribute { Top,
        Left,
        Bottom,
        Right,
        Width,
        Height,
        CenterX,
        CenterY };

    LayoutConstraint(View& view, Attribute attribute, double constant);

    Attribute attribute() const { return m_attribute; }
    double constant() const { return m_constant; }
    void setConstant(double);
    bool isActive() const { return m_active; }
    void setActive(bool);
    View* firstItem() const { return m_view; }

private:
    View* m_view;
    Attribute m_attribute;
    double m_constant;
    bool m_active { true };
};

// Collects pins while a makeConstraints block runs. Attributes named before an equalTo... call
// make one constraint each, in the order named.
class ConstraintMaker {
public:
    explicit ConstraintMaker(View& view)
        : m_view(view)
    {
    }

    ConstraintMaker& top() { return add(LayoutConstraint::Attribute::Top); }
    ConstraintMaker& left() { return add(LayoutConstraint::Attribute::Left); }
    ConstraintMaker& bottom() { return add(LayoutConstraint::Attribute::Bottom); }
    ConstraintMaker& right() { return add(LayoutConstraint::Attribute::Right); }
    ConstraintMaker& width() { return add(LayoutConstraint::Attribute::Width); }
    ConstraintMaker& height() { return add(LayoutConstraint::Attribute::Height); }
    ConstraintMaker& centerX() { return add(LayoutConstraint::Attribute::CenterX); }
    ConstraintMaker& centerY() { return add(LayoutConstraint::Attribute::CenterY); }
    ConstraintMaker& edges() { return top().left().bottom().right(); }

    // Ends the pending attributes as pins to the superview (constant 0 until offset()).
    ConstraintMaker& equalToSuperview();
    // Ends the pending size attributes as that fixed size.
    ConstraintMaker& equalTo(double value);
    // Sets the constant of the pins the last equalTo... call made.
    ConstraintMaker& offset(double value);

    // The pins made so far, in declaration order.
    std::vector<std::shared_ptr<LayoutConstraint>> take();

private:
    ConstraintMaker& add(LayoutConstraint::Attribute attribute)
    {
        m_pending.push_back(attribute);
        return *this;
    }

    View& m_view;
    std::vector<LayoutConstraint::Attribute> m_pending;
    std::vector<std::shared_ptr<LayoutConstraint>> m_made;
    size_t m_lastGroupStart { 0 };
};

} // namespace ui
