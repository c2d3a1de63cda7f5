#include "ui/Animator.h"

#include "base/RunLoop.h"
#include "ui/Window.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <unordered_map>
#include <utility>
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
        // Where each view's property change lies in `tracks`, so a block that moves many views
        // finds a repeated change at once.
        std::unordered_map<View*, std::vector<size_t>> tracksByView;
        std::vector<std::weak_ptr<Object>> layoutViews;
        std::vector<View*> unsharedLayoutViews;
    };

    // The tracks that move now, in the order they started (a track's number grows with each
    // start), with each view's tracks at hand: a bar that fades in thousands of items finds,
    // replaces and ends any one of them without a walk over all the others.
    class RunningTracks {
    public:
        using Iterator = std::map<std::uint64_t, Track>::iterator;

        bool empty() const { return m_tracks.empty(); }
        size_t size() const { return m_tracks.size(); }
        Iterator begin() { return m_tracks.begin(); }
        Iterator end() { return m_tracks.end(); }
        // The first track that started after the one numbered `number`.
        Iterator after(std::uint64_t number) { return m_tracks.upper_bound(number); }
        Iterator find(std::uint64_t number) { return m_tracks.find(number); }
        Iterator find(const View* view, Property property, int key)
        {
            auto tracks = m_byView.find(view);
            if (tracks == m_byView.end())
                return end();
            for (auto number : tracks->second) {
                auto it = m_tracks.find(number);
                if (it->second.property == property && it->second.key == key)
                    return it;
            }
            return end();
        }
        std::vector<std::uint64_t> numbersOf(const View* view) const
        {
            auto tracks = m_byView.find(view);
            return tracks == m_byView.end() ? std::vector<std::uint64_t> {} : tracks->second;
        }
        void add(Track track)
        {
            const auto number = m_next++;
            m_byView[track.view].push_back(number);
            m_tracks.emplace(number, std::move(track));
        }
        void erase(Iterator it)
        {
            auto tracks = m_byView.find(it->second.view);
            std::erase(tracks->second, it->first);
            if (tracks->second.empty())
                m_byView.erase(tracks);
            m_tracks.erase(it);
        }

    private:
        std::map<std::uint64_t, Track> m_tracks;
        std::unordered_map<const View*, std::vector<std::uint64_t>> m_byView;
        std::uint64_t m_next { 1 };
    };

    struct State {
        std::vector<Capture> captures;
        int suppressed { 0 };
        RunningTracks running;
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

static void dropTrack(RunningTracks::Iterator it, bool interrupted)
{
    auto group = it->second.group;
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
    // Applying a value may start or stop other tracks: each step looks up the next track by its
    // number, so tracks stopped meanwhile are skipped and tracks started meanwhile take their turn.
    for (auto it = s.running.begin(); it != s.running.end();) {
        const auto number = it->first;
        Track& track = it->second;
        if (!alive(track)) {
            dropTrack(it, false);
            it = s.running.after(number);
            continue;
        }
        auto& group = *track.group;
        if (now + 1e-6 < group.start) {
            it = s.running.after(number);
            continue;
        }
        double t = group.duration > 0 ? (now - group.start) / group.duration : 1;
        bool last = now + 1e-6 >= group.start + group.duration;
        Track copy = track;
        AnimatorAccess::apply(copy, last ? 1.0 : ease(group.curve, t));
        if (auto applied = s.running.find(number); last && applied != s.running.end())
            dropTrack(applied, false);
        it = s.running.after(number);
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
    constexpr double frameInterval = 1.0 / 60;
    double now = base::RunLoop::main().now();
    double next = now + frameInterval;
    bool moving = false;
    for (auto& [number, track] : s.running) {
        double start = track.group->start, end = start + track.group->duration;
        if (start > now + 1e-6) {
            next = std::min(next, start);
        } else {
            next = std::min(next, end);
            moving = true;
        }
    }
    // Land a hair before the end so floating-point rounding never leaves the end unreached.
    double delay = std::max(0.0, next - now - 1e-7);
    auto token = std::make_shared<bool>(true);
    s.ticking = token;
    // While something moves, it steps with the window's frames, each step just before a frame
    // is drawn. Stepped by a timer of its own, at about the frames' pace but not in step with
    // them, it drifts against them: now and then a step lands just after a frame and shows one
    // frame late, an interval of a frame and a half or two. The timer stays behind the frame as
    // a safety net (a window whose frames stop: hidden, or its clock held) and times the wait
    // for an animation that starts later.
    if (moving && WindowHost::current()) {
        // The timer holds the token: a frame that never comes (its window gone) holds nothing.
        auto fromFrame = [weak = std::weak_ptr<bool>(token)] {
            auto token = weak.lock();
            if (!token || !*token)
                return;
            *token = false;
            auto& s = state();
            if (auto timer = std::exchange(s.tick, 0))
                base::RunLoop::main().cancel(timer);
            tick();
        };
        if (WindowHost::current()->callBeforeNextFrame(fromFrame)) {
            constexpr double missedFrames = 6;
            s.tick = base::RunLoop::main().post([token] {
                if (!*token)
                    return;
                *token = false;
                tick();
            },
                missedFrames * frameInterval);
            return;
        }
    }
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
        auto& ofView = capture.tracksByView[&view];
        for (auto index : ofView) {
            if (capture.tracks[index].property == property) {
                capture.tracks[index].to = to;
                return true;
            }
        }
        ofView.push_back(capture.tracks.size());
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
    auto it = s.running.find(&view, property, 0);
    if (it == s.running.end())
        return false;
    if (sameValues(it->second.to, to, n))
        return true;
    dropTrack(it, true);
    return false;
}

void Animator::animateCustom(View& view, int key, std::function<void(double)> apply)
{
    auto& s = state();
    // A new value replaces a running one of the same key.
    if (auto it = s.running.find(&view, Property::Custom, key); it != s.running.end())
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
    auto& capture = s.captures.back();
    capture.tracksByView[&view].push_back(capture.tracks.size());
    capture.tracks.push_back(std::move(track));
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
    for (auto number : s.running.numbersOf(&view)) {
        if (auto it = s.running.find(number); it != s.running.end())
            dropTrack(it, true);
    }
    for (auto& capture : s.captures) {
        if (!capture.tracksByView.erase(&view))
            continue;
        std::erase_if(capture.tracks, [&](const Track& t) { return t.view == &view; });
        capture.tracksByView.clear();
        for (size_t i = 0; i < capture.tracks.size(); ++i)
            capture.tracksByView[capture.tracks[i].view].push_back(i);
    }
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
        if (auto it = s.running.find(track.view, track.property, track.key); it != s.running.end())
            dropTrack(it, true);
        if (immediate) {
            if (alive(track))
                AnimatorAccess::apply(track, 1.0);
            continue;
        }
        track.group = group;
        ++group->liveTracks;
        s.running.add(std::move(track));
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
