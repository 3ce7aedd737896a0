/*
 * Follows each finger from its press point and tells listeners when its movement starts, continues
 * and ends as a swipe. Update, run from the input hook, matches touches to tracks by finger id,
 * builds a Gesture for each and passes it to Send. Tracks carry the press point, elapsed time and
 * swiping state from one frame to the next.
 */
#include "engine/world/Swipe.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Runtime.h"
#include "engine/world/Input.h"

namespace engine {

SwipeDetector::SwipeDetector(Runtime& rt) : m_Runtime(rt) {
    rt.Service<InputSystem>();  // read touches after they are built
    m_Hook = rt.AddHook(FramePhase::Input, [this](float dt) { Update(dt); });
}

SwipeDetector::~SwipeDetector() { m_Runtime.RemoveHook(m_Hook); }

SwipeDirection SwipeDetector::Classify(Vector2 v, float minLength, float tol) {
    float len = v.Magnitude();
    // The zero check matters when minLength is 0: a zero vector would otherwise come out as Left.
    if (len < minLength || len <= 0) return SwipeDirection::None;
    float ax = std::fabs(v.x), ay = std::fabs(v.y);
    // Angle off the nearer axis.
    float off = std::atan2(std::min(ax, ay), std::max(ax, ay)) * kRad2Deg;
    // (30, 10) is about 18 degrees off x, so Right at a tolerance of 30; (30, 25) is about 40
    // degrees off, so Other.
    if (off > tol) return SwipeDirection::Other;
    if (ax >= ay) return v.x > 0 ? SwipeDirection::Right : SwipeDirection::Left;
    return v.y > 0 ? SwipeDirection::Up : SwipeDirection::Down;
}

int SwipeDetector::Subscribe(SwipeEvent kind, Listener fn) {
    int id = m_NextId++;
    m_Listeners.push_back({id, kind, std::move(fn)});
    return id;
}

void SwipeDetector::Unsubscribe(int id) {
    // Only blanks the entry, since Send may be looping over the list; the next Update erases it.
    for (auto& e : m_Listeners)
        if (e.id == id) e.fn = nullptr;
}

void SwipeDetector::Send(SwipeEvent kind, const Gesture& g) {
    // Indices and a count taken up front, because a listener may subscribe and make the vector
    // reallocate.
    size_t n = m_Listeners.size();
    for (size_t i = 0; i < n; ++i)
        if (m_Listeners[i].kind == kind && m_Listeners[i].fn) {
            auto fn = m_Listeners[i].fn;  // the listener may unsubscribe itself
            fn(g);
        }
}

void SwipeDetector::Update(float dt) {
    std::erase_if(m_Listeners, [](const Entry& e) { return !e.fn; });
    const auto& touches = m_Runtime.Service<InputSystem>().touches();
    for (auto& t : m_Tracks) t.seen = false;
    for (const Touch& touch : touches) {
        if (touch.onInterface) continue;  // the interface's touch: no swipe on the field
        auto it = std::find_if(m_Tracks.begin(), m_Tracks.end(), [&](const Track& t) { return t.finger == touch.fingerId; });
        // A touch first met after its Began frame gets a track too and is processed at once, its
        // time counting from this frame.
        if (touch.stage == TouchStage::Began || it == m_Tracks.end()) {
            if (it != m_Tracks.end()) m_Tracks.erase(it);
            m_Tracks.push_back({touch.fingerId, touch.pressPosition, 0, false, true});
            it = m_Tracks.end() - 1;
            if (touch.stage == TouchStage::Began) continue;
        }
        Track& tr = *it;
        tr.seen = true;
        tr.time += dt;
        Gesture g;
        g.fingerIndex = touch.fingerId;
        g.startPosition = tr.start;
        g.position = touch.position;
        g.deltaPosition = touch.deltaPosition;
        g.swipeVector = touch.position - tr.start;
        g.swipeLength = g.swipeVector.Magnitude();
        g.swipe = Classify(g.swipeVector);
        g.actionTime = tr.time;
        bool ended = touch.stage == TouchStage::Ended || touch.stage == TouchStage::Canceled;
        g.canceled = touch.stage == TouchStage::Canceled;
        // Tracking continues while disabled, so a finger still down on re-enabling is measured
        // from its original press point.
        if (!enabled) {
            tr.swiping = false;
            continue;
        }
        if (!tr.swiping) {
            // Length matters only for starting: a swipe that returns near its press point goes on,
            // with direction None.
            if (g.swipeLength >= minSwipeLength) {
                Send(SwipeEvent::Start, g);
                if (ended) Send(SwipeEvent::End, g);  // a flick: start and end in one frame
                else tr.swiping = true;
            }
        } else if (ended) {
            tr.swiping = false;
            Send(SwipeEvent::End, g);
        } else {
            Send(SwipeEvent::Swipe, g);
        }
    }
    // Touches that ended (or vanished) are forgotten.
    std::erase_if(m_Tracks, [&](const Track& t) {
        // Touches skipped as being on the interface also stay unseen, so their tracks go here.
        if (!t.seen) return true;
        for (const Touch& touch : touches)
            if (touch.fingerId == t.finger)
                return touch.stage == TouchStage::Ended || touch.stage == TouchStage::Canceled;
        return true;
    });
}

}  // namespace engine
