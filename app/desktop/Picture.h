#pragma once
// Pixels of a rendered frame and writing them as PNG. Deliberately not engine::Image: engine/ui
// has a class of that name too, and the two types' inline members (constructor, destructor)
// share mangled names, so a program holding both can link the wrong one.
#include <cstdint>
#include <filesystem>
#include <vector>

namespace Tarn::Desktop {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4, rows top to bottom

    Picture() = default;
    Picture(int w, int h) : width(w), height(h), rgba(static_cast<std::size_t>(w) * h * 4, 0) {}
};

bool WritePng(const std::filesystem::path& file, const Picture& picture);
// Averages factor × factor blocks into one pixel.
Picture Downsample(const Picture& picture, int factor);

}  // namespace Tarn::Desktop
