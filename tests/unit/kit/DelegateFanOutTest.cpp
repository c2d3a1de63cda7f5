// The navigation-delegate fan-out: which delegate answers a policy question, in which order
// events reach the delegates, and that every decision gets exactly one answer.
#include "testing/ScriptedWebEngine.h"
#include "ui/Device.h"
#include "web/kit/WKWebView+ExternalNavigationDelegates.h"

#include <gtest/gtest.h>

namespace {

using testbackend::ScriptedWebEngine;
using Fanout = WKWebView_ExternalNavigationDelegates;

// Drop never calls the handler, and Twice calls it with Cancel and then Allow, so only one of its
// answers must get through.
enum class Answer { Allow,
    Cancel,
    Drop,
    Twice };

// A delegate that implements the policy question or not, answers it as told, and writes what
// it receives into a log shared by all delegates of a case.
struct Follower : wk::NavigationDelegate, wk::NavigationDelegateMethods {
    // By default a follower implements the policy question and answers Allow.
    Follower(std::string name, std::shared_ptr<std::vector<std::string>> log, bool decides = true, Answer answer = Answer::Allow)
        : name(std::move(name))
        , log(std::move(log))
        , decides(decides)
        , answer(answer)
    {
    }

    // This answers yes for every method except the policy question when decides is false, which
    // models a delegate that leaves that method out.
    bool respondsToNavigationMethod(wk::NavigationDelegateMethod method) const override
    {
        return method != wk::NavigationDelegateMethod::DecidePolicyForNavigationAction || decides;
    }
    void decidePolicyForNavigationAction(wk::WebView&, const wk::NavigationAction&, wk::DecisionHandler handler) override
    {
        log->push_back(name + " decides");
        switch (answer) {
        case Answer::Allow:
            handler(wk::NavigationActionPolicy::Allow);
            break;
        case Answer::Cancel:
            handler(wk::NavigationActionPolicy::Cancel);
            break;
        case Answer::Drop:
            break;
        case Answer::Twice:
            handler(wk::NavigationActionPolicy::Cancel);
            handler(wk::NavigationActionPolicy::Allow);
            break;
        }
    }
    void didFinishNavigation(wk::WebView&, const wk::Navigation&) override { log->push_back(name + " finish"); }
    void webViewWebContentProcessDidTerminate(wk::WebView&) override { log->push_back(name + " terminated"); }

