/*
 * Synthesises the game's sound effects from tones and filtered noise, and mixes them on an SDL
 * audio device. Open renders every effect up front, so Play only has to point a voice at finished
 * samples. The audio callback, which SDL runs on its own thread, adds the active voices together
 * and frees those that end. Play changes voices only under the device lock, and the sample buffers
 * must stay as they are while the device is open, since voices point into them. When audio can't
 * be opened, Open returns null and the caller has to manage without sound.
 */
#include "app/desktop/SdlSound.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/core/Log.h"

namespace Tarn::Desktop {
namespace {

using engine::SoundEffect;
constexpr float kTau = 6.2831853f;

struct Synth {
    std::vector<float> out;
    unsigned noise = 12345;

    // A linear congruential generator that relies on unsigned wrap-around. The top 24 bits, 0 to
    // 16777215, are scaled to the range from -1 up to just below 1. The fixed seed makes each
    // effect sound the same on every run.
    float Noise() {
        noise = noise * 1664525u + 1013904223u;
        return static_cast<float>(noise >> 8) / 8388608.0f - 1.0f;
    }
    // A tone from f0 to f1 (Hz) starting at `at` seconds, with a quick attack and an exponential decay.
    void Tone(float at, float seconds, float f0, float f1, float gain, float decay, bool square = false) {
        auto start = static_cast<size_t>(at * kSoundRate), n = static_cast<size_t>(seconds * kSoundRate);
        // The buffer only ever grows and samples are added to it, so sounds can overlap and be
        // laid down in any order.
        if (out.size() < start + n) out.resize(start + n, 0.0f);
        float phase = 0;
        for (size_t i = 0; i < n; ++i) {
            float t = static_cast<float>(i) / kSoundRate, k = static_cast<float>(i) / static_cast<float>(n);
            // The phase is summed step by step so that a sweep stays smooth. Taking the sine of
            // frequency times time would bend the pitch wrongly as the frequency changes.
            phase += kTau * (f0 + (f1 - f0) * k) / kSoundRate;
            float s = square ? (std::sin(phase) > 0 ? 0.6f : -0.6f) : std::sin(phase);
            // Full level is reached after 1/400 s, or 2.5 ms, which avoids a click at the start.
            // With decay 60, a tone has fallen to about 3% after 0.06 s.
            float env = std::min(1.0f, t * 400) * std::exp(-decay * t);
            out[start + i] += gain * s * env;
        }
    }
    // Noise through a one-pole low-pass filter: a small smooth value gives a dull rush, and 1
    // would pass the noise unchanged. The attack takes 5 ms.
    void Hiss(float at, float seconds, float gain, float decay, float smooth) {
        auto start = static_cast<size_t>(at * kSoundRate), n = static_cast<size_t>(seconds * kSoundRate);
        if (out.size() < start + n) out.resize(start + n, 0.0f);
        float lp = 0;
        for (size_t i = 0; i < n; ++i) {
            float t = static_cast<float>(i) / kSoundRate;
            lp += (Noise() - lp) * smooth;
            out[start + i] += gain * lp * std::min(1.0f, t * 200) * std::exp(-decay * t);
        }
    }
};

}  // namespace

// Builds one effect as mono samples at kSoundRate. A value with no case here gives an empty
// buffer, which Play and the callback treat as a sound that ends at once.
std::vector<float> SynthesiseSound(SoundEffect effect) {
    Synth s;
    switch (effect) {
        case SoundEffect::Tap: s.Tone(0, 0.06f, 1100, 800, 0.35f, 60); break;
        case SoundEffect::Slide:
            s.Hiss(0, 0.28f, 0.5f, 9, 0.08f);
            s.Tone(0, 0.25f, 260, 150, 0.2f, 10);
            break;
        case SoundEffect::Run:
            // Five short thuds 0.07 s apart, each lasting 0.06 s, so they stay distinct.
            for (int i = 0; i < 5; ++i) s.Tone(0.07f * static_cast<float>(i), 0.06f, 160, 110, 0.25f, 50);
            break;
        case SoundEffect::Convert: s.Tone(0, 0.16f, 500, 1100, 0.3f, 14); break;
        case SoundEffect::Merge:
            s.Tone(0, 0.25f, 660, 660, 0.22f, 12);
            s.Tone(0.05f, 0.25f, 990, 990, 0.18f, 12);
            break;
        case SoundEffect::Annihilate:
            s.Hiss(0, 0.4f, 0.6f, 10, 0.5f);
            s.Tone(0, 0.35f, 140, 60, 0.35f, 9);
            break;
        case SoundEffect::Key:
            // Three overlapping notes at 1320, 1540 and 1760 Hz; the last one ends at 0.32 s.
            for (int i = 0; i < 3; ++i) s.Tone(0.06f * static_cast<float>(i), 0.2f, 1320.0f + 220.0f * static_cast<float>(i), 1320.0f + 220.0f * static_cast<float>(i), 0.18f, 18);
            break;
        case SoundEffect::Unlock:
            s.Tone(0, 0.05f, 420, 380, 0.3f, 40, true);
            s.Tone(0.08f, 0.08f, 640, 600, 0.3f, 30, true);
            break;
        case SoundEffect::Win: {
            const float notes[] = {523.25f, 659.25f, 783.99f, 1046.5f};
            // The last note starts at 0.36 s, lasts longer and fades more slowly, so the effect
            // runs for 0.96 s.
            for (int i = 0; i < 4; ++i) s.Tone(0.12f * static_cast<float>(i), i == 3 ? 0.6f : 0.25f, notes[i], notes[i], 0.25f, i == 3 ? 4 : 9);
            break;
        }
        case SoundEffect::Lose: {
            const float notes[] = {392.0f, 329.63f, 261.63f};
            // The final note sinks by 6%, from 261.63 to about 246 Hz, while the others hold their
            // pitch.
            for (int i = 0; i < 3; ++i) s.Tone(0.2f * static_cast<float>(i), i == 2 ? 0.6f : 0.3f, notes[i], notes[i] * (i == 2 ? 0.94f : 1.0f), 0.25f, 5);
            break;
        }
        case SoundEffect::Button: s.Tone(0, 0.07f, 750, 620, 0.3f, 45); break;
        case SoundEffect::Locked:
            s.Tone(0, 0.12f, 120, 110, 0.3f, 18, true);
            s.Tone(0.13f, 0.12f, 110, 100, 0.3f, 18, true);
            break;
        case SoundEffect::NotNow: s.Tone(0, 0.1f, 230, 200, 0.25f, 35); break;
    }
    // Overlapping layers can add up past full scale.
    for (float& v : s.out) v = std::clamp(v, -1.0f, 1.0f);
    return s.out;
}

std::shared_ptr<SdlSound> SdlSound::Open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        engine::Log::Info(std::string("Desktop: no audio (") + SDL_GetError() + "), playing silent");
        return nullptr;
    }
    std::shared_ptr<SdlSound> sound(new SdlSound);
    // Rendered before the device opens, so the callback never sees a half-built buffer.
    for (int i = 0; i < engine::kSoundEffectCount; ++i) sound->m_Samples[i] = SynthesiseSound(static_cast<SoundEffect>(i));
    SDL_AudioSpec want{}, have{};
    want.freq = kSoundRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = &SdlSound::Callback;
    want.userdata = sound.get();
    // The final 0 allows no format changes: SDL converts for the hardware itself, so the callback
    // can count on mono floats at kSoundRate.
    sound->m_Device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!sound->m_Device) {
        engine::Log::Info(std::string("Desktop: no audio output (") + SDL_GetError() + "), playing silent");
        // With no device the destructor skips its own quit, so the subsystem started above is shut
        // down here.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // SDL opens devices paused; no callback runs until this.
    SDL_PauseAudioDevice(sound->m_Device, 0);
    return sound;
}

