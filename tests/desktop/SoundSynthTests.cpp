// The synthesised effects are real sounds: short, audible, never clipped past full scale, and no
// two alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "app/desktop/SdlSound.h"

namespace {

TEST(SoundSynth, EveryEffectIsShortAudibleAndItsOwn) {
    // Holds whole sample vectors, so two effects count as alike only when every sample is equal.
    std::set<std::vector<float>> seen;
    for (int i = 0; i < engine::kSoundEffectCount; ++i) {
        // Relies on the effects being numbered from 0 without gaps.
        auto effect = static_cast<engine::SoundEffect>(i);
        std::vector<float> s = Tarn::Desktop::SynthesiseSound(effect);
        double seconds = static_cast<double>(s.size()) / Tarn::Desktop::kSoundRate;
        float peak = 0;
        // The absolute value lets a negative swing count towards the peak too.
        for (float v : s) peak = std::max(peak, std::fabs(v));
        EXPECT_GT(seconds, 0.03) << engine::SoundName(effect);
        EXPECT_LT(seconds, 1.2) << engine::SoundName(effect);
        EXPECT_GT(peak, 0.1f) << engine::SoundName(effect);
        EXPECT_LE(peak, 1.0f) << engine::SoundName(effect);
        // insert reports false in second when an equal vector is already there.
        EXPECT_TRUE(seen.insert(s).second) << engine::SoundName(effect) << " sounds like another effect";
    }
}

}  // namespace
