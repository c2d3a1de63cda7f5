// Pointer routing through the window: web content, chrome, plain views; buttons and bar items
// sending named actions; long press and tap recognisers on the manual clock.
#include "UiTestSupport.h"

#include "ui/Button.h"
#include "ui/GestureRecognizer.h"
#include "ui/Runtime.h"
#include "ui/Toolbar.h"
#include "ui/Window.h"

#include <numbers>

using namespace ui;
using uitest::UiTest;

namespace {

// A page-like target with named actions reached through the runtime.
class Page : public Object, public GestureRecognizerDelegate {
public:
    // Each named action handler appends its action name and sender here in call order, so tests
    // can check both what was sent and by which object.
    std::vector<std::pair<std::string, Object*>> received;
    // The recogniser's state at each longPressed: call, read inside the handler, so the sequence
    // shows every transition the action reported.
    std::vector<GestureRecognizer::State> longPressStates;
    // The press location converted into locationView's coordinates at the latest longPressed:
    // call.
    Point lastLocation;
    // Passed to locationInView as it stands; it stays null unless a test sets it.
    const View* locationView { nullptr };
    // Returned by the simultaneous-recognition delegate method;
    // DelegateDecidesSimultaneousRecognition sets it per pass.
    bool simultaneous { true };

    bool shouldRecognizeSimultaneouslyWithGestureRecognizer(GestureRecognizer&, GestureRecognizer&) override { return simultaneous; }

    static void registerActions()
    {
        // SetUp calls this before every test, but the runtime's action table persists across
        // tests, so the flag makes registration happen once per process.
        static bool done = false;
        if (done)
            return;
        done = true;
        // Only Page targets are accepted, which is what lets each handler below static_cast the
        // target to Page.
        auto accepts = [](Object& o) { return dynamic_cast<Page*>(&o) != nullptr; };
        for (const char* name : { "mainButtonClicked:", "refreshButtonClicked:", "tapped:" }) {
            // Capturing name by value copies a pointer to a string literal, which has static
            // storage, so it stays valid after the loop.
            Runtime::registerAction(name, accepts, [name](Object& target, Object* sender) { static_cast<Page&>(target).received.emplace_back(name, sender); });
        }
        Runtime::registerAction("longPressed:", accepts, [](Object& target, Object* sender) {
            auto& page = static_cast<Page&>(target);
            // The sender of longPressed: is taken to be the recogniser itself, so its state and
            // location can be read.
            auto* recognizer = static_cast<GestureRecognizer*>(sender);
            page.longPressStates.push_back(recognizer->state());
            page.lastLocation = recognizer->locationInView(page.locationView);
        });
    }
};

class Touches : public UiTest {
protected:
    void SetUp() override
    {
        // The base SetUp installs the fresh manual run loop that loop->advance drives below.
        UiTest::SetUp();
        Page::registerActions();
        page = std::make_shared<Page>();
        // Layout in window points: the web content spans y 64 to 623 (64 + 559) and the toolbar y
        // 623 to 667, filling the 667-high window.
        window = Window::make({ 0, 0, 375, 667 });
        root = View::make({ 0, 0, 375, 667 });
        window->addSubview(root);
        web = std::make_shared<uitest::ContentView>(Rect { 0, 64, 375, 559 });
        root->addSubview(web);
        toolbar = Toolbar::make({ 0, 623, 375, 44 });
        root->addSubview(toolbar);
        // Sends mainButtonClicked: to page, so a tap on the button lands in page->received with
        // the button as sender.
        button = ButtonFactory::makeButton({ .frame = { 0, 0, 55, 55 }, .title = "Home", .titleFont = Font::systemFont(10), .spacing = 2, .target = page, .action = "mainButtonClicked:" });
        button->setTag(0);
        // Item 0 is the button, item 1 a flexible space and item 2 the refresh item; tests index
        // items() by these positions.
        toolbar->setItems({ BarButtonItem::makeWithCustomView(button), BarButtonItem::flexibleSpace(page),
                              BarButtonItem::makeWithSystemItem(BarButtonItem::SystemItem::Refresh, page, "refreshButtonClicked:") },
            true);
        // Gives whatever setItems scheduled 0.3 s on the manual clock before the test body runs.
        loop->advance(0.3);
    }

