/*
 * Keeps the process-wide host and key window, and makes the window the root of the view tree: it
 * routes pointer sequences, wheel scrolls, keys and text to views, gesture recognisers and the
 * host, and drives size transitions. A pointer sequence starts with Began, which hit-tests,
 * decides whether the window or the web content owns the sequence and fixes the recogniser list
 * for the whole sequence. Moved, Ended and Cancelled go to that list and to the touched view, and
 * Ended or Cancelled clear the state. Keys go front to back through shown views, and text goes to
 * the editing field. The progress overlay is kept as the topmost subview.
 */
#include "ui/Window.h"

#include "base/NotificationCenter.h"
#include "ui/Application.h"
#include "ui/Device.h"
#include "ui/GestureRecognizer.h"
#include "ui/ProgressOverlay.h"
#include "ui/TextField.h"
#include "ui/ViewController.h"
#include "ui/WhenKeyWindow.h"

#include <algorithm>
#include <numbers>

namespace ui {

// A function-local static is built on first use. Until install is called, current() returns
// nullptr and every host call below is skipped.
static std::shared_ptr<WindowHost>& host()
{
    static std::shared_ptr<WindowHost> current;
    return current;
}

WindowHost* WindowHost::current() { return host().get(); }

void WindowHost::install(std::shared_ptr<WindowHost> value) { host() = std::move(value); }

// The slot is weak, so once the key window is destroyed keyWindow() returns null.
static std::weak_ptr<Object>& keyWindowSlot()
{
    static std::weak_ptr<Object> window;
    return window;
}

// The status-bar observer holds the window weakly and outlives it harmlessly; the shared
// application may already be gone when the last window goes at exit.
Window::~Window() = default;

std::shared_ptr<Window> Window::keyWindow()
{
    // The unchecked cast relies on the slot being written only by makeKeyAndVisible, with a
    // Window.
    return std::static_pointer_cast<Window>(keyWindowSlot().lock());
}

static std::vector<base::Task>& tasksAwaitingKeyWindow()
{
    static std::vector<base::Task> tasks;
    return tasks;
}

void whenKeyWindow(base::Task task)
{
    // With a key window present the task runs synchronously, inside this call.
    if (Window::keyWindow()) {
        task();
        return;
    }
    tasksAwaitingKeyWindow().push_back(std::move(task));
}

void Window::setRootViewController(std::shared_ptr<ViewController> controller)
{
    // The old root view leaves the tree without any appearance callbacks to its controller.
    if (m_rootViewController)
        m_rootViewController->view()->removeFromSuperview();
    m_rootViewController = std::move(controller);
    if (m_rootViewController) {
        auto view = m_rootViewController->view();
        view->setFrame(bounds());
        view->setAutoresizingMask(View::FlexibleWidth | View::FlexibleHeight);
        // Index 0 puts the root view below every other subview, the overlay included.
        insertSubview(view, 0);
    }
}

void Window::makeKeyAndVisible()
{
    // Only the previous key window loses its flag; other windows are not touched.
    if (auto previous = keyWindow(); previous && previous.get() != this)
        previous->m_key = false;
    m_key = true;
    keyWindowSlot() = weak_from_this();
    setHidden(false);
    // Makes the overlay on the first call, so it exists above the root before the first layout
    // pass.
    progressOverlayView();
    // The observer is registered once per window, and its weak capture lets the window be
    // destroyed while it stays registered.
    if (!m_statusBarToken) {
        // The status bar's height moves the navigation bar: lay the root out again.
        std::weak_ptr<Object> weak = weak_from_this();
        m_statusBarToken = Application::shared().addStatusBarObserver([weak] {
            auto window = std::static_pointer_cast<Window>(weak.lock());
            if (window && window->m_rootViewController && window->m_rootViewController->isViewLoaded())
                window->m_rootViewController->view()->setNeedsLayout();
        });
    }
    // The order is: view loaded and viewWillAppear, then a forced layout, then the host is told
    // the window is visible, then viewDidAppear.
    if (m_rootViewController)
        m_rootViewController->beginAppearance(false);
    setNeedsLayout();
    layoutIfNeeded();
    if (auto* h = WindowHost::current())
        h->windowDidBecomeVisible(*this);
    if (m_rootViewController)
        m_rootViewController->endAppearance();
    // Taken first: a task may itself wait for a key window (and finds this one).
    auto waiting = std::move(tasksAwaitingKeyWindow());
    tasksAwaitingKeyWindow().clear();
    // Waiting tasks run synchronously, after viewDidAppear.
    for (auto& task : waiting)
        task();
}

EdgeInsets Window::safeAreaInsets() const
{
    auto& profile = Device::current();
    // Only the top and bottom insets come from the device profile; the side insets keep their
    // default.
    EdgeInsets insets;
    insets.bottom = profile.bottomSafeAreaInset;
    insets.top = profile.statusBarHeight();
    return insets;
}

void Window::viewNeedsDisplay(View& view, std::optional<Rect> part)
{
    if (auto* h = WindowHost::current())
        h->viewNeedsDisplay(*this, view, part);
}

void Window::drawAhead(View& view)
{
    if (auto* h = WindowHost::current())
        h->drawAhead(*this, view);
}

std::shared_ptr<ProgressOverlayView> Window::progressOverlayView()
{
    if (!m_overlay) {
        // The overlay starts at the window's current bounds; layoutSubviews keeps it matching them
        // afterwards.
        m_overlay = std::make_shared<ProgressOverlayView>(bounds());
        m_overlay->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        addSubview(m_overlay);
    }
    return m_overlay;
}

void Window::didAddSubview(View& view)
{
    // The progress overlay stays above everything the window holds.
    if (m_overlay && &view != m_overlay.get())
        bringSubviewToFront(*m_overlay);
}

void Window::layoutSubviews()
{
    // The base layout runs first, then the overlay is stretched to the bounds.
    View::layoutSubviews();
    if (m_overlay)
        m_overlay->setFrame(bounds());
}

bool Window::handlePointer(TouchPhase phase, Point point)
{
    if (phase == TouchPhase::Began)
        return beginPointerSequence(point);
    // Works on a copy because recognisers may fire recognizerRecognized while being forwarded.
    // m_touchTaken is read before endPointerSequence resets it.
    auto recognizers = m_touchRecognizers;
    forwardPointer(phase, point, recognizers);
    bool taken = m_touchTaken;
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled)
        endPointerSequence(recognizers);
    return taken;
}

