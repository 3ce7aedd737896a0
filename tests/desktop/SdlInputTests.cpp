// SDL events reach the engine with y flipped to bottom-up, window points scaled to drawable
// pixels, small finger ids, and no doubled events from SDL's touch-to-mouse emulation.
#include <gtest/gtest.h>

#include <vector>

#include "app/desktop/SdlInput.h"

namespace {

using engine::InputEvent;
using engine::KeyCode;
using Tarn::Desktop::KeyFromSdl;
using Tarn::Desktop::SdlInputSource;

// SDL_Event is a union, so the type decides which member is filled: motion has no button, and the
// button argument is then ignored. The default which of 0 stands for a real mouse;
// SDL_TOUCH_MOUSEID marks a copy SDL made from a touch.
SDL_Event Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x, e.motion.y = y, e.motion.which = which;
    } else {
        e.button.x = x, e.button.y = y, e.button.button = button, e.button.which = which;
    }
    return e;
}

// SDL gives finger positions as fractions of the window from 0 to 1 with y down, so x and y here
// are not points or pixels.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x, e.tfinger.y = y;
    return e;
}

// A non-zero repeat marks the key-downs the system sends while a key is held.
SDL_Event Key(Uint32 type, SDL_Keycode k, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = k;
    e.key.repeat = repeat;
    return e;
}

// Polling hands over what Handle queued and leaves the source empty, so a second call returns
// nothing until more events are handled.
std::vector<InputEvent> Drain(SdlInputSource& s) {
    std::vector<InputEvent> out;
    s.Poll(0, 0, out);
    return out;
}

TEST(SdlInput, MouseIsFlippedAndScaledToDrawablePixels) {
    SdlInputSource s;
    // Window points first, drawable pixels second: both axes scale by 2 and y is then taken from
    // 400. The press at (10, 20) becomes (20, 400 - 40) = (20, 360), and y 200, the lower edge,
    // becomes 0.
    s.SetSizes(100, 200, 200, 400);  // a 2× density screen
    s.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 10, 20));
    s.Handle(Mouse(SDL_MOUSEMOTION, 50, 0));
    s.Handle(Mouse(SDL_MOUSEBUTTONUP, 50, 200, SDL_BUTTON_RIGHT));  // right never went down: dropped
    s.Handle(Mouse(SDL_MOUSEBUTTONUP, 50, 200));
    auto ev = Drain(s);
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_EQ(ev[0].type, InputEvent::Type::MouseDown);
    EXPECT_EQ(ev[0].id, 0);
    EXPECT_EQ(ev[0].position, (engine::Vector2{20, 360}));
    EXPECT_EQ(ev[1].type, InputEvent::Type::MouseMove);
    EXPECT_EQ(ev[1].position, (engine::Vector2{100, 400}));
    EXPECT_EQ(ev[2].type, InputEvent::Type::MouseUp);
    EXPECT_EQ(ev[2].position, (engine::Vector2{100, 0}));
    EXPECT_TRUE(Drain(s).empty());
}

TEST(SdlInput, FingersGetTheLowestFreeIdAndEmulatedMouseIsIgnored) {
    SdlInputSource s;
    s.SetSizes(100, 200, 100, 200);
    // On a 100 x 200 drawable this is x 0.5 * 100 = 50 and y 200 - 0.25 * 200 = 150.
    s.Handle(Finger(SDL_FINGERDOWN, 9001, 0.5f, 0.25f));
    s.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 50, 50, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID));
    s.Handle(Finger(SDL_FINGERDOWN, 42, 0.1f, 0.1f));
    // The release still reports id 0 and only then frees it; finger 42 keeps id 1 throughout.
    s.Handle(Finger(SDL_FINGERUP, 9001, 0.5f, 0.5f));
    s.Handle(Finger(SDL_FINGERDOWN, 7, 0.2f, 0.2f));  // takes the freed id 0
    s.Handle(Finger(SDL_FINGERMOTION, 12345, 0.2f, 0.2f));  // never went down
    auto ev = Drain(s);
    ASSERT_EQ(ev.size(), 4u);
    EXPECT_EQ(ev[0].type, InputEvent::Type::TouchDown);
    EXPECT_EQ(ev[0].id, 0);
    EXPECT_EQ(ev[0].position, (engine::Vector2{50, 150}));
    EXPECT_EQ(ev[1].id, 1);
    EXPECT_EQ(ev[2].type, InputEvent::Type::TouchUp);
    EXPECT_EQ(ev[2].id, 0);
    EXPECT_EQ(ev[3].type, InputEvent::Type::TouchDown);
    EXPECT_EQ(ev[3].id, 0);
}

TEST(SdlInput, BlockedPressesAreDroppedButReleasesOfEarlierPressesPass) {
    SdlInputSource s;
    s.SetSizes(100, 100, 100, 100);
    // This press is let in before the block, so its release below must pass too, or the engine
    // would see the button held for good.
    s.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 1, 1));
    s.blockPointer = true;  // the console took the pointer
    s.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 2, 2, SDL_BUTTON_RIGHT));
    s.Handle(Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f));
    s.Handle(Mouse(SDL_MOUSEBUTTONUP, 3, 3));
    auto ev = Drain(s);
    // What is left is the first left press and its release; the right press and the finger that
    // came during the block are gone.
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[1].type, InputEvent::Type::MouseUp);
}

TEST(SdlInput, KeysMapToEngineCodesWithoutRepeats) {
    const std::pair<SDL_Keycode, KeyCode> table[] = {
        {SDLK_a, KeyCode::A},           {SDLK_1, KeyCode::Alpha1},        {SDLK_SPACE, KeyCode::Space},
        {SDLK_RETURN, KeyCode::Return}, {SDLK_ESCAPE, KeyCode::Escape},   {SDLK_BACKQUOTE, KeyCode::BackQuote},
        {SDLK_UP, KeyCode::UpArrow},    {SDLK_LEFT, KeyCode::LeftArrow},  {SDLK_F1, KeyCode::F1},
        {SDLK_F12, KeyCode::F12},       {SDLK_LSHIFT, KeyCode::LeftShift}, {SDLK_DELETE, KeyCode::Delete},
        {SDLK_CAPSLOCK, KeyCode::None},
    };
    for (auto [sdl, engineKey] : table) EXPECT_EQ(KeyFromSdl(sdl), engineKey) << "SDL key " << sdl;

    SdlInputSource s;
    // No SetSizes is needed, as keys carry no position.
    s.Handle(Key(SDL_KEYDOWN, SDLK_w));
    s.Handle(Key(SDL_KEYDOWN, SDLK_w, 1));
    // A key that maps to KeyCode::None makes no event at all, so only the first W press and its
    // release are left.
    s.Handle(Key(SDL_KEYDOWN, SDLK_CAPSLOCK));
    s.Handle(Key(SDL_KEYUP, SDLK_w));
    auto ev = Drain(s);
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].type, InputEvent::Type::KeyDown);
    EXPECT_EQ(ev[0].key, KeyCode::W);
    EXPECT_EQ(ev[1].type, InputEvent::Type::KeyUp);
}

}  // namespace
