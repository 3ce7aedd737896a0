#pragma once
// RGBA8 images: decode PNG/JPEG (and the other formats stb reads), write PNG.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace engine {

struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4, rows top to bottom

    Bitmap() = default;
    Bitmap(int w, int h) : width(w), height(h), rgba(static_cast<std::size_t>(w) * h * 4, 0) {}

    // Decodes into this image, which takes the decoded size; false (image unchanged) on bad data.
    bool LoadImage(std::span<const std::uint8_t> encoded);
};

std::optional<Bitmap> DecodeImage(std::span<const std::uint8_t> encoded);
std::optional<Bitmap> LoadImageFile(const std::filesystem::path& file);
std::vector<std::uint8_t> EncodePng(const Bitmap& image);  // empty on failure
bool SavePng(const std::filesystem::path& file, const Bitmap& image);

}  // namespace engine