    // The view's bounds centre in window coordinates, the space that handlePointer expects.
    Point centreOf(const View& view) { return view.convertToWindow(view.bounds().center()); }
    // Returns only whether the Began was taken; the Ended result is ignored.
    bool tap(Point p) { return uitest::tap(*window, p); }

    std::shared_ptr<Page> page;
    std::shared_ptr<Window> window;
    std::shared_ptr<View> root;
    std::shared_ptr<View> web;
    std::shared_ptr<Toolbar> toolbar;
    std::shared_ptr<Button> button;
};

TEST_F(Touches, WindowTakesOnlyChrome)
{
    struct Case {
        const char* what;
        Point point;
        bool taken;
    };
    window->makeKeyAndVisible();
    // A plain view over y 20 to 64, above the web content, so a point in it hits neither web
    // content nor chrome.
    auto plain = View::make({ 0, 20, 375, 44 });
    root->addSubview(plain);
    // (100, 300) lies in the web view (y 64 to 623), (187, 640) in the toolbar's 623 to 667 band
    // between items, and x 500 is past the 375-wide window.
    for (auto& c : { Case { "web content", { 100, 300 }, false }, Case { "plain view", { 100, 30 }, false },
             Case { "tool bar button", centreOf(*button), true }, Case { "tool bar between items", { 187, 640 }, true },
             Case { "outside every view", { 500, 500 }, false } }) {
        // The case name is streamed so a failure says which point went wrong.
        EXPECT_EQ(tap(c.point), c.taken) << c.what;
    }
}

TEST_F(Touches, ButtonsAndItemsSendNamedActionsWithTheirSender)
{
    tap(centreOf(*button));
    ASSERT_EQ(page->received.size(), 1u);
    EXPECT_EQ(page->received[0].first, "mainButtonClicked:");
    // A custom-view button reports itself, not its bar item, as the sender.
    EXPECT_EQ(page->received[0].second, button.get());

    // Index 2 is the refresh item; index 1 is the flexible space.
    auto refresh = toolbar->items()[2];
    tap(centreOf(*refresh->barView()));
    ASSERT_EQ(page->received.size(), 2u);
    // A system item sends with the item as sender, not its bar view.
    EXPECT_EQ(page->received[1], std::make_pair(std::string("refreshButtonClicked:"), static_cast<Object*>(refresh.get())));

    refresh->setEnabled(false);
    tap(centreOf(*refresh->barView()));
    EXPECT_EQ(page->received.size(), 2u) << "a disabled item sends nothing";

    // Released outside the button: no touch-up-inside.
    window->handlePointer(TouchPhase::Began, centreOf(*button));
    // (300, 300) lies in the web content, well outside the 55 by 55 button, so the release does
    // not count as inside.
    window->handlePointer(TouchPhase::Ended, { 300, 300 });
    EXPECT_EQ(page->received.size(), 2u);
}

TEST_F(Touches, LongPressBeginsAfterHalfASecondOnTheClock)
{
    auto press = LongPressGestureRecognizer::make(page, "longPressed:");
    // The delegate answers true for simultaneous recognition because page->simultaneous defaults
    // to true.
    press->setDelegate(page);
    web->addGestureRecognizer(press);
    page->locationView = web.get();
    // Began is not owned by the window: the recogniser has not yet recognised, so the content
    // keeps the event.
    EXPECT_FALSE(window->handlePointer(TouchPhase::Began, { 100, 300 })) << "the web content still gets the press";
    // 0.49 s is just under the press duration, so nothing has fired yet; the next 0.02 s carries
    // it past.
    loop->advance(0.49);
    EXPECT_TRUE(page->longPressStates.empty());
    loop->advance(0.02);
    ASSERT_EQ(page->longPressStates.size(), 1u);
    EXPECT_EQ(page->longPressStates[0], GestureRecognizer::State::Began);
    // Pins the enum's underlying value, which the name table in SequencesOverWebContent indexes
    // by.
    EXPECT_EQ(static_cast<int>(page->longPressStates[0]), 1);
    // The window point (100, 300) minus the web view's origin (0, 64) gives (100, 236).
    EXPECT_EQ(page->lastLocation, (Point { 100, 236 })) << "in the web view's coordinates";
    // A 2 by 1 point move after recognition reports Changed; the release then reports Ended.
    window->handlePointer(TouchPhase::Moved, { 102, 301 });
    window->handlePointer(TouchPhase::Ended, { 102, 301 });
    EXPECT_EQ(page->longPressStates, (std::vector { GestureRecognizer::State::Began, GestureRecognizer::State::Changed, GestureRecognizer::State::Ended }));
    // After Ended the recogniser is back in Possible, ready for the next press.
    EXPECT_EQ(press->state(), GestureRecognizer::State::Possible);
}

TEST_F(Touches, ShortOrMovingPressIsNoLongPress)
{
    auto press = LongPressGestureRecognizer::make(page, "longPressed:");
    web->addGestureRecognizer(press);
    window->handlePointer(TouchPhase::Began, { 100, 300 });
    // Released after 0.3 s, before the press duration, so no Began; the 1 s wait checks nothing
    // fires late.
    loop->advance(0.3);
    window->handlePointer(TouchPhase::Ended, { 100, 300 });
    loop->advance(1);
    window->handlePointer(TouchPhase::Began, { 100, 300 });
    // A 30-point move before the duration elapses stops the press, so holding for 1 s afterwards
    // still reports nothing.
    window->handlePointer(TouchPhase::Moved, { 100, 330 });
    loop->advance(1);
    window->handlePointer(TouchPhase::Ended, { 100, 330 });
    EXPECT_TRUE(page->longPressStates.empty());
}

TEST_F(Touches, DelegateDecidesSimultaneousRecognition)
{
    // Each pass adds fresh recognisers and removes them at the end, so passes do not see each
    // other's recognisers.
    for (bool simultaneous : { true, false }) {
        page->simultaneous = simultaneous;
        page->longPressStates.clear();
        auto press = LongPressGestureRecognizer::make(page, "longPressed:");
        // Only the inner press has page as delegate, so page->simultaneous decides whether it may
        // recognise alongside the outer one.
        press->setDelegate(page);
        web->addGestureRecognizer(press);
        auto outer = LongPressGestureRecognizer::make(page, "longPressed:");
        // The outer press needs 0.3 s, less than the inner one's 0.5 s seen above, so it begins
        // first during the 0.6 s wait.
        outer->setMinimumPressDuration(0.3);
        root->addGestureRecognizer(outer);
        window->handlePointer(TouchPhase::Began, { 100, 300 });
        loop->advance(0.6);
        window->handlePointer(TouchPhase::Ended, { 100, 300 });
        // The outer one begins first; the inner one only if both may recognise together.
        size_t began = std::count(page->longPressStates.begin(), page->longPressStates.end(), GestureRecognizer::State::Began);
        // Both presses report to the same page, so two Began states mean both recognised and one
        // means the inner was held back.
        EXPECT_EQ(began, simultaneous ? 2u : 1u) << simultaneous;
        web->removeGestureRecognizer(*press);
        root->removeGestureRecognizer(*outer);
    }
}

TEST_F(Touches, TapRecognizerEndsOnRelease)
{
    auto tapRecognizer = TapGestureRecognizer::make(page, "tapped:");
    root->addGestureRecognizer(tapRecognizer);
    tap({ 100, 300 });
    ASSERT_EQ(page->received.size(), 1u);
    EXPECT_EQ(page->received[0].first, "tapped:");
    window->handlePointer(TouchPhase::Began, { 100, 300 });
    // A 60-point drag between press and release, so the tap recogniser does not send on release.
    window->handlePointer(TouchPhase::Moved, { 160, 300 });
    window->handlePointer(TouchPhase::Ended, { 160, 300 });
    EXPECT_EQ(page->received.size(), 1u) << "a drag is no tap";
}

TEST_F(Touches, ToolbarSpreadsItemsWithFlexibleSpaces)
{
    // Each custom view is 55 wide; the fixture's items are replaced by these five.
    auto makeButton = [&] { return BarButtonItem::makeWithCustomView(Button::make({ 0, 0, 55, 55 })); };
    toolbar->setItems({ makeButton(), BarButtonItem::flexibleSpace(), makeButton(), BarButtonItem::flexibleSpace(), makeButton() });
    auto frames = toolbar->itemFrames();
    ASSERT_EQ(frames.size(), 5u);
    // The first item starts at the toolbar margin and the last ends at the width less the margin.
    EXPECT_EQ(frames[0].x(), Toolbar::margin);
    EXPECT_DOUBLE_EQ(frames[4].maxX(), 375 - Toolbar::margin);
    // The two flexible spaces share the free width equally, which centres the middle item at 375 /
    // 2 = 187.5.
    EXPECT_DOUBLE_EQ(frames[1].width(), frames[3].width());
    EXPECT_DOUBLE_EQ(frames[2].midX(), 187.5);
    // The custom view is given the frame the toolbar computed for its item.
    EXPECT_EQ(toolbar->items()[2]->customView()->frame(), frames[2]);
}

} // namespace