bool Window::beginPointerSequence(Point point)
{
    // A touch that never ended gives way to the new one.
    if (!m_touchView.expired() || !m_touchRecognizers.empty())
        handlePointer(TouchPhase::Cancelled, point);
    // With no view under the point the press is not taken. A previous sequence has already been
    // cancelled above.
    View* hit = hitTest(convertFromWindow(point));
    if (!hit)
        return false;
    m_touchView = std::static_pointer_cast<View>(hit->weak_from_this().lock());
    m_touchViewCancelled = false;
    m_touchTaken = false;
    m_touchOverContent = false;
    // The nearest view up the chain decides: a web view makes the sequence the content's, while a
    // chrome view makes it the window's.
    for (View* v = hit; v; v = v->superview().get()) {
        if (v->passesPointerToContent()) {
            m_touchOverContent = true;
            break;
        }
        if (v->handlesTouches()) {
            m_touchTaken = true;
            break;
        }
    }
    m_touchRecognizers.clear();
    // Recognisers are gathered deepest first, from the hit view up to the window, skipping
    // disabled ones and those whose delegate refuses the touch.
    for (View* v = hit; v; v = v->superview().get()) {
        for (auto& recognizer : v->gestureRecognizers()) {
            if (!recognizer->isEnabled())
                continue;
            if (auto delegate = recognizer->delegate(); delegate && !delegate->shouldReceiveTouch(*recognizer, Touch { hit, point }))
                continue;
            m_touchRecognizers.push_back(recognizer);
        }
    }
    auto recognizers = m_touchRecognizers;
    for (auto& weak : recognizers) {
        auto recognizer = weak.lock();
        if (!recognizer)
            continue;
        recognizer->reset();
        // The observer captures the raw window pointer; endPointerSequence clears it when the
        // sequence ends.
        recognizer->setTouchObserver([this](GestureRecognizer& recognized) { recognizerRecognized(recognized); });
        recognizer->touchBegan(point);
    }
    // A recogniser that already recognised in touchBegan and cancels touches has set
    // m_touchViewCancelled, so the view then gets no touchesBegan.
    if (auto view = m_touchView.lock(); view && !m_touchViewCancelled)
        view->touchesBegan(view->convertFromWindow(point));
    return m_touchTaken;
}

