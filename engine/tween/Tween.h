#pragma once
// Tweens: values that move from where they are to an end value over time.
//
//   using namespace engine;
//   Tween t = Tween::MoveLocal(this, {0, 0, -6.46f}, 0.3f)        // from the current value
//                 .Easing(Ease::Linear)                          // default Ease::OutQuad
//                 .Repeat(-1, RepeatMode::Yoyo)                   // -1: endless
//                 .SetDelay(0.1f).SetId(7)                        // or SetId("EffectUI_SHOW12")
//                 .OnComplete([] { ... });                        // runs once, at the very end
//   t.Kill();            // stop where it is, no callback
//   t.Kill(true);        // or t.Complete(): jump to the end value, run the callback
//
//   Sequence s = Tween::NewSequence().SetId("shake");
//   s.Append(Tween::Move(bar, a, 0.05f)).Append(Tween::Move(bar, b, 0.05f));
//   s.Join(Tween::Scale(icon, 1.2f, 0.05f))        // runs together with the last Append
//    .ThenWait(0.5f).ThenCall([] { ... }).Insert(0.14f, Tween::RotateLocal(h, {0, 0, 7}, 0.14f));
//
// Timing. A tween advances in the runtime's FramePhase::Tweens hook by the frame's game delta
// (scaled), or by the unscaled delta after SetUpdate(true). It first advances in the frame after
// the one it was made in, and reads its start value when it starts (after its delay), so tweens
// queued one after another start from where the previous one left off. A tween of duration D with
// n loops lasts n x D; Restart jumps back to the start value every loop, Yoyo plays every other
// loop backwards (so an even loop count ends at the start value).
//
// Targets. Transform tweens target a Entity or Component (or its Transform); generic To()
// tweens may be given one with SetTarget. When the target is destroyed the tween dies silently:
// no callback, no further writes. KillTweensOf(go) also kills tweens on the object's components.
//
// Handles are small shared references: keep and copy them freely; after the tween ended they
// report IsActive() == false and every call on them is a harmless no-op. An empty handle (Tween{})
// behaves the same.
//
// Sequences. Tweens added to a sequence are driven by it (their own delay and finite loops are
// kept; endless loops count once; speed-based timing is not available inside a sequence) and no
// longer run by themselves; Kill/Complete on a nested tween are ignored, its OnComplete runs once
// when the sequence first plays it to its end. A sequence without its own target takes the target
// of the first targeted tween added to it, so destroying that object ends the sequence silently.
// Callbacks inside a sequence fire whenever a forward pass reaches their time (not while a yoyo
// pass plays backwards). Contents are fixed once the sequence has started.
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/tween/Ease.h"

namespace engine {

class Runtime;
class Transform;
class Sequence;

enum class RepeatMode { Restart, Yoyo };

namespace detail {
class TweenCore;
}

// What a tween acts on: a Entity, a Component (its object's transform) or a Transform.
struct TweenTarget {
    TweenTarget(Object* object);
    TweenTarget(Object& object) : TweenTarget(&object) {}
    TweenTarget(Transform* transform);
    TweenTarget(Transform& transform) : TweenTarget(&transform) {}

    Ref<Object> object;
    Transform* transform = nullptr;  // null when the object has no transform
};

// Operations every tween handle has.
class TweenHandle {
public:
    TweenHandle() = default;
    explicit TweenHandle(std::shared_ptr<detail::TweenCore> core) : m_Core(std::move(core)) {}

    // Still running: not ended, not killed, its target alive.
    bool IsActive() const;
    // Reached its end (by time, Complete() or Kill(true)).
    bool IsComplete() const;
    explicit operator bool() const { return static_cast<bool>(m_Core); }

    // Stops the tween. With complete, first jumps to the end value and runs the completion.
    void Kill(bool complete = false);
    // Jumps to the end value, runs the completion, ends the tween. Endless loops end at the end
    // of a forward pass.
    void Complete();