namespace {

TEST_F(Touches, SwipesAndEdgePansByDirection)
{
    auto swipe = SwipeGestureRecognizer::make(page, "tapped:");
    // The swipe is on root and receives sequences that hit the web view; the edge pan is on the
    // web view.
    swipe->setDirection(SwipeGestureRecognizer::Left);
    root->addGestureRecognizer(swipe);
    auto back = ScreenEdgePanGestureRecognizer::make(page, "mainButtonClicked:");
    back->setEdges(ScreenEdgePanGestureRecognizer::EdgeLeft);
    web->addGestureRecognizer(back);
    struct Case {
        const char* what;
        Point from, to;
        std::vector<std::string> expected;
    };
    // Left swipe: dx -100 with 5 points of drift sends one action; a rightward swipe sends none;
    // the edge pan from x 5 reports three times, Began, Changed and Ended.
    for (auto& c : { Case { "left swipe", { 300, 300 }, { 200, 305 }, { "tapped:" } }, Case { "right swipe", { 100, 300 }, { 200, 300 }, {} },
             Case { "edge pan from the left", { 5, 300 }, { 120, 300 }, { "mainButtonClicked:", "mainButtonClicked:", "mainButtonClicked:" } } }) {
        page->received.clear();
        window->handlePointer(TouchPhase::Began, c.from);
        // The midpoint gives each gesture an intermediate move before the last one.
        window->handlePointer(TouchPhase::Moved, { (c.from.x + c.to.x) / 2, (c.from.y + c.to.y) / 2 });
        window->handlePointer(TouchPhase::Moved, c.to);
        window->handlePointer(TouchPhase::Ended, c.to);
        std::vector<std::string> names;
        // Only the names are compared; senders are ignored here.
        for (auto& [name, sender] : page->received)
            names.push_back(name);
        EXPECT_EQ(names, c.expected) << c.what;
    }
}

class SkippingDelegate : public GestureRecognizerDelegate {
public:
    // Refuses any touch whose hit view is the one named in skipped; a null skipped would let every
    // touch through that has a hit view.
    bool shouldReceiveTouch(GestureRecognizer&, const Touch& touch) override { return touch.view != skipped; }
    View* skipped { nullptr };
};

TEST_F(Touches, DelegateCanKeepATouchFromARecognizer)
{
    auto tapRecognizer = TapGestureRecognizer::make(page, "tapped:");
    auto delegate = std::make_shared<SkippingDelegate>();
    // The tap recogniser sits on root, so it would otherwise receive touches that hit the web view
    // too.
    delegate->skipped = web.get();
    tapRecognizer->setDelegate(delegate);
    root->addGestureRecognizer(tapRecognizer);
    tap({ 100, 300 });
    EXPECT_TRUE(page->received.empty());
    // (100, 30) lies above the web view, which starts at y 64, so it hits root and the tap goes
    // through.
    tap({ 100, 30 });
    EXPECT_EQ(page->received.size(), 1u);
}

} // namespace

