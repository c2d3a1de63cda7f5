#include "ui/Animator.h"

#include "base/RunLoop.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace ui {

namespace {

    using Property = Animator::Property;
    using Values = std::array<double, 6>;

    int valueCount(Property property)
    {
        switch (property) {
        case Property::Center:
        case Property::Size:
            return 2;
        case Property::Transform:
            return 6;
        case Property::Alpha:
        case Property::Custom:
            return 1;
        }
        return 0;
    }

    struct AnimationGroup {
        double start { 0 };
        double duration { 0 };
        unsigned curve { 0 };
        std::function<void(bool)> completion;
        int liveTracks { 0 };
        bool interrupted { false };
        bool done { false };
    };

    struct Track {
        View* view { nullptr };
        std::weak_ptr<Object> owner; // empty when the view is not shared-owned
        bool shared { false };
        Property property { Property::Center };
        int key { 0 };
        Values from {};
        Values to {};
        std::function<void(double)> custom;
        std::shared_ptr<AnimationGroup> group;
    };

    struct Capture {
        std::vector<Track> tracks;
        std::vector<std::weak_ptr<Object>> layoutViews;
        std::vector<View*> unsharedLayoutViews;
    };

    struct State {
        std::vector<Capture> captures;
        int suppressed { 0 };
        std::vector<Track> running;
        base::TaskId tick { 0 };
        // Lives in the posted tick: when its run loop goes away with the tick still pending (a new
        // main loop, a new test), the token goes too and the next change posts a new tick.
        std::weak_ptr<bool> ticking;
    };

    State& state()
    {
        // Never destroyed: views that outlive static destruction still reach it from ~View.
        static State* s = new State;
        return *s;
    }

    Values currentValue(View& view, Property property)
    {
        Values v {};
        switch (property) {
        case Property::Center:
            v[0] = view.center().x;
            v[1] = view.center().y;
            break;
        case Property::Size:
            v[0] = view.bounds().width();
            v[1] = view.bounds().height();
            break;
        case Property::Transform: {
            auto t = view.transform();
            v = { t.a, t.b, t.c, t.d, t.tx, t.ty };
            break;
        }
        case Property::Alpha:
            v[0] = view.alpha();
            break;
        case Property::Custom:
            v[0] = 0;
            break;
        }
        return v;
    }

    bool sameValues(const Values& a, const Values& b, int count)
    {
        for (int i = 0; i < count; ++i) {
            if (std::abs(a[i] - b[i]) > 1e-9)
                return false;
        }
        return true;
    }

    double ease(unsigned curve, double t)
    {
        t = std::clamp(t, 0.0, 1.0);
        switch (curve & (3u << 16)) {
        case AnimationOptionCurveEaseIn:
            return t * t * t;
        case AnimationOptionCurveEaseOut: {
            double u = 1 - t;
            return 1 - u * u * u;
        }
        case AnimationOptionCurveLinear:
            return t;
        default:
            return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
        }
    }

    bool alive(const Track& track)
    {
        return !track.shared || !track.owner.expired();
    }

    AffineTransform interpolateTransform(const Values& from, const Values& to, double f)
    {
        // Rotation and scale are interpolated as such (a quarter turn stays a rigid turn);
        // translation linearly.
        auto decompose = [](const Values& v, double& sx, double& sy, double& angle) {
            sx = std::hypot(v[0], v[1]);
            angle = std::atan2(v[1], v[0]);
            double det = v[0] * v[3] - v[1] * v[2];
            sy = sx > 0 ? det / sx : std::hypot(v[2], v[3]);
        };
        double sx0, sy0, a0, sx1, sy1, a1;
        decompose(from, sx0, sy0, a0);
        decompose(to, sx1, sy1, a1);
        double delta = a1 - a0;
        while (delta > std::numbers::pi)
            delta -= 2 * std::numbers::pi;
        while (delta < -std::numbers::pi)
            delta += 2 * std::numbers::pi;
        double angle = a0 + delta * f;
        double sx = sx0 + (sx1 - sx0) * f, sy = sy0 + (sy1 - sy0) * f;
        double c = std::cos(angle), s = std::sin(angle);
        return { sx * c, sx * s, -sy * s, sy * c, from[4] + (to[4] - from[4]) * f, from[5] + (to[5] - from[5]) * f };
    }

} // namespace

