#pragma once
// Swipe gestures over the touches of the input system (the mouse counts as touch 0).
//
// A touch becomes a swipe once it is `minSwipeLength` pixels from where it went down: swipe-start
// is sent in that frame, swipe in every later frame while the finger stays down (moving or not),
// and swipe-end in the frame it is lifted or canceled. A flick that is lifted in the frame it got
// that far sends swipe-start and swipe-end together; a touch lifted short of it sends nothing.
//
// Classification of the vector from the press point to the current point:
//   shorter than minSwipeLength                           -> None
//   within axisTolerance degrees of +x / -x / +y / -y     -> Right / Left / Up / Down
//   anything else (diagonals)                             -> Other
// Defaults: minSwipeLength 20 px, axisTolerance 30 degrees (so 30°..60° off an axis is Other).
#include <functional>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Runtime;

enum class SwipeDirection { None = 0, Left = 1, Right = 2, Up = 3, Down = 4, Other = 5 };

struct Gesture {
    int fingerIndex = 0;    // finger id of the touch
    Vector2 startPosition;  // where the finger went down
    Vector2 position;       // now
    Vector2 deltaPosition;  // since the previous frame
    Vector2 swipeVector;    // position − startPosition
    float swipeLength = 0;
    SwipeDirection swipe = SwipeDirection::None;
    float actionTime = 0;   // real seconds since the finger went down
    bool canceled = false;  // swipe-end of a canceled touch
};

enum class SwipeEvent { Start, Swipe, End };

// `rt.Service<SwipeDetector>()`; runs in FramePhase::Input after the input system.
class SwipeDetector {
public:
    explicit SwipeDetector(Runtime& rt);
    ~SwipeDetector();
    SwipeDetector(const SwipeDetector&) = delete;
    SwipeDetector& operator=(const SwipeDetector&) = delete;

    bool enabled = true;
    float minSwipeLength = 20.0f;  // pixels
    float axisTolerance = 30.0f;   // degrees either side of an axis

    static SwipeDirection Classify(Vector2 v, float minLength, float toleranceDegrees);
    SwipeDirection Classify(Vector2 v) const { return Classify(v, minSwipeLength, axisTolerance); }

    using Listener = std::function<void(const Gesture&)>;
    // Returns an id for Unsubscribe. Listeners may (un)subscribe while being called; new ones
    // hear from the next notification on.
    int Subscribe(SwipeEvent kind, Listener fn);
    void Unsubscribe(int id);

    void Update(float unscaledDelta);  // the runtime's input hook calls it

private:
    void Send(SwipeEvent kind, const Gesture& g);
    struct Track {
        int finger;
        Vector2 start;
        float time = 0;
        bool swiping = false;
        bool seen = false;
    };
    struct Entry {
        int id;
        SwipeEvent kind;
        Listener fn;
    };
    Runtime& m_Runtime;
    int m_Hook = 0;
    int m_NextId = 1;
    std::vector<Track> m_Tracks;
    std::vector<Entry> m_Listeners;
};

}  // namespace engine
