#include "app/desktop/Picture.h"

#include <stb_image_write.h>

#include <fstream>

namespace Tarn::Desktop {

bool WritePng(const std::filesystem::path& file, const Picture& p) {
    if (p.width <= 0 || p.height <= 0 || p.rgba.size() != static_cast<size_t>(p.width) * p.height * 4) return false;
    std::vector<unsigned char> bytes;
    auto sink = [](void* ctx, void* data, int size) {
        auto* out = static_cast<std::vector<unsigned char>*>(ctx);
        out->insert(out->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
    };
    if (!stbi_write_png_to_func(sink, &bytes, p.width, p.height, 4, p.rgba.data(), p.width * 4)) return false;
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

Picture Downsample(const Picture& src, int f) {
    if (f <= 1) return src;
    Picture out(src.width / f, src.height / f);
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
