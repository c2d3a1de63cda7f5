#include "ui/LayoutConstraint.h"

#include "ui/Animator.h"
#include "ui/View.h"

namespace ui {

LayoutConstraint::LayoutConstraint(View& view, Attribute attribute, double constant)
    : m_view(&view)
    , m_attribute(attribute)
    , m_constant(constant)
{
}

static void relayout(View& view)
{
    auto parent = view.superview();
    if (!parent)
        return;
    parent->setNeedsLayout();
    // Inside an animation block the new place animates even without an explicit layout pass.
    if (View::isCapturingAnimation())
        Animator::deferLayout(*parent);
}

void LayoutConstraint::setConstant(double constant)
{
    if (constant == m_constant)
        return;
    m_constant = constant;
    relayout(*m_view);
}

void LayoutConstraint::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    relayout(*m_view);
}

static bool isSize(LayoutConstraint::Attribute attribute)
{
    return attribute == LayoutConstraint::Attribute::Width || attribute == LayoutConstraint::Attribute::Height;
}

ConstraintMaker& ConstraintMaker::equalToSuperview()
{
    m_lastGroupStart = m_made.size();
    for (auto attribute : m_pending)
        m_made.push_back(std::make_shared<LayoutConstraint>(m_view, attribute, 0));
    m_pending.clear();
    return *this;
}

ConstraintMaker& ConstraintMaker::equalTo(double value)
{
    m_lastGroupStart = m_made.size();
    for (auto attribute : m_pending)
        m_made.push_back(std::make_shared<LayoutConstraint>(m_view, attribute, value));
    m_pending.clear();
    return *this;
}

ConstraintMaker& ConstraintMaker::offset(double value)
{
    for (size_t i = m_lastGroupStart; i < m_made.size(); ++i) {
        // A size pin's offset adds to its size; an edge pin's moves the edge.
        auto& constraint = m_made[i];
        *constraint = LayoutConstraint(m_view, constraint->attribute(), isSize(constraint->attribute()) ? constraint->constant() + value : value);
    }
    return *this;
}

std::vector<std::shared_ptr<LayoutConstraint>> ConstraintMaker::take()
{
    // Attributes named without an equalTo... call pin to the superview.
    if (!m_pending.empty())
        equalToSuperview();
    return std::move(m_made);
}

} // namespace ui