namespace {

TEST_F(Touches, HitTestingFollowsTransforms)
{
    // A portrait-shaped overlay turned upright in a landscape window, with a button near its
    // own top-left corner.
    auto landscape = Window::make({ 0, 0, 667, 375 });
    // The portrait-sized overlay, rotated a quarter turn about its centre, exactly covers the 667
    // by 375 window.
    auto overlay = View::make({ 0, 0, 375, 667 });
    overlay->setTransform(AffineTransform::rotation(std::numbers::pi / 2));
    // Centring on (333.5, 187.5), the window's own centre, aligns the rotated overlay with the
    // window.
    overlay->setCenter({ 333.5, 187.5 });
    landscape->addSubview(overlay);
    auto corner = Button::make({ 0, 0, 40, 40 });
    corner->addTarget(page, "tapped:", ControlEventTouchUpInside);
    overlay->addSubview(corner);
    // The overlay's top-left corner lands at the window's top-right after a quarter turn.
    Point p = corner->convertToWindow({ 20, 20 });
    EXPECT_NEAR(p.x, 667 - 20, 1e-9);
    EXPECT_NEAR(p.y, 20, 1e-9);
    EXPECT_TRUE(landscape->handlePointer(TouchPhase::Began, p));
    landscape->handlePointer(TouchPhase::Ended, p);
    EXPECT_EQ(page->received.size(), 1u);
    // Window (20, 20) maps back to overlay point (20, 647), its bottom-left corner, where no
    // button is.
    EXPECT_FALSE(landscape->handlePointer(TouchPhase::Began, { 20, 20 })) << "the overlay's far corner is plain view";
    landscape->handlePointer(TouchPhase::Ended, { 20, 20 });
}

} // namespace

