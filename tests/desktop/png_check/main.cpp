// png_check FILE [WxH]: exits 0 when FILE is a PNG of that size showing more than a handful of
// colours (a picture, not a blank or single-colour frame).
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
    return 0;
}