void Window::recognizerRecognized(GestureRecognizer& recognized)
{
    // Iterates a copy because forceFail can run recogniser code during the loop. Every other
    // recogniser that cannot recognise together with this one is forced to fail.
    for (auto& otherWeak : std::vector(m_touchRecognizers)) {
        auto other = otherWeak.lock();
        if (!other || other.get() == &recognized)
            continue;
        if (!recognized.canRecognizeSimultaneouslyWith(*other))
            other->forceFail();
    }
    // The touched view is cancelled at most once per sequence.
    if (!recognized.cancelsTouchesInView() || m_touchViewCancelled)
        return;
    m_touchViewCancelled = true;
    if (auto view = m_touchView.lock())
        view->touchesCancelled();
    // The web content has had the sequence so far: from now on it is the recognisers' alone.
    if (m_touchOverContent && !m_touchTaken) {
        m_touchTaken = true;
        if (auto* h = WindowHost::current())
            h->pointerSequenceTakenFromContent(*this);
    }
}

void Window::forwardPointer(TouchPhase phase, Point point, const std::vector<std::weak_ptr<GestureRecognizer>>& recognizers)
{
    // Locking the view first keeps it alive while the recognisers run.
    auto view = m_touchView.lock();
    for (auto& weak : recognizers) {
        auto recognizer = weak.lock();
        if (!recognizer || recognizer->state() == GestureRecognizer::State::Failed || recognizer->state() == GestureRecognizer::State::Cancelled)
            continue;
        switch (phase) {
        case TouchPhase::Moved:
            recognizer->touchMoved(point);
            break;
        case TouchPhase::Ended:
            recognizer->touchEnded(point);
            break;
        // The default branch covers Cancelled, since Began never reaches this function.
        default:
            recognizer->touchCancelled();
            break;
        }
    }
    // Once cancelled, the view gets nothing more from this sequence.
    if (!view || m_touchViewCancelled)
        return;
    switch (phase) {
    case TouchPhase::Moved:
        view->touchesMoved(view->convertFromWindow(point));
        break;
    case TouchPhase::Ended:
        view->touchesEnded(view->convertFromWindow(point));
        break;
    default:
        view->touchesCancelled();
        break;
    }
}

// Clearing the observers stops recognisers from calling back into the window after the sequence.
// m_touchViewCancelled is reset only when the next sequence begins.
void Window::endPointerSequence(const std::vector<std::weak_ptr<GestureRecognizer>>& recognizers)
{
    for (auto& weak : recognizers) {
        if (auto recognizer = weak.lock()) {
            recognizer->setTouchObserver({});
            recognizer->reset();
        }
    }
    m_touchRecognizers.clear();
    m_touchView.reset();
    m_touchTaken = false;
    m_touchOverContent = false;
}

// True while any recogniser that follows movement may still recognise.
bool Window::mayRecognizeMovement() const
{
    for (auto& weak : m_touchRecognizers) {
        auto recognizer = weak.lock();
        if (recognizer && recognizer->followsMovement() && recognizer->state() == GestureRecognizer::State::Possible)
            return true;
    }
    return false;
}

bool Window::handleScroll(Point point, const ScrollWheelEvent& event)
{
    // Walks from the deepest view under the point upward. Reaching a web view returns false, so
    // the scroll goes to the web content.
    for (View* view = hitTest(convertFromWindow(point)); view; view = view->superview().get()) {
        if (view->passesPointerToContent())
            return false;
        if (view->scrollWheel(event))
            return true;
    }
    return false;
}