#include "ui/TableView.h"

namespace {

// Serves titles as rows and records selections; it is both data source and delegate of the table.
class MenuRows : public TableViewDataSource, public TableViewDelegate {
public:
    long numberOfRowsInSection(TableView&, long) override { return static_cast<long>(titles.size()); }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, const IndexPath& path) override
    {
        // Cells come from the factory registered under this identifier or from the reuse pool.
        auto cell = table.dequeueReusableCellWithIdentifier("PQMMenuCell");
        cell->textLabel()->setText(titles[static_cast<size_t>(path.row)]);
        return cell;
    }
    void didSelectRowAtIndexPath(TableView& table, const IndexPath& path) override
    {
        chosen.push_back(path.row);
        // Deselecting at once is why no selected row remains after the tap.
        table.deselectRowAtIndexPath(path, true);
    }
    std::vector<std::string> titles;
    std::vector<long> chosen;
};

TEST_F(Touches, TableSelectsTheTappedRowAndScrollsByDragging)
{
    auto rows = std::make_shared<MenuRows>();
    for (int i = 0; i < 20; ++i)
        rows->titles.push_back("row " + std::to_string(i));
    // The table spans window y 64 to 504; rows are 44 high, so row 3 starts at 3 * 44 = 132.
    auto table = TableView::make({ 0, 64, 200, 440 });
    int made = 0;
    // Counts cells the factory creates, to tell new cells from reused ones.
    table->registerCellFactory("PQMMenuCell", [&] {
        ++made;
        return std::make_shared<TableViewCell>("PQMMenuCell");
    });
    table->setDataSource(rows);
    table->setDelegate(rows);
    table->setTableFooterView(View::make());
    root->addSubview(table);
    table->reloadData();
    EXPECT_EQ(table->numberOfRowsInSection(0), 20);
    EXPECT_EQ(table->cellForRowAtIndexPath({ 0, 3 })->textLabel()->text(), "row 3");
    EXPECT_EQ(table->rectForRowAtIndexPath({ 0, 3 }), Rect(0, 132, 200, 44));

    // Window y 118 is table y 54, inside row 1 (44 to 88).
    EXPECT_TRUE(tap({ 50, 64 + 44 + 10 }));
    EXPECT_EQ(rows->chosen, std::vector<long> { 1 });
    EXPECT_FALSE(table->indexPathForSelectedRow());

    window->handlePointer(TouchPhase::Began, { 50, 400 });
    window->handlePointer(TouchPhase::Moved, { 50, 300 });
    window->handlePointer(TouchPhase::Ended, { 50, 300 });
    // A 100-point upward drag moves the content offset down by 100.
    EXPECT_EQ(table->contentOffset().y, 100);
    EXPECT_EQ(rows->chosen.size(), 1u) << "a drag selects nothing";
    // Row 3's frame y is 132 - 100 = 32 once the content is scrolled by 100.
    EXPECT_EQ(table->cellForRowAtIndexPath({ 0, 3 })->frame().y(), 32);

    const int madeBeforeReload = made;
    // 440 / 44 = 10 rows fit, so fewer than the 20 rows should have cells.
    EXPECT_LT(made, 20) << "only the rows in view have cells";
    table->reloadData();
    // A reload must take cells from the pool rather than the factory.
    EXPECT_EQ(made, madeBeforeReload) << "cells are reused";
}

} // namespace

