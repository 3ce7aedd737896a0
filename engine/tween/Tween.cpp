/*
 * Moves values, transforms and paths towards an end value over time, and chains such motions on a
 * shared timeline. The static factories build a core, register it with the current runtime's
 * manager and return a handle sharing it. Each frame the manager's Tick passes a delta to Advance,
 * which waits out the delay, starts the core and calls MoveTo; that splits the move at loop
 * borders and hands positions within one loop to ApplyPass. A sequence does the same for its
 * children, which leave the manager's list once nested. Ending a core sets killed and releases its
 * closures; the list itself is swept only at the end of Tick.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace engine {

namespace {
// Float frame deltas summed into a double drift a little; an end within this margin is reached.
constexpr double kSlack = 1e-5;
// Span of an endless tween; no position reaches it, so Advance keeps looping instead of ending.
constexpr double kInfinite = std::numeric_limits<double>::infinity();

// Logs what a completion or sequence callback throws instead of letting it out, so one failing
// callback does not stop the other tweens of the frame.
void SafeCall(const std::function<void()>& fn) {
    if (!fn) return;
    try {
        fn();
    } catch (const std::exception& e) {
        Log::Exception(std::string("Tween callback failed: ") + e.what());
    } catch (...) {
        Log::Exception("Tween callback failed: unknown exception");
    }
}

// ValueTween picks Lerp and Distance by overload, so a new value type needs one of each. Rotations
// use Slerp.
float Lerp(float a, float b, float t) { return a + (b - a) * t; }
Vector2 Lerp(Vector2 a, Vector2 b, float t) { return a + (b - a) * t; }
Vector3 Lerp(Vector3 a, Vector3 b, float t) { return Vector3::Lerp(a, b, t); }
Color Lerp(Color a, Color b, float t) { return Color::Lerp(a, b, t); }
Quaternion Lerp(Quaternion a, Quaternion b, float t) { return Quaternion::Slerp(a, b, t); }

// Distance sets the unit of a speed: for quaternions it is the angle between them, for colours the
// length over all four channels.
float Distance(float a, float b) { return std::fabs(b - a); }
float Distance(Vector2 a, Vector2 b) { return Vector2::Distance(a, b); }
float Distance(Vector3 a, Vector3 b) { return Vector3::Distance(a, b); }
float Distance(Color a, Color b) {
    float r = b.r - a.r, g = b.g - a.g, bl = b.b - a.b, al = b.a - a.a;
    return std::sqrt(r * r + g * g + bl * bl + al * al);
}
float Distance(Quaternion a, Quaternion b) { return Quaternion::Angle(a, b); }
}  // namespace

namespace detail {

using TweenId = std::variant<std::monostate, int, std::string>;

// Timing, looping and ending shared by every kind of tween. Subclasses supply Startup (read the
// start state), ApplyPass (write the value for a position) and OnKilled (release what they hold).
class TweenCore : public std::enable_shared_from_this<TweenCore> {
public:
    virtual ~TweenCore() = default;

    // Settings.
    Ref<Object> target;
    // Tells a tween that never had a target from one whose target has died; both have an empty
    // target reference, but only the second must end.
    bool hasTarget = false;
    TweenId id;
    // Seconds, waited once before the first loop. Inside a sequence it counts from the item's
    // start.
    double delay = 0;
    int loops = 1;  // -1 endless
    RepeatMode repeatMode = RepeatMode::Restart;
    bool unscaled = false;
    Ease ease = kDefaultEase;
    bool speedBased = false;
    double duration = 0;  // one loop; the speed until start when speed-based
    std::function<void()> onComplete;

    // State.
    bool started = false, killed = false, completed = false, nested = false;
    // Frame in which the manager took the tween on; Tick skips the tween during that frame.
    int createdFrame = 0;
    double elapsed = 0;  // since creation, delay included

    // A tween without a target counts as alive, so it runs until it ends or is killed.
    bool TargetAlive() const { return !hasTarget || static_cast<bool>(target); }
    bool Active() const { return !killed && TargetAlive(); }
    // Length of all loops without the delay. NestedSpan adds the delay: delay 0.1, duration 0.3
    // and 2 loops give a Span of 0.6 and a NestedSpan of 0.7.
    double Span() const { return loops < 0 ? kInfinite : duration * loops; }
    // Time a sequence reserves for this tween.
    double NestedSpan() const { return delay + duration * std::max(loops, 1); }

    virtual void Startup() {}
    // Applies positions within one loop, from -> to (seconds in [0, duration]; from < 0 means
    // "before the start"). jump: a restart or skip, not played through.
    virtual void ApplyPass(double from, double to, bool jump) = 0;
    virtual void OnKilled() {}

    void EnsureStarted() {
        if (started) return;
        // Set before Startup so the start state is read once, even if the getter calls back into
        // this tween.
        started = true;
        Startup();
    }

    // Moves the play head to total (loops included) and applies the value there.
    void MoveTo(double b) {
        // Example with D = 1, moving from 0.9 to 1.2. Restart applies 0.9 to 1, jumps 1 to 0, then
        // applies -1 to 0.2. Yoyo applies 0.9 to 1, then 1 to 0.8, with no jump because both loops
        // meet at 1.
        double a = m_Total;
        bool first = !m_Moved;
        m_Moved = true;
        m_Total = b;
        double D = duration;
        if (D <= 0) {
            // Loop arithmetic would divide by zero here. Position 0 is also the end of a
            // zero-length loop, so value tweens write their end value.
            Apply(first ? -1.0 : 0.0, 0.0, false);
            return;
        }
        int L = loops < 0 ? std::numeric_limits<int>::max() : std::max(loops, 1);
        auto passOf = [&](double t) {
            double k = std::floor(t / D);
            if (k < 0) k = 0;
            // A position exactly at the end belongs to the last loop, not to one after it. With D
            // = 0.5 and 2 loops, 1.0 gives loop 1 at local 0.5 rather than loop 2 at 0.
            if (k > L - 1) k = L - 1;
            return static_cast<long long>(k);
        };
        // Odd loops (counted from 0) run backwards under Yoyo, so local time x becomes D - x. An
        // even loop count therefore finishes at position 0.
        auto map = [&](long long k, double x) { return (repeatMode == RepeatMode::Yoyo && (k & 1)) ? D - x : x; };
        long long ka = first ? 0 : passOf(a), kb = passOf(b);
        // On the first move there is no earlier position; -1 lies before the start, so a sequence
        // callback at time 0 falls inside the pass.
        double la = first ? -1.0 : a - static_cast<double>(ka) * D;
        double lb = b - static_cast<double>(kb) * D;
        if (ka == kb) {
            Apply(first ? -1.0 : map(ka, la), map(kb, lb), false);
        } else if (kb > ka) {
            Apply(first ? -1.0 : map(ka, la), map(ka, D), false);
            double endA = map(ka, D), startB = map(kb, 0);
            if (endA != startB) Apply(endA, startB, true);
            // Starting again from 0 counts as coming from before the start, so callbacks at time 0
            // fire in every restarted loop that is entered this way.
            Apply(startB == 0 ? -1.0 : startB, map(kb, lb), false);
        } else {
            // The play head moved back over a loop border, as happens to a child when its sequence
            // rewinds or plays a Yoyo pass backwards. Finish the later loop down to its beginning,
            // then enter the earlier one from its end.
            Apply(map(ka, la), map(ka, 0), false);
            double startA = map(ka, 0), endB = map(kb, D);
            if (startA != endB) Apply(startA, endB, true);
            Apply(endB, map(kb, lb), false);
        }
    }

    // Jumps to the end of the last loop (endless: the end of a forward pass).
    void MoveToEnd() {
        // Must come first: ApplyPass writes nothing before the start, and a speed-based tween gets
        // its real duration, which Span() needs, in Startup.
        EnsureStarted();
        if (loops >= 0) {
            MoveTo(Span());
        } else {
            // An endless tween has no last loop, so it goes from its current local position to the
            // end of a forward pass.
            Apply(m_Local, duration, false);
        }
    }

    // Ends the tween; with complete the callback runs (once).
    void End(bool complete) {
        if (killed) return;
        // Set before any outside code runs, so a callback that kills or completes this tween again
        // returns at once.
        killed = true;
        if (complete) completed = true;
        // Moved out so the callback can run only once and its captures are freed when this call
        // returns. OnKilled runs before it, so the getter and setter are normally gone by then.
        auto fn = std::move(onComplete);
        onComplete = nullptr;
        OnKilled();
        if (complete) SafeCall(fn);
    }

    void Complete() {
        if (killed) return;
        if (!TargetAlive()) {
            End(false);
            return;
        }
        // If a setter or callback kills the tween during this move, End(true) returns early and
        // the completion does not run.
        MoveToEnd();
        End(true);
    }

    // Top-level frame step.
    void Advance(double dt) {
        elapsed += dt;
        // The delay is measured from creation, so the part of a frame beyond it counts as play
        // time: delay 0.1 and elapsed 0.25 give position 0.15.
        if (elapsed + kSlack < delay) return;
        EnsureStarted();
        // Startup calls the getter, which is caller code and may have killed this tween.
        if (killed) return;
        double pos = std::max(0.0, elapsed - delay);
        // Read after EnsureStarted, because a speed-based start replaces duration.
        double span = Span();
        if (pos + kSlack >= span) {
            // Moves to span rather than pos, so a long frame lands exactly on the end and does not
            // overshoot.
            MoveTo(span);
            End(true);
        } else {
            MoveTo(pos);
        }
    }

private:
    void Apply(double from, double to, bool jump) {
        m_Local = to;
        ApplyPass(from, to, jump);
    }
    double m_Total = 0;
    double m_Local = 0;
    bool m_Moved = false;
};

// Linear progress within one loop to eased progress, exact at both ends.
static float Progress(const TweenCore& c, double pos) {
    // A loop without length counts as finished.
    if (c.duration <= 0) return 1.0f;
    double t = pos / c.duration;
    if (t <= 0) return 0.0f;
    if (t >= 1) return 1.0f;
    return EaseValue(c.ease, static_cast<float>(t));
}

// Blends a T between the value the getter returns at start and a fixed end, and writes it through
// the setter. T needs the Lerp and Distance overloads above and a default constructor.
template <class T>
class ValueTween final : public TweenCore {
public:
    ValueTween(std::function<T()> get, std::function<void(T)> set, T end)
        : m_Get(std::move(get)), m_Set(std::move(set)), m_End(end) {}

    void Startup() override {
        if (!TargetAlive() || !m_Get) return;
        // Read at start, not at creation, so a delayed or queued tween continues from wherever the
        // value is by then.
        m_Start = m_Get();
        if (speedBased && !nested) {
            double speed = duration;
            // Until here duration held a speed: distance 6 at speed 3 becomes 2 seconds. A speed
            // of 0 gives duration 0, which puts the value at its end on the first step. Nested
            // tweens skip this because the sequence has already reserved their time.
            duration = speed > 0 ? Distance(m_Start, m_End) / speed : 0.0;
        }
    }
    void ApplyPass(double, double to, bool) override {
        if (!TargetAlive() || !m_Set || !started) return;
        // The setter may end this tween; its closure is dropped only after it returns.
        m_Busy = true;
        // Tested before the start case so that a zero duration, where to is 0, yields the end
        // value. Writing m_End itself avoids rounding from the blend.
        if (to >= duration) m_Set(m_End);
        else if (to <= 0) m_Set(m_Start);
        else m_Set(Lerp(m_Start, m_End, Progress(*this, to)));
        m_Busy = false;
        // OnKilled did nothing while the setter was running, so release the closures now.
        if (killed) OnKilled();
    }
    void OnKilled() override {
        // Clearing m_Set during its own call would destroy the closure being executed.
        if (m_Busy) return;
        m_Get = nullptr;
        m_Set = nullptr;
    }

private:
    std::function<T()> m_Get;
    std::function<void(T)> m_Set;
    T m_Start{};
    T m_End;
    bool m_Busy = false;
};

// Moves a transform's local position along a polyline, with progress measured by length so long
// and short segments run at the same pace. The raw Transform pointer is used only after
// TargetAlive() has passed.
class PathTween final : public TweenCore {
public:
    PathTween(Transform* t, std::vector<Vector3> points) : m_Transform(t), m_Points(std::move(points)) {}

    void Startup() override {
        if (!TargetAlive() || !m_Transform) return;
        m_Path.clear();
        // The position at start becomes the first point, so even a single given point makes a
        // segment.
        m_Path.push_back(m_Transform->pos());
        for (auto& p : m_Points) m_Path.push_back(p);
        // m_Lengths[i] is the distance along the path from its start to m_Path[i]. Points (0,0,0),
        // (3,0,0), (3,4,0) give 0, 3, 7. Both vectors keep the same size.
        m_Lengths.assign(1, 0.0);
        for (size_t i = 1; i < m_Path.size(); ++i)
            m_Lengths.push_back(m_Lengths.back() + Vector3::Distance(m_Path[i - 1], m_Path[i]));
        if (speedBased && !nested) {
            double speed = duration;
            duration = speed > 0 ? m_Lengths.back() / speed : 0.0;
        }
    }
    void ApplyPass(double, double to, bool) override {
        if (!TargetAlive() || !m_Transform || m_Path.empty() || !started) return;
        float p = Progress(*this, std::max(0.0, to));
        m_Transform->SetPos(PointAt(p));
    }

private:
    Vector3 PointAt(float p) const {
        // Eased progress outside 0 to 1 is held at the path's ends.
        if (p >= 1.0f) return m_Path.back();
        if (p <= 0.0f) return m_Path.front();
        double total = m_Lengths.back();
        if (total <= 0) return m_Path.back();
        double s = total * p;
        // Finds the first point beyond s. With lengths 0, 3, 7 and p = 0.5, s is 3.5 and i is 2,
        // so f is 0.5 / 4 = 0.125 into the second segment. As s is above 0, i is at least 1;
        // repeated points are stepped over.
        auto it = std::upper_bound(m_Lengths.begin(), m_Lengths.end(), s);
        size_t i = static_cast<size_t>(it - m_Lengths.begin());
        if (i >= m_Path.size()) return m_Path.back();
        double segStart = m_Lengths[i - 1], segLen = m_Lengths[i] - segStart;
        float f = segLen > 0 ? static_cast<float>((s - segStart) / segLen) : 1.0f;
        return Vector3::Lerp(m_Path[i - 1], m_Path[i], f);
    }

    Transform* m_Transform;
    std::vector<Vector3> m_Points;
    std::vector<Vector3> m_Path;
    std::vector<double> m_Lengths;
};

// Plays tweens and callbacks placed on one timeline. Its duration is the length of that timeline,
// so delay, loops and Yoyo from TweenCore apply to the whole.
class SequenceCore final : public TweenCore {
public:
    // One entry, holding either a tween or a callback; start counts in seconds from the sequence's
    // start.
    struct Item {
        double start = 0;
        std::shared_ptr<TweenCore> tween;  // null for a callback
        std::function<void()> callback;
        double Span() const { return tween ? tween->NestedSpan() : 0.0; }
    };

    bool CanEdit() const {
        // The timeline must not change once played: ApplyPass walks m_Items by index and the loop
        // arithmetic relies on a fixed duration.
        if (started || killed) {
            Log::Warning("Tween sequence: cannot add to a sequence that has started or ended");
            return false;
        }
        return true;
    }

    void Add(double at, std::shared_ptr<TweenCore> tween, std::function<void()> callback, bool isAppend) {
        Item item{std::max(0.0, at), std::move(tween), std::move(callback)};
        if (item.tween) {
            // An endless child would never let the sequence end, so it plays once.
            if (item.tween->loops < 0) item.tween->loops = 1;
            if (item.tween->speedBased) {
                Log::Warning("Tween sequence: speed-based timing is not supported inside a sequence");
                item.tween->speedBased = false;
            }
            // From here the manager skips the child and drops it from its list; the item's shared
            // pointer keeps it alive.
            item.tween->nested = true;
            if (!hasTarget && item.tween->hasTarget) {
                target = item.tween->target;
                hasTarget = true;
            }
        }
        // Join starts here. Any added tween moves it, including one placed by Insert; a callback
        // does not, so Join after ThenCall still lines up with the last tween.
        if (isAppend || item.tween) m_LastStart = item.start;
        // The child's delay and loops are read at this moment; changing them afterwards does not
        // lengthen the sequence.
        duration = std::max(duration, item.start + item.Span());
        // Keep items ordered by start time, insertion order among equals.
        auto pos = std::upper_bound(m_Items.begin(), m_Items.end(), item.start,
                                    [](double s, const Item& it) { return s < it.start; });
        m_Items.insert(pos, std::move(item));
    }

    // Only pushes the end out: after a 0.05 s tween, waiting 0.5 makes the next Append start at
    // 0.55. Join is not affected.
    void ThenWait(double seconds) { duration += std::max(0.0, seconds); }
    // Hides TweenCore::End(bool) for calls through SequenceCore; ending a sequence goes through a
    // TweenCore pointer.
    double End() const { return duration; }
    double LastStart() const { return m_LastStart; }

    void ApplyPass(double from, double to, bool jump) override {
        if (!TargetAlive()) return;
        bool forward = to >= from;
        double lo = std::min(from, to), hi = std::max(from, to);
        // Forward: earliest first, so later items win; backward the reverse.
        // Callbacks may end this sequence; items are dropped only once this pass is over.
        m_Busy = true;
        auto visit = [&](Item& it) {
            if (it.tween) {
                std::shared_ptr<TweenCore> keep = it.tween;
                TweenCore& c = *keep;
                // Items that the pass does not touch keep their value, so an earlier item does not
                // overwrite a later one on the same property.
                if (it.start + it.Span() < lo || it.start > hi) return;
                double inner = to - it.start - c.delay;
                if (!c.started) {
                    // A child starts only when a forward pass gets past its delay, so it reads its
                    // start value after earlier items have written theirs.
                    if (!forward || inner < -kSlack || !c.TargetAlive()) return;
                    c.EnsureStarted();
                }
                double span = c.Span();
                // A frame that runs past the child still puts it on its end value: start 0.05,
                // span 0.05 and to = 0.2 give inner 0.15, which becomes 0.05.
                c.MoveTo(inner + kSlack >= span ? span : std::clamp(inner, 0.0, span));
                if (forward && inner + kSlack >= span && !c.completed && !c.killed) {
                    // The child is marked completed but not killed, so later loops of the sequence
                    // can move it again without repeating its callback.
                    c.completed = true;
                    auto fn = std::move(c.onComplete);
                    c.onComplete = nullptr;
                    SafeCall(fn);
                }
            } else if (!jump && forward && to > from && from + kSlack < it.start && it.start <= to + kSlack) {
                // The window excludes from and includes to, both shifted by kSlack: a callback at
                // 0.5 fires on the pass 0.48 to 0.5 and not again on 0.5 to 0.52.
                auto callback = it.callback;
                SafeCall(callback);
            }
        };
        if (forward) {
            for (size_t i = 0; i < m_Items.size() && !killed; ++i) visit(m_Items[i]);
        } else {
            // Rewinding in reverse order lets the earliest item write last, which restores the
            // value from before the later ones.
            for (size_t i = m_Items.size(); i-- > 0 && !killed;) visit(m_Items[i]);
        }
        m_Busy = false;
        if (killed) OnKilled();
    }

    void OnKilled() override {
        if (m_Busy) return;
        // Children end with the sequence without running their completions, so their handles turn
        // inactive and their closures are released.
        auto items = std::move(m_Items);
        m_Items.clear();
        for (auto& it : items)
            if (it.tween) {
                it.tween->onComplete = nullptr;
                it.tween->End(false);
            }
    }

private:
    std::vector<Item> m_Items;
    double m_LastStart = 0;
    bool m_Busy = false;
};

// These setters stand outside the class so that the header's templates can call them with
// TweenCore only declared there.
void SetId(TweenCore* c, TweenId id) { c->id = std::move(id); }
void SetDelay(TweenCore* c, float seconds) { c->delay = std::max(0.0f, seconds); }
void Repeat(TweenCore* c, int loops, RepeatMode type) {
    // -1 stays endless; 0 or -5 becomes 1.
    c->loops = loops == -1 ? -1 : std::max(loops, 1);
    c->repeatMode = type;
}
void SetUpdate(TweenCore* c, bool ignoreTimeScale) { c->unscaled = ignoreTimeScale; }
void SetOnComplete(TweenCore* c, std::function<void()> fn) {
    // An ended tween would never run the callback, only keep its captures alive.
    if (!c->killed) c->onComplete = std::move(fn);
}
void SetTarget(TweenCore* c, TweenTarget target) {
    c->target = target.object;
    // An empty target unties the tween, and TargetAlive() then reports true.
    c->hasTarget = static_cast<bool>(target.object);
}

}  // namespace detail

using detail::TweenCore;

// ---- TweenTarget ----

TweenTarget::TweenTarget(Object* o) : object(o) {
    // A null object fails both casts and leaves transform null. A component stays the target
    // itself, so the tween ends with that component, while the motion applies to its entity's
    // transform.
    if (auto* go = dynamic_cast<Entity*>(o)) {
        transform = &go->transform();
    } else if (auto* c = dynamic_cast<Component*>(o); c && c->entity()) {
        transform = &c->transform();
    }
}

TweenTarget::TweenTarget(Transform* t) : transform(t) {
    // A Transform is tied to its entity, so KillTweensOf finds the tween by entity.
    if (t) object = Ref<Object>(t->entity());
}

// ---- TweenHandle ----

bool TweenHandle::IsActive() const { return m_Core && m_Core->Active(); }
bool TweenHandle::IsComplete() const { return m_Core && m_Core->completed; }

void TweenHandle::Kill(bool complete) {
    if (!m_Core || m_Core->killed) return;
    if (m_Core->nested) {
        Log::Warning("Tween: a tween inside a sequence is controlled by the sequence");
        // Ending a child here would leave a gap in a timeline whose length is already fixed.
        return;
    }
    if (complete) m_Core->Complete();
    else m_Core->End(false);
}

void TweenHandle::Complete() { Kill(true); }
// Before a speed-based tween has started this is still the speed.
float TweenHandle::Duration() const { return m_Core ? static_cast<float>(m_Core->duration) : 0.0f; }

// ---- Tween ----

Tween& Tween::Easing(Ease ease) {
    if (m_Core) m_Core->ease = ease;
    return *this;
}

Tween& Tween::SetSpeedBased(bool speedBased) {
    // Startup converts speed to time once, so switching later would have no meaning.
    if (m_Core && !m_Core->started) m_Core->speedBased = speedBased;
    return *this;
}

namespace {
template <class T>
std::shared_ptr<TweenCore> MakeValue(std::function<T()> get, std::function<void(T)> set, T end, float duration) {
    auto core = std::make_shared<detail::ValueTween<T>>(std::move(get), std::move(set), end);
    core->duration = std::max(0.0f, duration);
    // Adding before the caller sets a target or options is fine, as the tween does not advance in
    // the frame it was made.
    TweenManager::Current().Add(core);
    return core;
}

// A transform tween: the target must carry a transform.
template <class T, class Get, class Set>
std::shared_ptr<TweenCore> MakeTransform(const TweenTarget& target, T end, float duration, Get get, Set set) {
    Transform* t = target.transform;
    if (!t || !target.object) {
        Log::Warning("Tween: target has no transform");
        // Gives the caller a handle to an already ended tween, so chained calls work as usual; the
        // next Tick removes it from the list.
        auto core = MakeValue<T>(nullptr, nullptr, end, duration);
        core->End(false);
        return core;
    }
    // The closures hold a raw Transform pointer. ValueTween checks the target before calling them,
    // which is why target must be set below.
    auto core = MakeValue<T>([t, get] { return get(*t); }, [t, set](T v) { set(*t, v); }, end, duration);
    core->target = target.object;
    core->hasTarget = true;
    return core;
}
}  // namespace

Tween Tween::Move(TweenTarget target, Vector3 to, float duration) {
    return Tween{TweenHandle{MakeTransform(target, to, duration, [](Transform& t) { return t.position(); },
                               [](Transform& t, Vector3 v) { t.set_position(v); })}};
}

Tween Tween::MoveLocal(TweenTarget target, Vector3 to, float duration) {
    return Tween{TweenHandle{MakeTransform(target, to, duration, [](Transform& t) { return t.pos(); },
                               [](Transform& t, Vector3 v) { t.SetPos(v); })}};
}

static Tween MoveLocalAxis(const TweenTarget& target, int axis, float to, float duration) {
    return Tween{TweenHandle{MakeTransform(
        target, to, duration, [axis](Transform& t) { return t.pos()[axis]; },
        [axis](Transform& t, float v) {
            // Reads the position afresh on every write and changes one axis, so tweens on X and Y
            // can run on the same transform together.
            Vector3 p = t.pos();
            p[axis] = v;
            t.SetPos(p);
        })}};
}

Tween Tween::MoveLocalX(TweenTarget target, float to, float duration) { return MoveLocalAxis(target, 0, to, duration); }
Tween Tween::MoveLocalY(TweenTarget target, float to, float duration) { return MoveLocalAxis(target, 1, to, duration); }
Tween Tween::MoveLocalZ(TweenTarget target, float to, float duration) { return MoveLocalAxis(target, 2, to, duration); }

Tween Tween::LocalPath(TweenTarget target, std::vector<Vector3> points, float duration) {
    auto core = std::make_shared<detail::PathTween>(target.transform, std::move(points));
    core->duration = std::max(0.0f, duration);
    if (!target.transform || !target.object) {
        Log::Warning("Tween: target has no transform");
        // Ended without ever being added to the manager.
        core->End(false);
        return Tween{TweenHandle{core}};
    }
    core->target = target.object;
    core->hasTarget = true;
    TweenManager::Current().Add(core);
    return Tween{TweenHandle{core}};
}

Tween Tween::Scale(TweenTarget target, Vector3 to, float duration) {
    return Tween{TweenHandle{MakeTransform(target, to, duration, [](Transform& t) { return t.scale(); },
                                           [](Transform& t, Vector3 v) { t.SetScale(v); })}};
}

Tween Tween::Scale(TweenTarget target, float to, float duration) { return Scale(target, Vector3{to, to, to}, duration); }

Tween Tween::RotateLocal(TweenTarget target, Quaternion to, float duration) {
    return Tween{TweenHandle{MakeTransform(target, to, duration, [](Transform& t) { return t.rot(); },
                                           [](Transform& t, Quaternion q) { t.SetRot(q); })}};
}

Tween Tween::RotateLocal(TweenTarget target, Vector3 eulerDegrees, float duration) {
    // The angles become one quaternion and the motion is a Slerp, not a blend of each angle.
    return RotateLocal(target, Quaternion::Euler(eulerDegrees), duration);
}

Tween Tween::To(std::function<float()> get, std::function<void(float)> set, float to, float duration) {
    return Tween{TweenHandle{MakeValue<float>(std::move(get), std::move(set), to, duration)}};
}
Tween Tween::To(std::function<Vector2()> get, std::function<void(Vector2)> set, Vector2 to, float duration) {
    return Tween{TweenHandle{MakeValue<Vector2>(std::move(get), std::move(set), to, duration)}};
}
Tween Tween::To(std::function<Vector3()> get, std::function<void(Vector3)> set, Vector3 to, float duration) {
    return Tween{TweenHandle{MakeValue<Vector3>(std::move(get), std::move(set), to, duration)}};
}
Tween Tween::To(std::function<Color()> get, std::function<void(Color)> set, Color to, float duration) {
    return Tween{TweenHandle{MakeValue<Color>(std::move(get), std::move(set), to, duration)}};
}

Tween Tween::Fade(TweenTarget target, std::function<float()> get, std::function<void(float)> set, float to,
                  float duration) {
    Tween t = To(std::move(get), std::move(set), to, duration);
    t.SetTarget(std::move(target));
    return t;
}

Sequence Tween::NewSequence() {
    auto core = std::make_shared<detail::SequenceCore>();
    // Registered while empty; it can be filled for the rest of this frame, because it first
    // advances in a later one. Left empty, it completes on that first step.
    TweenManager::Current().Add(core);
    return Sequence{core};
}

int Tween::KillById(int id, bool complete) { return TweenManager::Current().KillById(id, complete); }
int Tween::KillById(const std::string& id, bool complete) { return TweenManager::Current().KillById(id, complete); }
int Tween::KillTweensOf(const Object* target, bool complete) {
    return TweenManager::Current().KillTweensOf(target, complete);
}
int Tween::KillAll(bool complete) { return TweenManager::Current().KillAll(complete); }
bool Tween::IsTweening(const Object* target) { return TweenManager::Current().IsTweening(target); }
int Tween::ActiveCount() { return TweenManager::Current().ActiveCount(); }

// ---- Sequence ----

static detail::SequenceCore* AsSequence(const std::shared_ptr<TweenCore>& c) {
    // The cast is unchecked. It relies on Sequence being built around a core only in NewSequence,
    // which makes a SequenceCore.
    return static_cast<detail::SequenceCore*>(c.get());
}

static bool Nestable(const std::shared_ptr<TweenCore>& self, const std::shared_ptr<TweenCore>& child) {
    // An empty or ended child is ignored without a warning.
    if (!child || child->killed) return false;
    // One owner per child: two sequences would move the same play head against each other, and a
    // sequence holding itself would recurse.
    if (child == self || child->nested) {
        Log::Warning("Tween sequence: a tween can be added to one sequence once");
        return false;
    }
    return true;
}

Sequence& Sequence::Append(const TweenHandle& tween) {
    auto child = CoreOf(tween);
    if (m_Core && AsSequence(m_Core)->CanEdit() && Nestable(m_Core, child))
        AsSequence(m_Core)->Add(AsSequence(m_Core)->End(), child, nullptr, true);
    return *this;
}

Sequence& Sequence::Join(const TweenHandle& tween) {
    auto child = CoreOf(tween);
    if (m_Core && AsSequence(m_Core)->CanEdit() && Nestable(m_Core, child))
        AsSequence(m_Core)->Add(AsSequence(m_Core)->LastStart(), child, nullptr, false);
    return *this;
}

Sequence& Sequence::Insert(float atSeconds, const TweenHandle& tween) {
    auto child = CoreOf(tween);
    if (m_Core && AsSequence(m_Core)->CanEdit() && Nestable(m_Core, child))
        AsSequence(m_Core)->Add(atSeconds, child, nullptr, false);
    return *this;
}

Sequence& Sequence::ThenWait(float seconds) {
    if (m_Core && AsSequence(m_Core)->CanEdit()) AsSequence(m_Core)->ThenWait(seconds);
    return *this;
}

Sequence& Sequence::ThenCall(std::function<void()> callback) {
    // Placed at the current end and adds no length, so a following Append starts at the same time.
    if (m_Core && AsSequence(m_Core)->CanEdit())
        AsSequence(m_Core)->Add(AsSequence(m_Core)->End(), nullptr, std::move(callback), false);
    return *this;
}

Sequence& Sequence::InsertCallback(float atSeconds, std::function<void()> callback) {
    if (m_Core && AsSequence(m_Core)->CanEdit()) AsSequence(m_Core)->Add(atSeconds, nullptr, std::move(callback), false);
    return *this;
}

// ---- TweenManager ----

TweenManager::TweenManager(Runtime& rt) : m_Runtime(rt) {
    // The hook's own argument is ignored because Tick chooses between scaled and unscaled time for
    // each tween.
    m_Hook = rt.AddHook(FramePhase::Tweens, [this](float) { Tick(); });
}

TweenManager::~TweenManager() {
    // The hook captures this, so it goes first. The tweens then end without callbacks, and handles
    // that outlive the manager report inactive.
    m_Runtime.RemoveHook(m_Hook);
    auto tweens = std::move(m_Tweens);
    m_Tweens.clear();
    for (auto& t : tweens) t->End(false);
}

TweenManager& TweenManager::Of(Runtime& rt) { return rt.Service<TweenManager>(); }
TweenManager& TweenManager::Current() { return Of(Runtime::Get()); }

void TweenManager::Add(const std::shared_ptr<TweenCore>& core) {
    // Tick compares this with the current frame to hold back the first step.
    core->createdFrame = m_Runtime.frameCount;
    m_Tweens.push_back(core);
}

void TweenManager::Tick() {
    // Tweens made while this runs (in callbacks) are appended and start next frame.
    size_t n = m_Tweens.size();
    // Uses an index and a copied pointer because a callback may add tweens and reallocate the
    // vector.
    for (size_t i = 0; i < n && i < m_Tweens.size(); ++i) {
        std::shared_ptr<TweenCore> t = m_Tweens[i];
        if (t->killed || t->nested) continue;
        if (!t->TargetAlive()) {
            // Ends without a callback, even if the tween was still waiting out its delay.
            t->End(false);
            continue;
        }
        if (t->createdFrame == m_Runtime.frameCount) continue;
        t->Advance(t->unscaled ? m_Runtime.rawDeltaTime : m_Runtime.deltaTime);
    }
    // Ended and nested tweens leave the list only here, so every other walk over m_Tweens has to
    // skip them itself.
    std::erase_if(m_Tweens, [](const std::shared_ptr<TweenCore>& t) { return t->killed || t->nested; });
}

// Ends the top-level tweens that match and returns how many. The killed test runs at each tween's
// turn, so one ended by an earlier completion is not counted, and tweens added by completions are
// left alone.
template <class Pred>
int TweenManager::KillWhere(Pred pred, bool complete) {
    // Copy: completions may add or kill tweens.
    auto tweens = m_Tweens;
    int count = 0;
    for (auto& t : tweens) {
        if (t->killed || t->nested || !pred(*t)) continue;
        ++count;
        if (complete) t->Complete();
        else t->End(false);
    }
    return count;
}

int TweenManager::KillById(const std::variant<std::monostate, int, std::string>& id, bool complete) {
    // Without this, an unset id would match every tween that has none. Ids of different types
    // never match: 7 is not "7".
    if (std::holds_alternative<std::monostate>(id)) return 0;
    return KillWhere([&](const TweenCore& t) { return t.id == id; }, complete);
}

// An entity also matches tweens on its components, but a component matches only tweens tied to
// that component itself.
static bool TargetMatches(const TweenCore& t, const Object* target) {
    if (!target || !t.hasTarget) return false;
    Object* o = t.target.get();
    if (!o) return false;
    if (o == target) return true;
    auto* c = dynamic_cast<Component*>(o);
    return c && c->entity() == target;
}

int TweenManager::KillTweensOf(const Object* target, bool complete) {
    return KillWhere([&](const TweenCore& t) { return TargetMatches(t, target); }, complete);
}

int TweenManager::KillAll(bool complete) {
    return KillWhere([](const TweenCore&) { return true; }, complete);
}

bool TweenManager::IsTweening(const Object* target) const {
    for (auto& t : m_Tweens)
        if (!t->killed && !t->nested && TargetMatches(*t, target)) return true;
    return false;
}

int TweenManager::ActiveCount() const {
    int count = 0;
    for (auto& t : m_Tweens)
        if (t->Active() && !t->nested) ++count;
    return count;
}

}  // namespace engine