// Whether the view is shown for keys: a view that holds the keyboard holds it from the moment
// it is put up, while it still fades in.
static bool isShownForKeys(const View& view)
{
    // An alpha below 0.01 counts as hidden, except for views that hold the keyboard.
    return !view.isHidden() && view.isUserInteractionEnabled() && (view.alpha() >= 0.01 || view.holdsKeyboard());
}

// Offers the key to the view's shown subtree, frontmost first. A view that holds the keyboard
// keeps every key from what lies behind it, whether anything in it used the key or not.
static bool offerKey(View& view, View::Key key)
{
    if (!isShownForKeys(view))
        return false;
    // Iterates in reverse because the last subview is drawn on top.
    for (auto it = view.subviews().rbegin(); it != view.subviews().rend(); ++it) {
        auto child = *it;
        if (offerKey(*child, key))
            return true;
    }
    if (view.keyDown(key))
        return true;
    auto* controller = view.viewController();
    // A view that holds the keyboard reports the key as used even if nothing used it.
    return (controller && controller->keyDown(key)) || view.holdsKeyboard();
}

static bool holdsKeyboardIn(const View& view)
{
    if (!isShownForKeys(view))
        return false;
    if (view.holdsKeyboard())
        return true;
    return std::any_of(view.subviews().begin(), view.subviews().end(), [](auto& child) { return holdsKeyboardIn(*child); });
}

TextField* Window::editingField() const
{
    // The first responder counts only if it is in this window and it and every ancestor are shown
    // for keys.
    auto* field = TextField::firstResponder();
    if (!field || field->window() != this)
        return nullptr;
    for (const View* view = field; view; view = view->superview().get()) {
        if (!isShownForKeys(*view))
            return nullptr;
    }
    return field;
}

bool Window::isKeyboardHeld() const
{
    return editingField() || holdsKeyboardIn(*this);
}

bool Window::handleKey(Key key)
{
    return offerKey(*this, key);
}

bool Window::handleTextInput(const std::string& text)
{
    auto* field = editingField();
    // Without an editing field, text is reported as used exactly when something holds the
    // keyboard, so it does not reach the web content.
    if (!field)
        return isKeyboardHeld();
    field->insertText(text);
    return true;
}

bool Window::handleBackspace()
{
    return handleKey(Key::Backspace);
}

void Window::transitionToSize(Size size)
{
    // The comparison is strict, so a square size counts as portrait. Example: 390×844 to 844×390
    // flips from portrait to landscape, giving a rotation of -pi/2.
    Size old = bounds().size;
    bool wasLandscape = old.width > old.height;
    bool landscape = size.width > size.height;
    // The interface turns against the device: into landscape by -pi/2, back by +pi/2.
    AffineTransform target = AffineTransform::identity();
    if (wasLandscape != landscape)
        target = AffineTransform::rotation(landscape ? -std::numbers::pi / 2 : std::numbers::pi / 2);
    // The screen size is set before the controllers hear of the transition, so views made in
    // loadView already get the new bounds.
    Screen::setMainSize(size);
    auto coordinator = std::make_shared<SizeTransitionCoordinator>(target, transitionDuration);
    auto keep = weak_from_this().lock();
    // Controllers register their blocks before the frame and layout change; run then plays the
    // blocks over transitionDuration.
    if (m_rootViewController)
        m_rootViewController->viewWillTransitionToSize(size, *coordinator);
    setFrame({ 0, 0, size.width, size.height });
    setNeedsLayout();
    layoutIfNeeded();
    // The done block holds the coordinator until the transition's completions have run.
    coordinator->run([coordinator] {});
    // The orientation notification is posted only when the orientation flipped and the device is
    // generating such notifications.
    if (wasLandscape != landscape && Device::isGeneratingDeviceOrientationNotifications())
        base::NotificationCenter::defaultCenter().post(Device::orientationDidChangeNotification);
}

} // namespace ui
