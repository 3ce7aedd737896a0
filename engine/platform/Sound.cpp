/*
 * Routes sound requests to the current runtime's service, which logs each enabled effect before
 * handing it to the output, if one is set.
 */
#include "engine/platform/Sound.h"

#include "engine/core/Runtime.h"

namespace engine {

void SoundService::Play(SoundEffect effect) {
    if (!enabled) return;
    played.push_back(effect);
    // Caps the log at 64 entries by dropping the oldest.
    if (played.size() > 64) played.pop_front();
    if (m_Output) m_Output->Play(effect);
}

void PlaySound(SoundEffect effect) {
    if (Runtime* rt = Runtime::Current()) rt->Service<SoundService>().Play(effect);
}

std::string_view SoundName(SoundEffect effect) {
    // Indexed by enum value, so the order must match SoundEffect.
    static constexpr std::string_view names[kSoundEffectCount] = {"tap",  "slide", "run", "convert", "merge",  "annihilate",
                                                                  "key",  "unlock", "win", "lose",   "button", "locked",
                                                                  "not now"};
    auto i = static_cast<int>(effect);
    return i >= 0 && i < kSoundEffectCount ? names[i] : "?";
}

}  // namespace engine
