// The registration of the action table's handlers by name, once for every page that serves them:
// a name sent to such a page runs the chrome's handler of that row.
#include "web/KXWebPage.h"

const bool KXWebPage::s_handlersResolve = actionVocabulary().registerHandlersOn<KXWebPage>([](KXWebPage& page) -> KXPageChrome& { return page.chrome(); });

KXWebPage::KXWebPage(KXPageChrome::Differences differences)
    : KXChromePage<ui::ViewController>(this, differences)
{
}

const ActionVocabulary<KXPageChrome>& KXWebPage::actionVocabulary()
{
    // The address after "@systemBrowser|" is the chrome's to read (its Differences); a name
    // reaches a handler alike on every page.
    static const ActionVocabulary<KXPageChrome> vocabulary { KXPageChrome::actionTable(), systemBrowserAddressAsWritten };
    return vocabulary;
}

bool KXWebPage::actionHandlersResolve()
{
    return s_handlersResolve;
}
