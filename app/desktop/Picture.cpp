/*
 * Shrinks a bitmap by a whole factor, averaging each block of pixels into one.
 */
#include "app/desktop/Picture.h"

namespace Tarn::Desktop {

// Adding half the divisor rounds to nearest: with f = 2, a sum of 43 gives (43 + 2) / 4 = 11.
// Leftover edge pixels are dropped, so width 5 becomes 2.
engine::Bitmap Downsample(const engine::Bitmap& src, int f) {
    if (f <= 1) return src;
    engine::Bitmap out(src.width / f, src.height / f);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int dy = 0; dy < f; ++dy)
                    for (int dx = 0; dx < f; ++dx)
                        sum += src.rgba[(static_cast<size_t>(y * f + dy) * src.width + (x * f + dx)) * 4 + c];
                out.rgba[(static_cast<size_t>(y) * out.width + x) * 4 + c] = static_cast<std::uint8_t>((sum + f * f / 2) / (f * f));
            }
    return out;
}

}  // namespace Tarn::Desktop