    std::string name;
    std::shared_ptr<std::vector<std::string>> log;
    bool decides;
    Answer answer;
};

struct ExtraCase {
    bool decides;
    Answer answer;
};

struct FanOutCase {
    const char* name;
    bool hasMain;
    bool mainDecides;
    Answer mainAnswer;
    std::vector<ExtraCase> extras;
    std::vector<std::string> expectedLog; // the decision, then one finish event
    // This is the single answer the handler given to decidePolicy must receive.
    wk::NavigationActionPolicy expectedPolicy;
};

class DelegateFanOut : public testing::TestWithParam<FanOutCase> { };

TEST_P(DelegateFanOut, OneAnswerPerDecisionAndEventsInOrder)
{
    auto& param = GetParam();
    auto log = std::make_shared<std::vector<std::string>>();
    auto view = wk::WebView::make({ 0, 0, 320, 480 });
    view->loadRequest(wk::URLRequest::withURL("https://example.test/"));
    // Fan-out is switched on before the main and extra delegates are set, because while it is off
    // those calls change nothing.
    Fanout::useExternalNavigationDelegate(*view);

    std::shared_ptr<Follower> main;
    if (param.hasMain) {
        main = std::make_shared<Follower>("main", log, param.mainDecides, param.mainAnswer);
        Fanout::setMainNavigationDelegate(*view, main);
    }
    std::vector<std::shared_ptr<Follower>> extras;
    for (size_t i = 0; i < param.extras.size(); ++i) {
        // Extras are named extra1, extra2 and so on in the order they are added, which is also the
        // order in which the finish events must reach them.
        extras.push_back(std::make_shared<Follower>("extra" + std::to_string(i + 1), log, param.extras[i].decides, param.extras[i].answer));
        Fanout::addExternalNavigationDelegate(*view, extras.back());
    }

    auto* engine = ScriptedWebEngine::forView(*view);
    int answers = 0;
    std::optional<wk::NavigationActionPolicy> policy;
    wk::NavigationAction action;
    action.request = wk::URLRequest::withURL("https://example.test/next");
    // This stands in for the engine asking the policy question. A dropped handler must still
    // answer with the Allow given here: MainDropsTheHandler and ExtraDropsTheHandler expect Allow
    // with exactly one answer.
    wk::WebView::Client::decidePolicy(*view, action, wk::DecisionHandler([&](wk::NavigationActionPolicy answer) {
        ++answers;
        policy = answer;
    },
                                                         wk::NavigationActionPolicy::Allow));
    engine->finishNavigation();

    EXPECT_EQ(answers, 1);
    EXPECT_EQ(policy, param.expectedPolicy);
    EXPECT_EQ(*log, param.expectedLog);
}

// The table expects only the first delegate that implements the policy question to be asked: the
// main one if it does, otherwise the first such extra in the order added, and Allow when none
// does. Finish events go to the main delegate first and then to each extra in order.
INSTANTIATE_TEST_SUITE_P(Delegates, DelegateFanOut, testing::Values(FanOutCase { "MainAnswers", true, true, Answer::Cancel, { { true, Answer::Allow } }, { "main decides", "main finish", "extra1 finish" }, wk::NavigationActionPolicy::Cancel }, FanOutCase { "MainDropsTheHandler", true, true, Answer::Drop, { { true, Answer::Cancel } }, { "main decides", "main finish", "extra1 finish" }, wk::NavigationActionPolicy::Allow }, FanOutCase { "MainAnswersTwice", true, true, Answer::Twice, {}, { "main decides", "main finish" }, wk::NavigationActionPolicy::Cancel }, FanOutCase { "MainOnlyFollowsEventsFirstDecidingExtraAnswers", true, false, Answer::Allow, { { false, Answer::Allow }, { true, Answer::Cancel }, { true, Answer::Allow } }, { "extra2 decides", "main finish", "extra1 finish", "extra2 finish", "extra3 finish" }, wk::NavigationActionPolicy::Cancel }, FanOutCase { "NoMainTwoExtrasBothFinish", false, false, Answer::Allow, { { true, Answer::Cancel }, { true, Answer::Allow } }, { "extra1 decides", "extra1 finish", "extra2 finish" }, wk::NavigationActionPolicy::Cancel }, FanOutCase { "ExtraDropsTheHandler", false, false, Answer::Allow, { { true, Answer::Drop } }, { "extra1 decides", "extra1 finish" }, wk::NavigationActionPolicy::Allow }, FanOutCase { "NobodyDecides", true, false, Answer::Allow, { { false, Answer::Cancel } }, { "main finish", "extra1 finish" }, wk::NavigationActionPolicy::Allow }, FanOutCase { "NoDelegateAtAll", false, false, Answer::Allow, {}, {}, wk::NavigationActionPolicy::Allow }),
    [](const testing::TestParamInfo<FanOutCase>& info) { return std::string(info.param.name); });

class DelegateFanOutSwitch : public testing::Test {
protected:
    std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<wk::WebView> view = wk::WebView::make({ 0, 0, 320, 480 });
    // former is the view's own delegate before fan-out is switched on.
    std::shared_ptr<Follower> former = std::make_shared<Follower>("former", log);