namespace {

// What the backend hears: each sequence over web content that a recogniser took from it.
class RecordingHost : public WindowHost {
public:
    // Counts calls; each case expects at most one per sequence.
    void pointerSequenceTakenFromContent(Window&) override { ++taken; }
    int taken { 0 };
};

// Lets its pan begin only on a move mostly downwards, as a pull from the top of a page does.
class PullDelegate : public GestureRecognizerDelegate {
public:
    bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override
    {
        // Translation from where the pan started; for example (1, 100) passes but (-60, 3) and (0,
        // -30) do not.
        auto t = static_cast<PanGestureRecognizer&>(recognizer).translationInView(nullptr);
        return t.y > 0 && t.y > std::abs(t.x);
    }
};

// The recognisers the chrome puts over a page: a long press and an edge pan on the web view, a
// pull on it, a side-menu swipe on the view it lies in. Each sequence shows which of them
// recognise (the actions they send), who owns each event, and whether the content lost the
// sequence.
TEST_F(Touches, SequencesOverWebContent)
{
    // One pointer event and what the window should report after it.
    struct Step {
        TouchPhase phase;
        Point point;
        bool owned; // the window keeps the event from the content
        bool moveMayRecognize; // a swipe or pan may still recognise after it
        double after { 0 }; // seconds that pass on the clock after the step
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<std::string> actions;
        int taken;
    };
    using P = TouchPhase;
    // Holds under 0.5 s never report a long press; a 0.6 s hold does, and the window owns every
    // event after it. The slow drag's 0.5 s pause leaves no recogniser that can still recognise a
    // move.
    const Case cases[] = {
        { "click", { { P::Began, { 100, 300 }, false, true, 0.1 }, { P::Ended, { 100, 300 }, false, false } }, {}, 0 },
        { "click with a jitter", { { P::Began, { 100, 300 }, false, true, 0.05 }, { P::Moved, { 103, 303 }, false, true }, { P::Ended, { 103, 303 }, false, false } }, {}, 0 },
        { "press held still", { { P::Began, { 100, 300 }, false, true, 0.6 }, { P::Ended, { 100, 300 }, true, false } },
            { "longPress:Began", "longPress:Ended" }, 1 },
        { "press held, then moved", { { P::Began, { 100, 300 }, false, true, 0.6 }, { P::Moved, { 100, 340 }, true, false }, { P::Ended, { 100, 340 }, true, false } },
            { "longPress:Began", "longPress:Changed", "longPress:Ended" }, 1 },
        { "held press cancelled by a broken grab", { { P::Began, { 100, 300 }, false, true, 0.6 }, { P::Cancelled, {}, true, false } },
            { "longPress:Began", "longPress:Cancelled" }, 1 },
        { "swipe to the left", { { P::Began, { 300, 300 }, false, true, 0.05 }, { P::Moved, { 260, 302 }, false, true, 0.05 }, { P::Moved, { 200, 303 }, true, false }, { P::Ended, { 200, 303 }, true, false } },
            { "swipe:Ended" }, 1 },
        { "pull down from the top", { { P::Began, { 200, 100 }, false, true, 0.05 }, { P::Moved, { 200, 130 }, true, false }, { P::Moved, { 201, 200 }, true, false }, { P::Ended, { 201, 200 }, true, false } },
            { "pull:Began", "pull:Changed", "pull:Ended" }, 1 },
        { "edge pan from the left", { { P::Began, { 5, 300 }, false, true, 0.05 }, { P::Moved, { 30, 301 }, true, false }, { P::Moved, { 120, 302 }, true, false }, { P::Ended, { 120, 302 }, true, false } },
            { "edge:Began", "edge:Changed", "edge:Ended" }, 1 },
        { "slow drag that no recogniser wants", { { P::Began, { 200, 400 }, false, true, 0.1 }, { P::Moved, { 180, 390 }, false, true, 0.5 }, { P::Moved, { 100, 380 }, false, false }, { P::Ended, { 100, 380 }, false, false } },
            {}, 0 },
    };

    // The host hears each sequence taken from the content; it is uninstalled at the end, and with
    // no ASSERT in the loop that line is always reached.
    auto host = std::make_shared<RecordingHost>();
    WindowHost::install(host);
    std::vector<std::string> actions;
    // Turns each report into "name:State"; the table assumes the enum's values run in this order,
    // as the check that Began is 1 does.
    auto named = [&](const char* name, std::shared_ptr<GestureRecognizer> recognizer) {
        recognizer->addHandler([&actions, name](GestureRecognizer& r) {
            static const char* states[] = { "Possible", "Began", "Changed", "Ended", "Cancelled", "Failed" };
            actions.push_back(std::string(name) + ":" + states[static_cast<int>(r.state())]);
        });
        return recognizer;
    };
    // Default-constructed recognisers have no target, so the handler is their only way to report.
    web->addGestureRecognizer(named("longPress", std::make_shared<LongPressGestureRecognizer>()));
    auto edge = std::make_shared<ScreenEdgePanGestureRecognizer>();
    edge->setEdges(ScreenEdgePanGestureRecognizer::EdgeLeft);
    web->addGestureRecognizer(named("edge", edge));
    auto pull = std::make_shared<PanGestureRecognizer>();
    auto pullDelegate = std::make_shared<PullDelegate>();
    pull->setDelegate(pullDelegate);
    web->addGestureRecognizer(named("pull", pull));
    auto swipe = std::make_shared<SwipeGestureRecognizer>();
    swipe->setDirection(SwipeGestureRecognizer::Left);
    // On root, the swipe still receives sequences that start over the web view.
    root->addGestureRecognizer(named("swipe", swipe));

    for (const auto& c : cases) {
        actions.clear();
        host->taken = 0;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const auto& step = c.steps[i];
            EXPECT_EQ(window->handlePointer(step.phase, step.point), step.owned) << c.what << ", step " << i;
            // After an end or cancel there is no sequence left to ask about movement.
            bool ended = step.phase == P::Ended || step.phase == P::Cancelled;
            if (!ended) {
                EXPECT_EQ(window->mayRecognizeMovement(), step.moveMayRecognize) << c.what << ", step " << i;
            }
            // The clock advances after the step, so a long press fires between a Began and the
            // following step.
            loop->advance(step.after);
        }
        EXPECT_EQ(actions, c.actions) << c.what;
        EXPECT_EQ(host->taken, c.taken) << c.what;
        EXPECT_FALSE(window->isPointerSequenceWithContent()) << c.what;
        // A further second checks that no timer fires once the sequence has ended.
        loop->advance(1);
        EXPECT_EQ(actions, c.actions) << c.what << ": nothing fires after the release";
    }
    WindowHost::install(nullptr);
}

} // namespace