SdlSound::~SdlSound() {
    if (m_Device) {
        // Closing the device ends the callbacks, which hold a raw pointer to this object, before
        // its voices and samples are destroyed.
        SDL_CloseAudioDevice(m_Device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void SdlSound::Play(SoundEffect effect) {
    auto i = static_cast<size_t>(effect);
    if (!m_Device || i >= m_Samples.size()) return;
    // Keeps the callback from running while a voice is half changed.
    SDL_LockAudioDevice(m_Device);
    // A free voice, else the one nearest its end.
    Voice* v = &m_Voices[0];
    for (Voice& c : m_Voices) {
        if (!c.samples) {
            v = &c;
            break;
        }
        // Reached only if this voice and all before it are busy, so v->samples isn't null. With
        // 300 and 2000 samples left, the voice with 300 is cut off.
        if (c.samples->size() - c.pos < v->samples->size() - v->pos) v = &c;
    }
    v->samples = &m_Samples[i];
    v->pos = 0;
    SDL_UnlockAudioDevice(m_Device);
}

void SdlSound::Callback(void* self, Uint8* stream, int len) {
    auto* me = static_cast<SdlSound*>(self);
    auto* out = reinterpret_cast<float*>(stream);
    size_t n = static_cast<size_t>(len) / sizeof(float);
    // SDL doesn't clear the buffer, and voices are added to it, so it must start silent.
    std::fill_n(out, n, 0.0f);
    for (Voice& v : me->m_Voices) {
        if (!v.samples) continue;
        size_t take = std::min(n, v.samples->size() - v.pos);
        for (size_t i = 0; i < take; ++i) out[i] += (*v.samples)[v.pos + i];
        v.pos += take;
        // A null pointer marks the voice as free for Play.
        if (v.pos >= v.samples->size()) v.samples = nullptr;
    }
    // Each effect stays within ±1, but several at once may not.
    for (size_t i = 0; i < n; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace Tarn::Desktop