    void SetUp() override
    {
        view->loadRequest(wk::URLRequest::withURL("https://example.test/"));
        view->setNavigationDelegate(former);
    }
    void finish() { ScriptedWebEngine::forView(*view)->finishNavigation(); }
};

TEST_F(DelegateFanOutSwitch, OnOffOnKeepsTheFormerDelegateAsTheOnlyExtra)
{
    Fanout::useExternalNavigationDelegate(*view);
    auto first = Fanout::delegateDispatcher(*view);
    Fanout::useExternalNavigationDelegate(*view); // already on: nothing changes
    EXPECT_EQ(Fanout::delegateDispatcher(*view), first);
    auto extra = std::make_shared<Follower>("extra", log);
    Fanout::addExternalNavigationDelegate(*view, extra);
    // The second add of the same delegate is ignored.
    Fanout::addExternalNavigationDelegate(*view, extra);
    Fanout::setMainNavigationDelegate(*view, extra);
    finish();
    // The main delegate hears the finish first, then the extras in order. Those are former, taken
    // over when fan-out was switched on, and extra, added only once despite two calls; being the
    // main delegate does not stop extra from also getting its call as an extra.
    EXPECT_EQ(*log, (std::vector<std::string> { "extra finish", "former finish", "extra finish" }));

    // Switching off gives the view back its former delegate and forgets both the main delegate and
    // the extras.
    Fanout::unUseExternalNavigationDelegate(*view);
    EXPECT_EQ(view->navigationDelegate(), former);
    EXPECT_FALSE(Fanout::containsExternalNavigationDelegate(*view, former));
    EXPECT_EQ(Fanout::mainNavigationDelegate(*view), nullptr);

    // Switching on again builds a new dispatcher whose only extra is former; the extra added
    // before is not carried over.
    Fanout::useExternalNavigationDelegate(*view);
    auto second = Fanout::delegateDispatcher(*view);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(view->navigationDelegate(), second);
    EXPECT_EQ(second->weakNavigationDelegates(), (std::vector<std::shared_ptr<wk::NavigationDelegate>> { former }));
    EXPECT_EQ(Fanout::mainNavigationDelegate(*view), nullptr);
}

TEST_F(DelegateFanOutSwitch, GoneAndClearedDelegatesReceiveNothing)
{
    Fanout::useExternalNavigationDelegate(*view);
    auto kept = std::make_shared<Follower>("kept", log);
    auto gone = std::make_shared<Follower>("gone", log);
    Fanout::addExternalNavigationDelegate(*view, kept);
    Fanout::addExternalNavigationDelegate(*view, gone);
    // A null delegate is accepted and receives nothing.
    Fanout::addExternalNavigationDelegate(*view, nullptr);
    // Once its only owner drops it, gone is no longer reached, so the dispatcher does not keep it
    // alive.
    gone.reset();
    finish();
    EXPECT_EQ(*log, (std::vector<std::string> { "former finish", "kept finish" }));

    // Clearing also removes former, so nothing receives the next finish.
    Fanout::clearExternalNavigationDelegates(*view);
    EXPECT_TRUE(Fanout::delegateDispatcher(*view)->weakNavigationDelegates().empty());
    log->clear();
    finish();
    EXPECT_TRUE(log->empty());
}

TEST_F(DelegateFanOutSwitch, ProcessEndReachesDelegatesFromSystemNine)
{
    Fanout::useExternalNavigationDelegate(*view);
    auto profile = ui::Device::current();
    profile.systemMajor = 8;
    ui::Device::setCurrent(profile);
    // Below system 9 a terminated content process is not passed on to the delegates.
    wk::WebView::Client::webContentProcessDidTerminate(*view);
    EXPECT_TRUE(log->empty());
    profile.systemMajor = 9;
    ui::Device::setCurrent(profile);
    wk::WebView::Client::webContentProcessDidTerminate(*view);
    EXPECT_EQ(*log, (std::vector<std::string> { "former terminated" }));
}

TEST_F(DelegateFanOutSwitch, OffMeansNoDispatcher)
{
    auto extra = std::make_shared<Follower>("extra", log);
    // With fan-out off, adding a delegate and setting a main one leave no trace, and the view
    // keeps former.
    Fanout::addExternalNavigationDelegate(*view, extra);
    Fanout::setMainNavigationDelegate(*view, extra);
    EXPECT_FALSE(Fanout::isUseExternalDelegate(*view));
    EXPECT_FALSE(Fanout::containsExternalNavigationDelegate(*view, extra));
    EXPECT_EQ(Fanout::mainNavigationDelegate(*view), nullptr);
    EXPECT_EQ(view->navigationDelegate(), former);
}

} // namespace
