#pragma once
// Short sound effects by name of what happened. The front end sets an output that plays them;
// without one (headless runs, tests) nothing is heard and the service only remembers what was
// asked, for tests. `enabled` is the player's sound setting.
//
//   engine::PlaySound(engine::SoundEffect::Unlock);
//   rt.Service<engine::SoundService>().Set(output);
#include <deque>
#include <memory>
#include <string_view>

namespace engine {

class Runtime;

enum class SoundEffect { Tap, Slide, Run, Convert, Merge, Annihilate, Key, Unlock, Win, Lose, Button, Locked, NotNow };
inline constexpr int kSoundEffectCount = 13;

class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    virtual void Play(SoundEffect effect) = 0;
};

class SoundService {
public:
    explicit SoundService(Runtime&) {}

    void Set(std::shared_ptr<SoundOutput> output) { m_Output = std::move(output); }
    // Plays the effect when sound is on; remembered either way as played or not.
    void Play(SoundEffect effect);

    bool enabled = true;
    // The most recent effects that were on (sound enabled), oldest first.
    std::deque<SoundEffect> played;

private:
    std::shared_ptr<SoundOutput> m_Output;
};

// Plays on the current runtime's sound service; nothing without a runtime.
void PlaySound(SoundEffect effect);
std::string_view SoundName(SoundEffect effect);

}  // namespace engine