    // Length of one loop in seconds (for speed-based tweens known once started).
    float Duration() const;

protected:
    static const std::shared_ptr<detail::TweenCore>& CoreOf(const TweenHandle& h) { return h.m_Core; }
    std::shared_ptr<detail::TweenCore> m_Core;
};

// Settings shared by tweens and sequences; each returns the handle for chaining.
template <class Self>
class TweenOptions : public TweenHandle {
public:
    using TweenHandle::TweenHandle;
    Self& SetId(int id);
    Self& SetId(std::string id);
    // Seconds to wait before starting (once, not per loop).
    Self& SetDelay(float seconds);
    // loops: how many times to play, -1 for endless (values below 1 other than -1 mean 1).
    Self& Repeat(int loops, RepeatMode type = RepeatMode::Restart);
    // true: advance by unscaled (real) frame time, unaffected by the time scale.
    Self& SetUpdate(bool ignoreTimeScale);
    // Runs once when the tween reaches its end (never on Kill(false) or a dead target). Replaces
    // an earlier callback.
    Self& OnComplete(std::function<void()> callback);
    // Ties the tween to an object: it dies silently with it and KillTweensOf finds it.
    Self& SetTarget(TweenTarget target);

private:
    Self& self() { return static_cast<Self&>(*this); }
};

class Tween : public TweenOptions<Tween> {
public:
    Tween() = default;
    // Any handle (a Sequence too) can be kept as a Tween.
    Tween(const TweenHandle& h) : TweenOptions<Tween>(CoreOf(h)) {}

    Tween& Easing(Ease ease);
    // Reads the duration argument as a speed (units per second; degrees per second for
    // rotations); the duration becomes distance / speed when the tween starts.
    Tween& SetSpeedBased(bool speedBased = true);

    // ---- Transform tweens (start at the current value) ----
    static Tween Move(TweenTarget target, Vector3 to, float duration);       // world position
    static Tween MoveLocal(TweenTarget target, Vector3 to, float duration);  // local position
    static Tween MoveLocalX(TweenTarget target, float to, float duration);   // one local axis
    static Tween MoveLocalY(TweenTarget target, float to, float duration);
    static Tween MoveLocalZ(TweenTarget target, float to, float duration);
    // Local-space polyline from the current local position through points, at constant speed
    // along its length (with Linear easing); usually followed by SetSpeedBased().
    static Tween LocalPath(TweenTarget target, std::vector<Vector3> points, float duration);
    static Tween Scale(TweenTarget target, Vector3 to, float duration);  // local scale
    static Tween Scale(TweenTarget target, float to, float duration);    // uniform local scale
    static Tween RotateLocal(TweenTarget target, Vector3 eulerDegrees, float duration);
    static Tween RotateLocal(TweenTarget target, Quaternion to, float duration);

    // ---- Generic tweens over a getter/setter pair (colours, alphas, anything) ----
    static Tween To(std::function<float()> get, std::function<void(float)> set, float to, float duration);
    static Tween To(std::function<Vector2()> get, std::function<void(Vector2)> set, Vector2 to, float duration);
    static Tween To(std::function<Vector3()> get, std::function<void(Vector3)> set, Vector3 to, float duration);
    static Tween To(std::function<Color()> get, std::function<void(Color)> set, Color to, float duration);
    // A field of target (float, Vector2, Vector3 or Color), e.g. a canvas group's alpha or an
    // image's color: Tween::To(group, group->alpha, 0.0f, 0.3f). The field must live as long as
    // target does; the tween stops writing when target dies.
    template <class T>
    static Tween To(TweenTarget target, T& field, std::type_identity_t<T> to, float duration) {
        T* p = &field;
        Tween t = To(std::function<T()>([p] { return *p; }), std::function<void(T)>([p](T v) { *p = v; }), to,
                     duration);
        t.SetTarget(std::move(target));
        return t;
    }
    // A float alpha (canvas group opacity, image alpha) on target.
    static Tween Fade(TweenTarget target, std::function<float()> get, std::function<void(float)> set, float to,
                      float duration);

