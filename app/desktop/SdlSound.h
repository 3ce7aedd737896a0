#pragma once
// The sound effects played through SDL2's audio: every effect synthesised once at start-up
// (no sound files), mixed in the audio callback, a handful of voices at a time.
#include <SDL.h>

#include <array>
#include <memory>
#include <vector>

#include "engine/platform/Sound.h"

namespace Tarn::Desktop {

// Mono float samples of one effect at this rate.
inline constexpr int kSoundRate = 44100;
std::vector<float> SynthesiseSound(engine::SoundEffect effect);

class SdlSound final : public engine::SoundOutput {
public:
    // Opens the default output; null (and a log line) when there is none.
    static std::shared_ptr<SdlSound> Open();
    ~SdlSound() override;
    void Play(engine::SoundEffect effect) override;

private:
    SdlSound() = default;
    static void Callback(void* self, Uint8* stream, int len);
    struct Voice {
        const std::vector<float>* samples = nullptr;
        size_t pos = 0;
    };
    SDL_AudioDeviceID m_Device = 0;
    std::array<std::vector<float>, engine::kSoundEffectCount> m_Samples;
    std::array<Voice, 8> m_Voices{};
};

}  // namespace Tarn::Desktop
