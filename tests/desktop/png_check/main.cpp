// png_check FILE [WxH [OTHER]]: exits 0 when FILE is a PNG of that size showing more than a
// handful of colours (a picture, not a blank or single-colour frame) and, given OTHER, when the
// two pictures match closely: at most 3% of the pixels differ by more than 15% in a channel
// (edges and antialiasing may differ between drivers; a different scene or a missing layer
// does not pass).
#include <cstdio>
#include <cstdlib>
#include <set>

#include "engine/platform/Image.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: png_check FILE [WxH]\n");
        return 2;
    }
    auto img = engine::LoadImageFile(argv[1]);
    if (!img) {
        std::fprintf(stderr, "png_check: %s is missing or not an image\n", argv[1]);
        return 1;
    }
    if (argc > 2) {
        int w = 0, h = 0;
        if (std::sscanf(argv[2], "%dx%d", &w, &h) != 2 || w != img->width || h != img->height) {
            std::fprintf(stderr, "png_check: %s is %dx%d, expected %s\n", argv[1], img->width, img->height, argv[2]);
            return 1;
        }
    }
    std::set<unsigned> colours;
    for (size_t i = 0; i + 3 < img->rgba.size() && colours.size() < 1000; i += 4)
        colours.insert(img->rgba[i] << 16 | img->rgba[i + 1] << 8 | img->rgba[i + 2]);
    std::printf("png_check: %s %dx%d, %zu%s colours\n", argv[1], img->width, img->height, colours.size(),
                colours.size() >= 1000 ? "+" : "");
    if (colours.size() < 16) {
        std::fprintf(stderr, "png_check: %s shows only %zu colours\n", argv[1], colours.size());
        return 1;
    }
    if (argc > 3) {
        auto other = engine::LoadImageFile(argv[3]);
        if (!other || other->width != img->width || other->height != img->height) {
            std::fprintf(stderr, "png_check: %s is missing or not the size of %s\n", argv[3], argv[1]);
            return 1;
        }
        size_t differ = 0, pixels = img->rgba.size() / 4;
        for (size_t i = 0; i < pixels; ++i)
            for (int c = 0; c < 3; ++c)
                if (std::abs(img->rgba[i * 4 + c] - other->rgba[i * 4 + c]) > 38) {
                    ++differ;
                    break;
                }
        double share = static_cast<double>(differ) / static_cast<double>(pixels);
        std::printf("png_check: %.2f%% of the pixels differ from %s\n", share * 100, argv[3]);
        if (share > 0.03) return 1;
    }
    return 0;
}