// Applies a value without going through the capturing setters.
class AnimatorAccess {
public:
    static void apply(Track& track, double fraction)
    {
        View& view = *track.view;
        if (track.property == Property::Custom) {
            if (track.custom)
                track.custom(fraction);
            return;
        }
        Values v {};
        int n = valueCount(track.property);
        for (int i = 0; i < n; ++i)
            v[i] = track.from[i] + (track.to[i] - track.from[i]) * fraction;
        switch (track.property) {
        case Property::Center:
            Animator::applyCenter(view, { v[0], v[1] });
            break;
        case Property::Size:
            Animator::applySize(view, { v[0], v[1] });
            break;
        case Property::Transform:
            Animator::applyTransform(view, fraction >= 1 ? AffineTransform { track.to[0], track.to[1], track.to[2], track.to[3], track.to[4], track.to[5] } : interpolateTransform(track.from, track.to, fraction));
            break;
        case Property::Alpha:
            Animator::applyAlpha(view, v[0]);
            break;
        case Property::Custom:
            break;
        }
    }
};

void Animator::applyCenter(View& view, Point p) { view.applyCenter(p); }
void Animator::applySize(View& view, Size s) { view.applySize(s); }
void Animator::applyTransform(View& view, const AffineTransform& t) { view.applyTransform(t); }
void Animator::applyAlpha(View& view, double a) { view.applyAlpha(a); }

static void finishGroup(const std::shared_ptr<AnimationGroup>& group)
{
    if (group->done)
        return;
    group->done = true;
    if (!group->completion)
        return;
    bool finished = !group->interrupted;
    auto completion = std::move(group->completion);
    // The completion runs on its own turn of the loop, as the platform does.
    if (base::RunLoop::hasMain())
        base::MainQueue::async([completion, finished] { completion(finished); });
    else
        completion(finished);
}

static void dropTrack(std::vector<Track>::iterator it, bool interrupted)
{
    auto group = it->group;
    state().running.erase(it);
    if (interrupted)
        group->interrupted = true;
    if (--group->liveTracks <= 0)
        finishGroup(group);
}

static void scheduleTick();

static void tick()
{
    auto& s = state();
    s.tick = 0;
    s.ticking.reset();
    double now = base::RunLoop::main().now();
    // Work on a snapshot: applying a value may start or stop other tracks.
    for (size_t i = 0; i < s.running.size();) {
        Track& track = s.running[i];
        if (!alive(track)) {
            dropTrack(s.running.begin() + static_cast<long>(i), false);
            continue;
        }
        auto& group = *track.group;
        if (now + 1e-6 < group.start) {
            ++i;
            continue;
        }
        double t = group.duration > 0 ? (now - group.start) / group.duration : 1;
        bool last = now + 1e-6 >= group.start + group.duration;
        Track copy = track;
        AnimatorAccess::apply(copy, last ? 1.0 : ease(group.curve, t));
        // The apply may have changed the list; find the track again.
        auto it = std::find_if(s.running.begin(), s.running.end(), [&](const Track& other) {
            return other.view == copy.view && other.property == copy.property && other.key == copy.key && other.group == copy.group;
        });
        if (it == s.running.end())
            continue;
        if (last) {
            dropTrack(it, false);
            i = static_cast<size_t>(std::min<long>(static_cast<long>(i), static_cast<long>(s.running.size())));
            continue;
        }
        i = static_cast<size_t>(it - s.running.begin()) + 1;
    }
    scheduleTick();
}

static void scheduleTick()
{
    auto& s = state();
    if (!base::RunLoop::hasMain())
        return;
    if (s.running.empty() || !s.ticking.expired())
        return;
    double now = base::RunLoop::main().now();
    double next = now + 1.0 / 60;
    for (auto& track : s.running) {
        double start = track.group->start, end = start + track.group->duration;
        if (start > now + 1e-6)
            next = std::min(next, start);
        else
            next = std::min(next, end);
    }
    // Land a hair before the end so floating-point rounding never leaves the end unreached.
    double delay = std::max(0.0, next - now - 1e-7);
    auto token = std::make_shared<bool>(true);
    s.ticking = token;
    s.tick = base::RunLoop::main().post([token] { tick(); }, delay);
}

bool Animator::capture(View& view, Property property, const double* target)
{
    auto& s = state();
    int n = valueCount(property);
    Values to {};
    std::copy(target, target + n, to.begin());
    if (!s.captures.empty() && !s.suppressed) {
        auto& capture = s.captures.back();
        for (auto& track : capture.tracks) {
            if (track.view == &view && track.property == property) {
                track.to = to;
                return true;
            }
        }
        Track track;
        track.view = &view;
        track.owner = view.weak_from_this();
        track.shared = !track.owner.expired();
        track.property = property;
        track.from = currentValue(view, property);
        track.to = to;
        capture.tracks.push_back(std::move(track));
        return true;
    }
    auto it = std::find_if(s.running.begin(), s.running.end(), [&](const Track& t) { return t.view == &view && t.property == property; });
    if (it == s.running.end())
        return false;
    if (sameValues(it->to, to, n))
        return true;
    dropTrack(it, true);
    return false;
}

