/*
 * Answers whether a delegate implements a method; one without NavigationDelegateMethods counts as
 * implementing every method.
 */
#include "wk/NavigationDelegate.h"

namespace wk {

bool respondsTo(const NavigationDelegate& delegate, NavigationDelegateMethod method)
{
    auto* methods = dynamic_cast<const NavigationDelegateMethods*>(&delegate);
    return !methods || methods->respondsToNavigationMethod(method);
}

} // namespace wk