    static Sequence NewSequence();

    // ---- Tweens of the current runtime, by id or target (top-level tweens and sequences) ----
    static int KillById(int id, bool complete = false);
    static int KillById(const std::string& id, bool complete = false);
    static int KillTweensOf(const Object* target, bool complete = false);
    static int KillAll(bool complete = false);
    static bool IsTweening(const Object* target);
    static int ActiveCount();

private:
    explicit Tween(std::shared_ptr<detail::TweenCore> core) : TweenOptions<Tween>(std::move(core)) {}
};

class Sequence : public TweenOptions<Sequence> {
public:
    Sequence() = default;

    // Adds at the end of the sequence.
    Sequence& Append(const TweenHandle& tween);
    // Adds at the start time of the last appended (or joined) item: plays alongside it.
    Sequence& Join(const TweenHandle& tween);
    // Adds at a given time from the sequence start.
    Sequence& Insert(float atSeconds, const TweenHandle& tween);
    Sequence& ThenWait(float seconds);
    Sequence& ThenCall(std::function<void()> callback);
    Sequence& InsertCallback(float atSeconds, std::function<void()> callback);

private:
    friend class Tween;
    explicit Sequence(std::shared_ptr<detail::TweenCore> core) : TweenOptions<Sequence>(std::move(core)) {}
};

// Per-runtime list of running tweens: rt.Service<TweenManager>().
class TweenManager {
public:
    explicit TweenManager(Runtime& rt);
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    static TweenManager& Of(Runtime& rt);
    static TweenManager& Current();

    void Add(const std::shared_ptr<detail::TweenCore>& core);
    int KillById(const std::variant<std::monostate, int, std::string>& id, bool complete);
    int KillTweensOf(const Object* target, bool complete);
    int KillAll(bool complete);
    bool IsTweening(const Object* target) const;
    int ActiveCount() const;

private:
    template <class Pred>
    int KillWhere(Pred pred, bool complete);
    void Tick();

    Runtime& m_Runtime;
    int m_Hook = 0;
    std::vector<std::shared_ptr<detail::TweenCore>> m_Tweens;
};

// ---- template definitions ----
namespace detail {
void SetId(TweenCore* c, std::variant<std::monostate, int, std::string> id);
void SetDelay(TweenCore* c, float seconds);
void Repeat(TweenCore* c, int loops, RepeatMode type);
void SetUpdate(TweenCore* c, bool ignoreTimeScale);
void SetOnComplete(TweenCore* c, std::function<void()> fn);
void SetTarget(TweenCore* c, TweenTarget target);
}  // namespace detail

template <class Self>
Self& TweenOptions<Self>::SetId(int id) {
    if (m_Core) detail::SetId(m_Core.get(), id);
    return self();
}
template <class Self>
Self& TweenOptions<Self>::SetId(std::string id) {
    if (m_Core) detail::SetId(m_Core.get(), std::move(id));
    return self();
}
template <class Self>
Self& TweenOptions<Self>::SetDelay(float seconds) {
    if (m_Core) detail::SetDelay(m_Core.get(), seconds);
    return self();
}
template <class Self>
Self& TweenOptions<Self>::Repeat(int loops, RepeatMode type) {
    if (m_Core) detail::Repeat(m_Core.get(), loops, type);
    return self();
}
template <class Self>
Self& TweenOptions<Self>::SetUpdate(bool ignoreTimeScale) {
    if (m_Core) detail::SetUpdate(m_Core.get(), ignoreTimeScale);
    return self();
}
template <class Self>
Self& TweenOptions<Self>::OnComplete(std::function<void()> callback) {
    if (m_Core) detail::SetOnComplete(m_Core.get(), std::move(callback));
    return self();
}
template <class Self>
Self& TweenOptions<Self>::SetTarget(TweenTarget target) {
    if (m_Core) detail::SetTarget(m_Core.get(), std::move(target));
    return self();
}

}  // namespace engine