void Animator::animateCustom(View& view, int key, std::function<void(double)> apply)
{
    auto& s = state();
    // A new value replaces a running one of the same key.
    auto it = std::find_if(s.running.begin(), s.running.end(), [&](const Track& t) { return t.view == &view && t.property == Property::Custom && t.key == key; });
    if (it != s.running.end())
        dropTrack(it, true);
    if (s.captures.empty() || s.suppressed) {
        apply(1);
        return;
    }
    Track track;
    track.view = &view;
    track.owner = view.weak_from_this();
    track.shared = !track.owner.expired();
    track.property = Property::Custom;
    track.key = key;
    track.custom = std::move(apply);
    s.captures.back().tracks.push_back(std::move(track));
}

void Animator::deferLayout(View& view)
{
    auto& s = state();
    if (s.captures.empty())
        return;
    auto weak = view.weak_from_this();
    if (weak.expired())
        s.captures.back().unsharedLayoutViews.push_back(&view);
    else
        s.captures.back().layoutViews.push_back(weak);
}

void Animator::forget(View& view)
{
    auto& s = state();
    for (auto it = s.running.begin(); it != s.running.end();) {
        if (it->view == &view) {
            auto group = it->group;
            it = s.running.erase(it);
            group->interrupted = true;
            if (--group->liveTracks <= 0)
                finishGroup(group);
        } else {
            ++it;
        }
    }
    for (auto& capture : s.captures)
        std::erase_if(capture.tracks, [&](const Track& t) { return t.view == &view; });
}

void View::animateWithDuration(double duration, double delay, unsigned options, const std::function<void()>& animations, std::function<void(bool)> completion)
{
    auto& s = state();
    s.captures.emplace_back();
    if (animations)
        animations();
    // Constraints changed in the block lay out now, so the frames they give animate too.
    for (size_t i = 0; i < s.captures.back().layoutViews.size(); ++i) {
        if (auto view = std::static_pointer_cast<View>(s.captures.back().layoutViews[i].lock()))
            view->layoutIfNeeded();
    }
    for (size_t i = 0; i < s.captures.back().unsharedLayoutViews.size(); ++i)
        s.captures.back().unsharedLayoutViews[i]->layoutIfNeeded();
    Capture capture = std::move(s.captures.back());
    s.captures.pop_back();

    auto group = std::make_shared<AnimationGroup>();
    double now = base::RunLoop::hasMain() ? base::RunLoop::main().now() : 0;
    group->start = now + std::max(0.0, delay);
    group->duration = std::max(0.0, duration);
    group->curve = options;
    group->completion = std::move(completion);

    bool immediate = !base::RunLoop::hasMain() || (group->duration <= 0 && delay <= 0);
    for (auto& track : capture.tracks) {
        // A new animation of a property replaces the running one, which ends unfinished.
        auto it = std::find_if(s.running.begin(), s.running.end(), [&](const Track& t) {
            return t.view == track.view && t.property == track.property && t.key == track.key;
        });
        if (it != s.running.end())
            dropTrack(it, true);
        if (immediate) {
            if (alive(track))
                AnimatorAccess::apply(track, 1.0);
            continue;
        }
        track.group = group;
        ++group->liveTracks;
        s.running.push_back(std::move(track));
    }
    if (group->liveTracks == 0) {
        if (immediate || !base::RunLoop::hasMain()) {
            finishGroup(group);
        } else {
            // Nothing to move: the completion still comes when the animation would have ended.
            base::RunLoop::main().post([group] { finishGroup(group); }, group->start + group->duration - now);
        }
        return;
    }
    scheduleTick();
}

void View::animateWithDuration(double duration, const std::function<void()>& animations, std::function<void(bool)> completion)
{
    animateWithDuration(duration, 0, AnimationOptionCurveEaseInOut, animations, std::move(completion));
}

void View::performWithoutAnimation(const std::function<void()>& block)
{
    ++state().suppressed;
    block();
    --state().suppressed;
}

bool View::isCapturingAnimation()
{
    return !state().captures.empty() && !state().suppressed;
}

size_t View::runningAnimationCount()
{
    return state().running.size();
}

} // namespace ui
